// Two instances of the built Kestra.vst3 in one process, each with its editor
// open in a window of its own, as a DAW shows two tracks' plug-ins: the mouse
// and keyboard driven through the X server as a person drives them, the
// windows read from the display. A click and the keys after it reach the
// editor clicked (an open field of the other closes, committed), and a
// tooltip shows at its own control, in its own window, and goes when the
// pointer leaves for the other. An editor that goes leaves the other at work,
// and to the keyboard focus as it is, also when it is the last of a JUCE
// lifetime in the process and the next instance's editors come.

#include "tests/common/FakeXInput.h"
#include "tests/host/ChildWindows.h"
#include "tests/host/ForeignWindow.h"
#include "tests/host/HostWindow.h"
#include "tests/host/HostedKestra.h"
#include "tests/host/ScreenWindows.h"
#include "tools/snapshot/PluginSettingsFile.h"
#include "tools/snapshot/WindowCapture.h"

#include <gtest/gtest.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>

namespace hosttest
{
namespace
{
using kestra_test::runMessagesFor;
using kestra_test::runMessagesUntil;

constexpr int stepMs = 30; // between two mouse events, as a hand moves
constexpr int restMs = 400; // after a click, as a hand rests
constexpr float guiScale = 1.2f; // the default "guiscale" of 120
constexpr double tooltipWaitMs = 2500.0; // the tooltip delay of 1 s, and room

// Places on the canvas (550 × 260).
const juce::Point<float> quietSpot { 10.0f, 150.0f }; // the left-hand panel, where the pointer changes nothing
const juce::Point<float> displaySpot { 250.0f, 130.0f };
const juce::Point<float> levelSField { 514.0f, 213.0f };
const juce::Point<float> levelSHandle { 514.0f, 86.5f }; // at 0 dB; its tooltip: "Adjust the level of the **S** channel."
const juce::Point<float> titleSpot { 40.0f, 16.0f }; // its tooltip: "Open the plugin information dialog."
const juce::Point<float> expertButtonSpot { 92.0f, 249.0f }; // the wrench, bottom left on the display
const juce::Point<float> presetMenuSpot { 443.0f, 13.0f }; // ≡, whose tooltip is "Open the presets/options menu."

/** A colour as the display shows it, within a few steps of each channel. */
bool near (juce::Colour seen, juce::uint32 expected)
{
    constexpr int tolerance = 6;
    const juce::Colour e (expected);
    return std::abs (seen.getRed() - e.getRed()) <= tolerance && std::abs (seen.getGreen() - e.getGreen()) <= tolerance
           && std::abs (seen.getBlue() - e.getBlue()) <= tolerance;
}

/** One track's plug-in: the instance, its editor and the host's window for it. */
struct Track
{
    std::unique_ptr<HostedKestra> kestra;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<HostWindow> window;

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

    /** A point of the canvas on the screen. */
    [[nodiscard]] juce::Point<int> onScreen (juce::Point<float> canvas) const
    {
        return editor->getScreenPosition() + (canvas * guiScale).roundToInt();
    }

    /** The pixels of the tooltip box that the window shows in the area, or
        anywhere when the area is empty. Read from the display. */
    [[nodiscard]] int tooltipPixels (juce::Rectangle<int> area = {}) const
    {
        constexpr juce::uint32 tooltipBackground = 0xffffe8be; // the product's "tooltipbackground"
        const auto image = kestrasnapshot::captureWindow (*window);
        const auto within = area.isEmpty() ? image.getBounds() : area.getIntersection (image.getBounds());
        int count = 0;

        for (int y = within.getY(); y < within.getBottom(); ++y)
            for (int x = within.getX(); x < within.getRight(); ++x)
                if (near (image.getPixelAt (x, y), tooltipBackground))
                    ++count;

        return count;
    }

    /** The window shows a tooltip box beside the pointer at the canvas point:
        the box goes beside it, on the side towards the window's centre. */
    [[nodiscard]] bool showsTooltipBeside (juce::Point<float> pointer) const
    {
        constexpr int boxPixels = 2000; // far fewer than a one-line box covers, far more than any control holds
        const auto at = (pointer * guiScale).roundToInt();
        return tooltipPixels (juce::Rectangle<int> (at.x - 400, at.y - 100, 800, 200)) >= boxPixels;
    }

