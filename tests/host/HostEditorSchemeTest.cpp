// The editor over the default colour scheme's file as the plug-in finds it
// when the editor opens, through the built Kestra.vst3: an ordinary scheme
// colours it, a hostile one is read as absent and left as it lies.

#include "tests/common/FileBytes.h"
#include "tests/common/HostileXml.h"
#include "tests/common/MessagePump.h"
#include "tests/common/ReturnsInTime.h"
#include "tests/host/HostWindow.h"
#include "tests/host/HostedKestra.h"
#include "tools/snapshot/PluginSettingsFile.h"
#include "tools/snapshot/WindowCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace hosttest
{
namespace
{
constexpr juce::uint32 productPanel = 0xffc7c7c7; // "background_panel", the product's own
constexpr juce::uint32 greenPanel = 0xff00ff00;

bool near (juce::Colour seen, juce::uint32 expected)
{
    constexpr int tolerance = 6;
    const juce::Colour e (expected);
    return std::abs (seen.getRed() - e.getRed()) <= tolerance && std::abs (seen.getGreen() - e.getGreen()) <= tolerance
           && std::abs (seen.getBlue() - e.getBlue()) <= tolerance;
}

/** Opens the editor in a host's window at its default size and reads the
    colour of the left-hand panel (canvas point 10, 150 at 120 %) as the
    display shows it, once it is the expected colour or after 10 s; then
    closes it. The plug-in paints its window when the X server has shown it,
    later on a busy machine. */
juce::Colour panelColourOnOpening (juce::AudioPluginInstance& plugin, juce::uint32 expected)
{
    const std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());

    if (editor == nullptr)
    {
        ADD_FAILURE() << "the plug-in opened no editor";
        return {};
    }

    HostWindow window (*editor);
    EXPECT_EQ (editor->getLocalBounds(), juce::Rectangle<int> (0, 0, 660, 312));

    kestrasnapshot::raiseWindow (window);
    juce::Colour seen;
    kestra_test::runMessagesUntil ([&]
        {
            seen = kestrasnapshot::captureWindow (window).getPixelAt (12, 180);
            return near (seen, expected); });
    return seen;
}
} // namespace

TEST (HostEditor, OpensWithItsOwnColoursOverAHostileDefaultScheme)
{
    const auto scheme = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                            .getChildFile ("Varnholt/Kestra/ColorSchemes/bright.xml");
    const std::string green = R"(<color id="background_panel" r="0" g="255" b="0" a="255"/>)";

    struct Case
    {
        const char* what;
        std::string bytes;
        juce::uint32 panel;
    };

    const Case cases[] = {
        { "an ordinary scheme", kestra_test::xmlDeclaration + "<colorscheme>" + green + "</colorscheme>", greenPanel },
        { "a scheme nested 60,000 deep", kestra_test::nestedXml ("colorscheme", green, 60000), productPanel },
        { "a scheme naming /dev/zero", kestra_test::doctypeXml ("colorscheme", "SYSTEM \"/dev/zero\"", R"(<color id="background_panel" r="&x;" g="255" b="0" a="255"/>)"), productPanel },
        { "a scheme with an instruction before text", kestra_test::instructionBeforeTextXml ("colorscheme", green), productPanel },
        { "a scheme with nesting behind a name", kestra_test::nestingBehindANameXml ("colorscheme", green), productPanel },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        kestrasnapshot::pluginSettingsFile().deleteFile(); // the default settings: scheme "bright"
        ASSERT_TRUE (scheme.getParentDirectory().createDirectory());
        ASSERT_TRUE (scheme.replaceWithData (c.bytes.data(), c.bytes.size()));

        {
            const kestra_test::ScopedHangWatch watch (std::string ("opening the editor over ") + c.what);
            HostedKestra kestra;
            ASSERT_TRUE (kestra.isLoaded());
            kestra.prepare (44100.0, 512);

            const auto seen = panelColourOnOpening (kestra.plugin(), c.panel);
            EXPECT_PRED2 (near, seen, c.panel) << seen.toDisplayString (false);
            HostedKestra::runMessages (50);
        }

        EXPECT_TRUE (kestra_test::bytesOf (scheme) == c.bytes) << "still there, byte for byte";
    }

    scheme.deleteFile();
}
} // namespace hosttest
