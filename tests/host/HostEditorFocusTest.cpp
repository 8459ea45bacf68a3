// Where the keys go when the user types into the plug-in's editor in a host:
// the built Kestra.vst3 loaded through JUCE's VST3 hosting, each editor in a
// window of the host on the (virtual) display, a window manager that maps and
// focuses the windows there, and the mouse and keyboard driven through the X
// server as a person drives them. The preset name dialog opens over its
// editor with the name to type over, and the undo keys work as soon as a
// value field closes.

#include "tests/common/FakeXInput.h"
#include "tests/host/HostWindow.h"
#include "tests/host/HostedKestra.h"
#include "tests/host/WindowManagerStandIn.h"
#include "tools/snapshot/PluginSettingsFile.h"

#include <gtest/gtest.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <cmath>
#include <memory>
#include <vector>

namespace hosttest
{
namespace
{
using kestra_test::FakeXInput;
using kestra_test::runMessagesFor;

constexpr int stepMs = 30; // between two mouse events, as a hand moves
constexpr int restMs = 400; // after a click, before the next gesture
constexpr float canvasWidth = 550.0f; // the editor's own width before the GUI scale

// Places on the canvas (550 wide).
const juce::Point<float> quietSpot { 10.0f, 150.0f }; // the left-hand panel: the pointer changes nothing there
const juce::Point<float> displaySpot { 250.0f, 130.0f };
const juce::Point<float> levelNonSField { 466.0f, 213.0f };
const juce::Point<float> menuButton { 443.0f, 13.0f }; // the presets/options menu
const juce::Point<int> awayFromTheWindows { 1500, 950 };

/** One track of the host with Kestra on it and its editor open in a window
    of the host. */
struct Track
{
    std::unique_ptr<HostedKestra> kestra;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<HostWindow> window;

    /** The X window of the host's editor in which the plug-in shows its own. */
    [[nodiscard]] unsigned long embeddingWindow() const
    {
        for (auto* child : editor->getChildren())
            if (auto* embedding = dynamic_cast<juce::XEmbedComponent*> (child))
                return embedding->getHostWindowID();
        return 0;
    }

    /** The host's own window, whose X window holds the plug-in's. */
    [[nodiscard]] unsigned long hostWindow() const
    {
        return static_cast<unsigned long> (reinterpret_cast<juce::pointer_sized_uint> (window->getPeer()->getNativeHandle()));
    }

    /** A canvas point on the screen, at the editor's current GUI scale. */
    [[nodiscard]] juce::Point<int> onScreen (juce::Point<float> canvas) const
    {
        const auto scale = static_cast<float> (editor->getWidth()) / canvasWidth;
        return editor->getScreenPosition() + (canvas * scale).roundToInt();
    }
};

class HostEditorFocus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The defaults: 120 %, no expert view.
        kestrasnapshot::pluginSettingsFile().deleteFile();
        ASSERT_TRUE (input.isAvailable()) << input.whyUnavailable();
        ASSERT_TRUE (windowManager.isAvailable()) << windowManager.whyUnavailable();
    }

    void TearDown() override
    {
        input.setLeftButton (false);
        input.moveTo (awayFromTheWindows);
        while (! tracks.empty())
        {
            tracks.back()->window.reset();
            tracks.back()->editor.reset();
            runMessagesFor (50);
            tracks.pop_back();
        }
    }

    /** Inserts Kestra on a new track and opens its editor in a host window at
        that place on the screen, once the X server shows it there. */
    Track& openTrack (juce::Point<int> windowPosition)
    {
        auto track = std::make_unique<Track>();
        track->kestra = std::make_unique<HostedKestra>();
        EXPECT_TRUE (track->kestra->isLoaded());
        track->kestra->prepare (44100.0, 512);
        track->editor.reset (track->kestra->plugin().createEditorIfNeeded());
        EXPECT_NE (track->editor, nullptr);
        track->window = std::make_unique<HostWindow> (*track->editor);
        track->window->setTopLeftPosition (windowPosition);
        tracks.push_back (std::move (track));
        auto& t = *tracks.back();

        // The plug-in maps its window inside the host's on its own X
        // connection: a press sent before the X server shows it would land
        // on the host's window.
        const auto embedding = t.embeddingWindow();
        EXPECT_NE (embedding, 0u) << "the host gave the plug-in no window";
        input.moveTo (t.onScreen (quietSpot));
        EXPECT_TRUE (input.awaitNudging ([&]
            { return input.isPointerOverAWindowIn (embedding) && t.editor->getScreenPosition() == windowPosition; },
            t.onScreen (quietSpot)))
            << "the plug-in's window never showed inside the host's";
        return t;
    }