    /** The window shows no tooltip box anywhere. */
    [[nodiscard]] bool showsNoTooltip() const
    {
        constexpr int strayPixels = 100; // far fewer than the smallest box covers
        return tooltipPixels() < strayPixels;
    }
};

/** Where the host's two windows stand on the screen. The second opens last,
    so the X server shows it above the first where they overlap. */
struct Layout
{
    const char* what;
    juce::Point<int> first, second;
};

const Layout apart { "apart", { 40, 60 }, { 800, 300 } };
// The second's left part lies over the first's right part: its level S
// field over the first's left-hand panel, the first's own field and
// display uncovered.
const Layout overlapping { "overlapping", { 600, 60 }, { 40, 100 } };

class HostEditorsOfTwoInstances : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The defaults: 120 %, no expert view, tooltips on.
        kestrasnapshot::pluginSettingsFile().deleteFile();
        ASSERT_TRUE (input.isAvailable()) << input.whyUnavailable();
    }

    void TearDown() override
    {
        // Nothing stays pressed, and the pointer leaves the windows.
        input.setLeftButton (false);
        input.moveTo ({ 1900, 1060 });
        closeBoth();
    }

    /** Opens both instances' editors in the host's windows at the layout's
        places, and waits until the X server shows each. */
    void open (const Layout& layout)
    {
        const std::array<juce::Point<int>, 2> places { layout.first, layout.second };

        for (size_t i = 0; i < tracks.size(); ++i)
        {
            auto& t = tracks[i];
            t.kestra = std::make_unique<HostedKestra>();
            ASSERT_TRUE (t.kestra->isLoaded());
            t.kestra->prepare (44100.0, 512);
            t.editor.reset (t.kestra->plugin().createEditorIfNeeded());
            ASSERT_NE (t.editor, nullptr);
            t.window = std::make_unique<HostWindow> (*t.editor);
            t.window->setTopLeftPosition (places[i]);
            ASSERT_EQ (t.editor->getLocalBounds(), juce::Rectangle<int> (0, 0, 660, 312));

            // The plug-in maps its window inside the host's on its own X
            // connection: a press sent before the X server shows it would land
            // on the host's window.
            const auto embedding = t.embeddingWindow();
            ASSERT_NE (embedding, 0u) << "the host gave the plug-in no window";
            input.moveTo (t.onScreen (displaySpot));
            ASSERT_TRUE (input.awaitNudging ([this, embedding]
                { return input.isPointerOverAWindowIn (embedding); },
                t.onScreen (displaySpot)))
                << "the plug-in's window never showed inside the host's";
        }
    }

    void closeBoth()
    {
        for (auto& t : tracks)
        {
            t.window.reset();
            t.editor.reset();
        }
        runMessagesFor (50);
        for (auto& t : tracks)
            t.kestra.reset();
    }

    /** The pointer to a canvas point of the track's editor, as a hand gets
        there: in a few moves. */
    void moveTo (const Track& t, juce::Point<float> canvas)
    {
        input.moveTo (t.onScreen (canvas) - juce::Point<int> (10, 10));
        runMessagesFor (stepMs);
        input.moveTo (t.onScreen (canvas));
        runMessagesFor (stepMs);
    }

    /** A click at a canvas point of the track's editor, and the rest after
        it. A window manager gives the keyboard focus to the top-level window
        a press lands in, here the host's, with every press; the plug-in's
        window then takes it for itself. The nudge hands on a release that
        Xlib took in during one of the plug-in's own round trips. */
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

    /** Runs messages until `done` holds, looking at most every 50 ms (a look
        reads the display); false after 10 s. */
    static bool lookUntil (const std::function<bool()>& done)
    {
        auto nextLook = 0.0;
        return runMessagesUntil ([&]
            {
                const auto now = juce::Time::getMillisecondCounterHiRes();
                if (now < nextLook)
                    return false;
                nextLook = now + 50.0;
                return done(); });
    }

