// The editor's size changes in a host that follows the VST3 SDK's resize
// sequence to the letter: the editor asks for a new size with resizeView
// (a size square, the wrench), the host resizes its window, asks the view
// for its current size and calls onSize only when that still differs from
// the new one; the view resizes its own X window only in onSize. JUCE's own
// host calls onSize whatever the view answers, so the test is that host
// itself: the instance comes from the module's factory, the test's frame
// holds the view, and the user's clicks come through the X server.

#include "tests/common/FakeXInput.h"
#include "tests/common/TestPictures.h"
#include "tests/host/ChildWindows.h"
#include "tests/host/FactoryInstance.h"
#include "tests/host/HeldByTheTest.h"
#include "tests/host/HostedKestra.h"
#include "tests/host/StrictPlugFrame.h"
#include "tools/snapshot/PluginSettingsFile.h"
#include "tools/snapshot/WindowCapture.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace hosttest
{
namespace
{
using kestra_test::runMessagesFor;
using kestra_test::runMessagesUntil;

constexpr float canvasWidth = 550.0f; // the editor's own width, before the GUI scale
constexpr int stepMs = 30; // between two mouse events, as a hand moves

/** A host's component handler that takes every call and does nothing. */
class QuietHandler final : public HeldByTheTest<Steinberg::Vst::IComponentHandler>
{
public:
    Steinberg::tresult PLUGIN_API beginEdit (Steinberg::Vst::ParamID) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API performEdit (Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API endEdit (Steinberg::Vst::ParamID) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API restartComponent (Steinberg::int32) override { return Steinberg::kResultOk; }
};

juce::String describe (const std::vector<juce::Rectangle<int>>& windows)
{
    juce::StringArray sizes;
    for (const auto& w : windows)
        sizes.add (w.toString());
    return sizes.isEmpty() ? juce::String ("none") : sizes.joinIntoString ("; ");
}

/** A colour as the display shows it, within a few steps of each channel. */
bool near (juce::Colour seen, juce::uint32 expected)
{
    constexpr int tolerance = 6;
    const juce::Colour e (expected);
    return std::abs (seen.getRed() - e.getRed()) <= tolerance && std::abs (seen.getGreen() - e.getGreen()) <= tolerance
           && std::abs (seen.getBlue() - e.getBlue()) <= tolerance;
}

class HostEditorResizeSequence : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The defaults: 120 %, no expert view.
        kestrasnapshot::pluginSettingsFile().deleteFile();
        ASSERT_TRUE (moduleLoaded.isLoaded());
        ASSERT_TRUE (input.isAvailable()) << input.whyUnavailable();
        instance = std::make_unique<FactoryInstance> (handler);
        ASSERT_TRUE (instance->isConnected());
        instance->activate (44100.0);
        frame = std::make_unique<StrictPlugFrame>();
        ASSERT_TRUE (frame->attach (instance->createEditorView()));
    }

    void TearDown() override
    {
        if (frame != nullptr && frame->window() != nullptr)
            input.moveTo (frame->window()->getScreenBounds().getBottomRight() + juce::Point<int> (20, 20));

        frame.reset();
        runMessagesFor (50);

        if (instance != nullptr && instance->isConnected())
            instance->tearDownController (FactoryInstance::Order::nullHandlerFirst);

        instance.reset();
        kestrasnapshot::pluginSettingsFile().deleteFile();
    }

    [[nodiscard]] std::vector<juce::Rectangle<int>> viewWindows() const { return viewableChildWindows (frame->windowId()); }

    /** The view's X window is the only one in the host's, at this size. */
    [[nodiscard]] bool showsViewAt (juce::Rectangle<int> size) const { return viewWindows() == std::vector<juce::Rectangle<int>> { size }; }

    /** A click at a point of the editor's canvas, shown at this width. */
    void click (juce::Point<float> canvas, int shownWidth)
    {
        const auto at = frame->window()->getScreenPosition() + (canvas * ((float) shownWidth / canvasWidth)).roundToInt();

        input.moveTo (at - juce::Point<int> (5, 5));
        runMessagesFor (stepMs);
        input.moveTo (at);
        ASSERT_TRUE (input.awaitNudging ([&]
            { return input.isPointerOverAWindowIn (frame->windowId()); },
            at))
            << "no window of the view under the pointer";

        // A window manager gives the focus to the host's window with a press.
        input.setInputFocus (frame->windowId());
        input.setLeftButton (true);
        runMessagesFor (stepMs);
        input.setLeftButton (false);
        runMessagesFor (stepMs);
        input.nudge();
    }

    /** The view draws its right-hand column, the S fader at 0 dB, where
        the window shows it at this width. Read from the display. */
    [[nodiscard]] bool drawsTheSFader (int shownWidth) const
    {
        constexpr juce::uint32 signalS = 0xfff37344; // the product's "signal_s"
        const juce::Point<float> sFaderBar { 514.0f, 150.0f };

        const auto image = kestrasnapshot::captureWindow (*frame->window());
        const auto at = (sFaderBar * ((float) shownWidth / canvasWidth)).roundToInt();
        return image.isValid() && image.getBounds().contains (at) && near (image.getPixelAt (at.x, at.y), signalS);
    }

    const HostedKestra moduleLoaded;
    kestra_test::FakeXInput input;
    QuietHandler handler;
    std::unique_ptr<FactoryInstance> instance;
    std::unique_ptr<StrictPlugFrame> frame;
};
} // namespace

TEST_F (HostEditorResizeSequence, TheViewsWindowTakesEachSizeTheEditorAsksFor)
{
    juce::Rectangle<int> size { 0, 0, 660, 312 };
    ASSERT_TRUE (runMessagesUntil ([&]
        { return showsViewAt (size); }))
        << "the view's window inside the host's: " << describe (viewWindows());

    struct Step
    {
        const char* clicked;
        juce::Point<float> where; // on the editor's canvas
        int width, height;
    };

    // The size squares at the top right (S, M, L), the wrench at the
    // display's bottom left; the canvas is 550 x 260, 550 x 340 with the
    // expert view.
    const Step steps[] = {
        { "the large size square", { 537.0f, 13.0f }, 825, 390 },
        { "the wrench", { 92.0f, 250.0f }, 825, 510 },
        { "the wrench again", { 92.0f, 250.0f }, 825, 390 },
        { "the small size square", { 501.0f, 13.0f }, 467, 221 },
        { "the default size square", { 519.0f, 13.0f }, 660, 312 },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.clicked);
        click (step.where, size.getWidth());
        ASSERT_FALSE (HasFatalFailure());

        // The editor asks, the host's window follows, and so does the view's,
        // drawn whole: its right-hand column shows.
        size = { 0, 0, step.width, step.height };
        EXPECT_TRUE (runMessagesUntil ([&]
            { return frame->window()->getLocalBounds() == size; }))
            << "the host's window is " << frame->window()->getLocalBounds().toString();
        EXPECT_TRUE (runMessagesUntil ([&]
            { return showsViewAt (size); }))
            << "the view's window inside the host's " << size.toString() << ": " << describe (viewWindows());
        EXPECT_TRUE (runMessagesUntil ([&]
            { return drawsTheSFader (size.getWidth()); }))
            << "the S fader shows";

        kestra_test::keepPicture (kestrasnapshot::captureWindow (*frame->window()), "strict-host-resize-" + juce::String (size.getWidth()) + "x" + juce::String (size.getHeight()));
        ASSERT_FALSE (frame->requestedSizes().empty());
        EXPECT_EQ (frame->requestedSizes().back(), size);
    }
}
} // namespace hosttest
