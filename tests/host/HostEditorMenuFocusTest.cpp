// Two instances of the built Kestra.vst3 in one process, each with its editor
// open in a window of the host, as a DAW shows two tracks' plug-ins. The
// presets menu that the user opens in one editor closes once the keyboard
// focus leaves the plug-in's windows: for the host's window that holds the
// editor, for another window of the host, for another program's window. Keys
// then go where the focus went, and no menu stays on top that Escape could
// not close. (This host hands the focus of the other editor's window on to
// the plug-in's window in it; JUCE then gives it back to the open menu.)

#include "tests/common/FakeXInput.h"
#include "tests/host/ForeignWindow.h"
#include "tests/host/HostWindow.h"
#include "tests/host/HostedKestra.h"
#include "tests/host/ScreenMenus.h"
#include "tools/snapshot/PluginSettingsFile.h"

#include <gtest/gtest.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>
#include <memory>

namespace hosttest
{
namespace
{
using kestra_test::runMessagesFor;
using kestra_test::runMessagesUntil;

constexpr float guiScale = 1.2f; // the default "guiscale" of 120
constexpr int stepMs = 30; // between two mouse events, as a hand moves
const juce::Point<float> menuButton { 443.0f, 13.0f }; // the presets/options menu's button (canvas)
const juce::Point<float> quietSpot { 10.0f, 150.0f }; // the left-hand panel, where the pointer changes nothing

/** One instance with its editor in a host's window. */
struct OpenEditor
{
    explicit OpenEditor (juce::Point<int> windowAt)
    {
        kestra.prepare (44100.0, 512);
        editor.reset (kestra.plugin().createEditorIfNeeded());

        if (editor != nullptr)
        {
            window = std::make_unique<HostWindow> (*editor);
            window->setTopLeftPosition (windowAt);
        }
    }

    ~OpenEditor()
    {
        window.reset();
        editor.reset();
        runMessagesFor (50);
    }

    OpenEditor (const OpenEditor&) = delete;
    OpenEditor& operator= (const OpenEditor&) = delete;

    /** The host's own window, whose X window holds the plug-in's. */
    [[nodiscard]] unsigned long hostWindow() const
    {
        return static_cast<unsigned long> (reinterpret_cast<juce::pointer_sized_uint> (window->getPeer()->getNativeHandle()));
    }

    /** The X window in which the host's editor shows the plug-in's, or 0. */
    [[nodiscard]] unsigned long embeddingWindow() const
    {
        for (auto* child : editor->getChildren())
            if (auto* embedding = dynamic_cast<juce::XEmbedComponent*> (child))
                return embedding->getHostWindowID();

        return 0;
    }

    [[nodiscard]] juce::Point<int> onScreen (juce::Point<float> canvas) const
    {
        return editor->getScreenPosition() + (canvas * guiScale).roundToInt();
    }

    HostedKestra kestra;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<HostWindow> window;
};

class HostEditorMenuFocus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        kestrasnapshot::pluginSettingsFile().deleteFile();
        ASSERT_TRUE (input.isAvailable()) << input.whyUnavailable();

        first = std::make_unique<OpenEditor> (juce::Point<int> { 0, 0 });
        second = std::make_unique<OpenEditor> (juce::Point<int> { 700, 0 });

        for (auto* open : { first.get(), second.get() })
        {
            ASSERT_TRUE (open->kestra.isLoaded());
            ASSERT_NE (open->editor, nullptr);

            // The plug-in maps its window inside the host's on its own X
            // connection: a press sent before the X server shows it would
            // land on the host's window.
            const auto embedding = open->embeddingWindow();
            ASSERT_NE (embedding, 0u) << "the host gave the plug-in no window";
            input.moveTo (open->onScreen (quietSpot));
            ASSERT_TRUE (input.awaitNudging ([this, embedding]
                { return input.isPointerOverAWindowIn (embedding); },
                open->onScreen (quietSpot)))
                << "the plug-in's window never showed inside the host's";
        }
    }

    void TearDown() override
    {
        input.setLeftButton (false);
        second.reset();
        first.reset();
    }

    /** Opens the presets menu of the first editor with a click on its
        button, as a user does: the window manager gives the host's window
        the focus with the press, and the plug-in's window takes it. */
    void openTheFirstEditorsMenu()
    {
        input.moveTo (first->onScreen (menuButton) - juce::Point<int> { 8, 8 });
        runMessagesFor (stepMs);
        input.moveTo (first->onScreen (menuButton));
        runMessagesFor (stepMs);
        input.setInputFocus (first->hostWindow());
        input.setLeftButton (true);
        runMessagesFor (stepMs);
        input.setLeftButton (false);
        runMessagesFor (stepMs);
    }

    kestra_test::FakeXInput input;
    std::unique_ptr<OpenEditor> first, second;
};
} // namespace

TEST_F (HostEditorMenuFocus, ThePresetsMenuClosesWhenTheFocusLeavesThePlugInsWindow)
{
    const ForeignWindow otherProgram ({ 700, 500, 200, 100 });
    ASSERT_NE (otherProgram.id(), 0u);
    juce::Component hostsOtherWindow; // the host's mixer, say
    hostsOtherWindow.setBounds (0, 500, 200, 100);
    hostsOtherWindow.addToDesktop (0);
    hostsOtherWindow.setVisible (true);
    const auto hostsOther = static_cast<unsigned long> (reinterpret_cast<juce::pointer_sized_uint> (hostsOtherWindow.getPeer()->getNativeHandle()));
    ASSERT_TRUE (runMessagesUntil ([hostsOther]
        { return isViewable (hostsOther); }))
        << "the host's other window showed";

    struct Case
    {
        const char* what;
        std::function<unsigned long()> window;
    };
    const Case cases[] = {
        { "the host's window that holds the editor", [this]
            { return first->hostWindow(); } },
        { "another window of the host", [hostsOther]
            { return hostsOther; } },
        { "a window of another program", [&]
            { return otherProgram.id(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        openTheFirstEditorsMenu();
        ASSERT_TRUE (runMessagesUntil ([]
            { return countMenusOnScreen() == 1; }))
            << "the menu opened";

        // It stays while the plug-in's window has the focus (the menu looks
        // every few ticks of its timer).
        runMessagesFor (300);
        ASSERT_EQ (countMenusOnScreen(), 1) << "the menu stayed open while the focus was the plug-in's";

        // The user goes to another window by the keyboard (the window
        // manager's keys), the pointer resting where it was.
        input.setInputFocus (c.window());
        EXPECT_TRUE (runMessagesUntil ([]
            { return countMenusOnScreen() == 0; }))
            << "the menu closed";

        // A menu left open goes with a click beside it.
        if (countMenusOnScreen() != 0)
        {
            input.moveTo (first->onScreen (quietSpot));
            runMessagesFor (stepMs);
            input.setLeftButton (true);
            runMessagesFor (stepMs);
            input.setLeftButton (false);
            runMessagesUntil ([]
                { return countMenusOnScreen() == 0; });
        }
    }
}
} // namespace hosttest