    kestra_test::FakeXInput input;
    std::array<Track, 2> tracks;
};
} // namespace

TEST_F (HostEditorsOfTwoInstances, TheEditorClickedTakesTheKeysAndTheOtherEditorsOpenFieldCommits)
{
    struct Case
    {
        const Layout& layout;
        size_t first; // the track whose field is left open
        const char* typedFirst;
        double expectedFirst; // dB
        const char* typedSecond;
        double expectedSecond; // dB
    };

    // The same field in both editors: keys that went astray would be added
    // to the text still open in the first.
    const Case cases[] = {
        { apart, 0, "-2", -2.0, "-25\n", -25.0 },
        { apart, 1, "-3", -3.0, "-21\n", -21.0 },
        // Clicked where the second's window lies over the first's.
        { overlapping, 0, "-4", -4.0, "-17\n", -17.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.layout.what) + ", the field left open in track " + juce::String (c.first + 1));
        open (c.layout);
        auto& first = tracks[c.first];
        auto& second = tracks[1 - c.first];

        // A click on the first's display, then into its level S field, typed
        // into and left open; the first click into the second editor is on
        // its own level S field.
        click (first, displaySpot);
        click (first, levelSField);
        input.type (c.typedFirst);
        runMessagesFor (restMs);
        click (second, levelSField);
        input.type (c.typedSecond);

        EXPECT_TRUE (input.awaitNudging ([&]
            { return std::abs (second.kestra->plainValue ("level S") - c.expectedSecond) < 1.0e-3; },
            second.onScreen (levelSField)))
            << "the typed value reached the editor clicked: it holds " << second.kestra->plainValue ("level S") << " dB";
        EXPECT_NEAR (first.kestra->plainValue ("level S"), c.expectedFirst, 1.0e-3) << "the other editor's open field closed with the click, committed";

        input.moveTo ({ 1900, 1060 });
        closeBoth();
    }
}

TEST_F (HostEditorsOfTwoInstances, ATooltipShowsAtItsOwnControlInItsOwnWindowAndGoesWhenThePointerLeaves)
{
    open (apart);

    struct Case
    {
        const char* what;
        size_t track; // the editor hovered
        std::function<void()> before; // what the user did first
        juce::Point<float> hovered;
    };

    const Case cases[] = {
        { "the first's level S slider", 0, [] {}, levelSHandle },
        { "the second's level S slider", 1, [] {}, levelSHandle },
        { "the second's title, after a click on its presets/options menu and Escape", 1, [this]
            {
                click (tracks[1], presetMenuSpot);
                input.pressKeys ({ kestra_test::FakeXInput::escapeKey });
                runMessagesFor (restMs); },
            titleSpot },
        // The plug-in's window hears of no move of the host's window around
        // it: its editor measures it again when the pointer comes in.
        { "the first's level S slider, after the host moved its window", 0, [this]
            {
                tracks[0].window->setTopLeftPosition (40, 420);
                runMessagesFor (restMs); },
            levelSHandle },
        // A global setting: the second editor grows too, after the first.
        { "the first's level S slider, after the expert view opened from the first", 0, [this]
            { click (tracks[0], expertButtonSpot); },
            levelSHandle },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto& own = tracks[c.track];
        auto& other = tracks[1 - c.track];
        input.moveTo ({ 1900, 1060 });
        runMessagesFor (restMs);
        c.before();
        input.setInputFocus (own.hostWindow());
        moveTo (own, c.hovered);

        ASSERT_TRUE (lookUntil ([&]
            { return own.showsTooltipBeside (c.hovered); }))
            << "the tooltip showed at the control hovered, in its editor's window";
        EXPECT_TRUE (other.showsNoTooltip()) << "the other editor's window shows no tooltip";

        // Straight into the other window, on a spot without a tooltip.
        input.moveTo (other.onScreen (displaySpot));
        EXPECT_TRUE (lookUntil ([&]
            { return own.showsNoTooltip(); }))
            << "the tooltip went when the pointer left for the other window";
        runMessagesFor (tooltipWaitMs);
        EXPECT_TRUE (own.showsNoTooltip() && other.showsNoTooltip()) << "no tooltip came back, in either window";
    }
}

