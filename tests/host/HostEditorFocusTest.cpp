// Where the keys go when the user types into the plug-in's editor in a host:
// the built Kestra.vst3 loaded through JUCE's VST3 hosting, each editor in a
// window of the host on the (virtual) display, a window manager that frames,
// places and focuses the windows there, and the mouse and keyboard driven
// through the X server as a person drives them. The preset name dialog opens over its
// editor with the name to type over, and the undo keys work as soon as a
// value field closes.

#include "tests/common/FakeXInput.h"
#include "tests/host/HostWindow.h"
#include "tests/host/HostedKestra.h"
#include "tests/host/ScreenWindows.h"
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

constexpr float separatorHeight = 10.0f; // of a menu's separator, before the GUI scale

// Places on the canvas (550 wide).
const juce::Point<float> quietSpot { 10.0f, 150.0f }; // the left-hand panel: the pointer changes nothing there
const juce::Point<float> displaySpot { 250.0f, 130.0f };
const juce::Point<float> levelNonSField { 466.0f, 213.0f };
const juce::Point<float> menuButton { 443.0f, 13.0f }; // the presets/options menu
const juce::Point<float> smallSize { 501.0f, 13.0f }; // the size squares
const juce::Point<float> defaultSize { 519.0f, 13.0f };
const juce::Point<float> largeSize { 537.0f, 13.0f };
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

    /** The editor's current GUI scale. */
    [[nodiscard]] float scale() const { return static_cast<float> (editor->getWidth()) / canvasWidth; }

    /** A canvas point on the screen, at the editor's current GUI scale. */
    [[nodiscard]] juce::Point<int> onScreen (juce::Point<float> canvas) const
    {
        return editor->getScreenPosition() + (canvas * scale()).roundToInt();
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
            {
                // The window manager's frame starts in the screen's corner,
                // and the host's JUCE may send that place back with its
                // window's first paint: the host moves its window again.
                if (screenBoundsOf (t.hostWindow()).getPosition() != windowPosition && t.editor->getScreenPosition() != windowPosition)
                    t.window->setTopLeftPosition (windowPosition);
                return input.isPointerOverAWindowIn (embedding) && t.editor->getScreenPosition() == windowPosition
                       && screenBoundsOf (t.hostWindow()).getPosition() == windowPosition; },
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

    /** A click where the pointer goes, into a window the window manager does
        not manage (a menu). */
    void clickAt (juce::Point<int> screen)
    {
        input.moveTo (screen - juce::Point<int> (5, 5));
        runMessagesFor (stepMs);
        input.moveTo (screen);
        runMessagesFor (stepMs);
        input.setLeftButton (true);
        runMessagesFor (stepMs);
        input.setLeftButton (false);
        runMessagesFor (stepMs);
    }

    /** Waits for a top-level window with this title to show; 0 when none
        does within 10 s. */
    unsigned long awaitWindow (const juce::String& title, juce::Point<int> pointer)
    {
        unsigned long found = 0;
        input.awaitNudging ([&]
            { return (found = findShownTopLevelWindow (title)) != 0; },
            pointer);
        return found;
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

TEST_F (HostEditorFocus, ThePresetNameDialogOpensOverItsEditorReadyForTheName)
{
    // Two tracks side by side, far enough apart for the largest size.
    auto& first = openTrack ({ 20, 40 });
    auto& second = openTrack ({ 900, 40 });
    const auto presets = kestrasnapshot::pluginSettingsFile().getSiblingFile ("Presets");

    struct Size
    {
        int percent;
        juce::Point<float> square;
    };

    const Size sizes[] = { { 85, smallSize }, { 120, defaultSize }, { 150, largeSize } };

    for (const auto& size : sizes)
    {
        SCOPED_TRACE (juce::String (size.percent) + " %");

        // The size square resizes every open editor.
        click (first, size.square);
        // As the plug-in sizes itself, in single precision (85 % of 550 is 467).
        const auto width = static_cast<int> (canvasWidth * (static_cast<float> (size.percent) * 0.01f) + 0.5f);
        ASSERT_TRUE (input.awaitNudging ([&]
            { return first.editor->getWidth() == width && second.editor->getWidth() == width; },
            first.onScreen (quietSpot)))
            << "the editors took the new size: " << first.editor->getWidth() << " and " << second.editor->getWidth();

        for (auto* track : { &first, &second })
        {
            auto& t = *track;
            auto& other = track == &first ? second : first;
            const auto name = "take" + juce::String (size.percent) + (track == &first ? "a" : "b");
            SCOPED_TRACE (name);

            // The menu, then "save current preset..", reached across the
            // other editor (its window is the last one the pointer entered).
            click (t, menuButton);
            const auto menu = awaitWindow ("menu", t.onScreen (menuButton));
            ASSERT_NE (menu, 0u) << "the presets/options menu opened";
            moveTo (other, quietSpot);
            runMessagesFor (restMs);

            // Its items: the preset Init, a separator, then the save item.
            const auto m = screenBoundsOf (menu);
            const auto itemHeight = (static_cast<float> (m.getHeight()) - 2.0f * separatorHeight * t.scale()) / 7.0f;
            const auto saveItem = juce::Point<float> (m.toFloat().getCentreX(), static_cast<float> (m.getY()) + 1.5f * itemHeight + separatorHeight * t.scale());
            clickAt (saveItem.roundToInt());

            const auto dialog = awaitWindow ("Add preset to menu.", saveItem.roundToInt());
            ASSERT_NE (dialog, 0u) << "the name dialog opened";

            // Over its own editor, wherever the pointer went.
            const auto shown = screenBoundsOf (dialog);
            const auto over = t.editor->getScreenBounds();
            EXPECT_NEAR (shown.getCentreX(), over.getCentreX(), 2) << "the dialog at " << shown.toString() << ", its editor at " << over.toString();
            EXPECT_NEAR (shown.getCentreY(), over.getCentreY(), 2) << "the dialog at " << shown.toString() << ", its editor at " << over.toString();

            // The window manager gives the dialog the focus as it shows it;
            // the user types the name at once, without a click.
            ASSERT_TRUE (kestra_test::runMessagesUntil ([dialog]
                { return focusedWindow() == dialog; }))
                << "the window manager focused the dialog";
            input.type (name + "\n");

            const auto saved = presets.getChildFile (name + ".ksrapreset");
            const auto savedInTime = input.awaitNudging ([&]
                { return saved.existsAsFile(); },
                saveItem.roundToInt());
            juce::StringArray files;
            for (const auto& f : presets.findChildFiles (juce::File::findFiles, false, "*.ksrapreset"))
                files.add (f.getFileName());
            ASSERT_TRUE (savedInTime) << "the typed name replaced the name in the field: the presets are " << files.joinIntoString (", ");

            // The menu's items stay as they were for the next round.
            EXPECT_TRUE (saved.deleteFile());
        }
    }
}
} // namespace hosttest