    /** The pointer to a canvas point of the track's editor, in a few moves. */
    void moveTo (const Track& t, juce::Point<float> canvas)
    {
        input.moveTo (t.onScreen (canvas) - juce::Point<int> (10, 10));
        runMessagesFor (stepMs);
        input.moveTo (t.onScreen (canvas));
        runMessagesFor (stepMs);
    }

    /** A click into the track's editor. The window manager gives the
        keyboard focus to the top-level window a press lands in, here the
        host's, with every press (hosts do so too). The nudge hands on a
        release that Xlib took in during one of the plug-in's own round trips;
        with the button up it changes nothing. */
    void click (const Track& t, juce::Point<float> canvas)
    {
        moveTo (t, canvas);
        input.setInputFocus (t.hostWindow());
        input.setLeftButton (true);
        runMessagesFor (stepMs);
        input.setLeftButton (false);
        runMessagesFor (stepMs);
        input.nudge();
        runMessagesFor (restMs);
    }

    /** A click into the track's editor that moves the keyboard focus to no
        other window (not every host takes it with a click). */
    void clickKeepingTheFocus (const Track& t, juce::Point<float> canvas)
    {
        moveTo (t, canvas);
        input.setLeftButton (true);
        runMessagesFor (stepMs);
        input.setLeftButton (false);
        runMessagesFor (stepMs);
        input.nudge();
        runMessagesFor (restMs);
    }

    /** The plain value of a parameter reaches `expected` (dB) in the host. */
    bool hostReaches (Track& t, const char* name, double expected)
    {
        return input.awaitNudging ([&]
            { return std::abs (t.kestra->plainValue (name) - expected) < 1.0e-3; },
            t.onScreen (quietSpot));
    }

    FakeXInput input;
    WindowManagerStandIn windowManager;
    std::vector<std::unique_ptr<Track>> tracks;
};
} // namespace

TEST_F (HostEditorFocus, UndoAndRedoKeysWorkAsSoonAsAFieldCloses)
{
    auto& t = openTrack ({ 100, 100 });

    enum Closing
    {
        returnKey,
        clickWhileTheHostTakesTheFocus, // into the display, elsewhere in the editor
        clickWhileTheFocusStays,
        escapeKey
    };

    struct Case
    {
        const char* how;
        Closing closing;
        const char* typed;
        double closed, undone; // dB after the field closes and after Ctrl+Z
    };

    // Each field's change is an undo step of its own; Escape makes none, so
    // Ctrl+Z then takes back the one before.
    const Case cases[] = {
        { "Return", returnKey, "-4", -4.0, 0.0 },
        { "a click elsewhere in the editor, the host taking the focus", clickWhileTheHostTakesTheFocus, "-8", -8.0, -4.0 },
        { "a click elsewhere in the editor, the focus staying", clickWhileTheFocusStays, "-6", -6.0, -8.0 },
        { "Escape", escapeKey, "-2", -6.0, -8.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.how);
        click (t, levelNonSField);
        input.type (c.typed);
        runMessagesFor (restMs);
        switch (c.closing)
        {
            case returnKey:
                input.pressKeys ({ FakeXInput::returnKey });
                break;
            case clickWhileTheHostTakesTheFocus:
                click (t, displaySpot);
                break;
            case clickWhileTheFocusStays:
                clickKeepingTheFocus (t, displaySpot);
                break;
            case escapeKey:
                input.pressKeys ({ FakeXInput::escapeKey });
                break;
        }
        // A hand's pause (JUCE hands a field its Return and Escape in a message
        // of their own, after the keys that have come with them).
        runMessagesFor (restMs);
        ASSERT_TRUE (hostReaches (t, "level non-S", c.closed)) << "the field closed: " << t.kestra->plainValue ("level non-S");

        // Then, without a click.
        input.pressKeys ({ FakeXInput::controlKey, 'z' });
        EXPECT_TRUE (hostReaches (t, "level non-S", c.undone)) << "Ctrl+Z undid: " << t.kestra->plainValue ("level non-S");
        input.pressKeys ({ FakeXInput::controlKey, FakeXInput::shiftKey, 'z' });
        EXPECT_TRUE (hostReaches (t, "level non-S", c.closed)) << "Ctrl+Shift+Z redid: " << t.kestra->plainValue ("level non-S");
        input.pressKeys ({ FakeXInput::controlKey, 'z' });
        EXPECT_TRUE (hostReaches (t, "level non-S", c.undone)) << "Ctrl+Z undid again";
        input.pressKeys ({ FakeXInput::controlKey, 'y' });
        EXPECT_TRUE (hostReaches (t, "level non-S", c.closed)) << "Ctrl+Y redid: " << t.kestra->plainValue ("level non-S");
    }
}
} // namespace hosttest