// A host may serve all its plug-in windows from one run loop (this one does,
// as Ardour does), and the plug-in's X connection and messages are served
// from the loop of an open editor. An editor that goes, alone or with its
// instance, leaves the other at work: a click and the keys after it reach its
// field.
TEST_F (HostEditorsOfTwoInstances, AnEditorThatGoesLeavesTheOtherAtWork)
{
    struct Case
    {
        const char* what;
        size_t closed;
        bool withItsInstance;
    };

    const Case cases[] = {
        { "the first's editor closed", 0, false },
        { "the second, the last opened, removed with its editor", 1, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        open (apart);
        auto& other = tracks[1 - c.closed];
        tracks[c.closed].window.reset();
        tracks[c.closed].editor.reset();
        if (c.withItsInstance)
            tracks[c.closed].kestra.reset();
        runMessagesFor (restMs);

        click (other, displaySpot);
        click (other, levelSField);
        input.type ("-7\n");
        EXPECT_TRUE (input.awaitNudging ([&]
            { return std::abs (other.kestra->plainValue ("level S") + 7.0) < 1.0e-3; },
            other.onScreen (levelSField)))
            << "the typed value reached the editor left open: it holds " << other.kestra->plainValue ("level S") << " dB";

        input.moveTo ({ 1900, 1060 });
        closeBoth();
    }
}

// The plug-in's JUCE keeps its process in the foreground from a focus-in of
// one of its windows to a focus-out, and a window that goes while it has the
// focus hears none. An editor closed so, or the last of a JUCE lifetime (all
// instances released: the module stays loaded, and the next instance starts
// JUCE again in it), leaves the editors still open, and those of the next
// lifetime, to the focus as it is: no tooltip while another program's window
// has it, and the tooltip at its control once the host's window has it.
TEST_F (HostEditorsOfTwoInstances, AWindowThatGoesWithTheFocusTakesTheForegroundWithIt)
{
    const ForeignWindow otherProgram ({ 1500, 850, 200, 100 });
    ASSERT_NE (otherProgram.id(), 0u);
    open (apart);

    struct Case
    {
        const char* what;
        size_t focused; // the track whose field is open, its window with the focus, when it goes
        std::function<void()> close;
        size_t hovered; // a track whose editor is open afterwards
    };

    const Case cases[] = {
        { "the other editor, after an editor closed", 0, [this]
            {
                tracks[0].window.reset();
                tracks[0].editor.reset(); },
            1 },
        { "an editor of the next lifetime of JUCE, after all instances went", 1, [this]
            {
                const auto before = viewableChildWindowOrigin (tracks[1].embeddingWindow());
                input.moveTo ({ 1900, 1060 });
                closeBoth();
                open (apart);
                const auto after = viewableChildWindowOrigin (tracks[0].embeddingWindow());
                ASSERT_NE (after.id, 0u);
                ASSERT_TRUE (after.isOfALaterConnectionThan (before))
                    << "the plug-in's JUCE shut down and started again, with a display connection of its own"; },
            0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        click (tracks[c.focused], levelSField);
        ASSERT_EQ (focusedWindow(), viewableChildWindowOrigin (tracks[c.focused].embeddingWindow()).id)
            << "the plug-in's window took the focus for the field";
        c.close();
        ASSERT_FALSE (HasFatalFailure());
        auto& hovered = tracks[c.hovered];

        input.setInputFocus (otherProgram.id());
        runMessagesFor (restMs);
        moveTo (hovered, levelSHandle);
        runMessagesFor (tooltipWaitMs);
        EXPECT_TRUE (hovered.showsNoTooltip()) << "no tooltip while another program's window has the focus";

        input.setInputFocus (hovered.hostWindow());
        EXPECT_TRUE (lookUntil ([&]
            { return hovered.showsTooltipBeside (levelSHandle); }))
            << "the tooltip showed at its control once the host's window had the focus";
        input.moveTo ({ 1900, 1060 });
    }
}
} // namespace hosttest
