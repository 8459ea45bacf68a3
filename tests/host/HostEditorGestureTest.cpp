// What a host hears when a user works the plug-in's editor: the built
// Kestra.vst3 loaded through JUCE's VST3 hosting, its editor in a window of
// the (virtual) display, and the mouse and keyboard driven through the X
// server as a person drives them. Each gesture reaches the host as the begin
// of a change gesture, one or more changes with the value, and the end once
// the mouse is up; nothing ends while the button is held. A typed value
// reaches the host whatever was clicked before, and tooltips show on hover
// as the user meets them, read from the display.

#include "tests/common/FakeXInput.h"
#include "tests/host/ForeignWindow.h"
#include "tests/host/HostWindow.h"
#include "tests/host/HostedKestra.h"
#include "tools/snapshot/PluginSettingsFile.h"
#include "tools/snapshot/WindowCapture.h"

#include <gtest/gtest.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace hosttest
{
namespace
{
using kestra_test::runMessagesFor;
using kestra_test::runMessagesUntil;

constexpr int stepMs = 30; // between two mouse events, as a hand moves
constexpr int heldMs = 300; // a held button: many ticks of the plug-in's timer
constexpr int restMs = 400; // after an end, or a click that changes nothing: the gesture ends 0.1 s after the last change
constexpr float guiScale = 1.2f; // the default "guiscale" of 120
const juce::Point<float> quietSpot { 10.0f, 150.0f }; // on the canvas: the left-hand panel, where the pointer changes nothing
const juce::Point<int> awayFromTheWindow { 1200, 800 }; // on the screen, right of and below the host's window

/** What the host learns of one parameter, in order. */
struct HostEvent
{
    enum Kind
    {
        begin,
        change,
        end
    };

    Kind kind;
    int index;
    float value; // normalised, for changes
};

/** The host's side of the parameters: JUCE's VST3 host calls these from the
    plug-in's beginEdit, performEdit and endEdit. */
class HostEventRecorder final : private juce::AudioProcessorParameter::Listener
{
public:
    explicit HostEventRecorder (juce::AudioPluginInstance& p)
        : plugin (p)
    {
        for (auto* parameter : plugin.getParameters())
            parameter->addListener (this);
    }

    ~HostEventRecorder() override
    {
        for (auto* parameter : plugin.getParameters())
            parameter->removeListener (this);
    }

    HostEventRecorder (const HostEventRecorder&) = delete;
    HostEventRecorder& operator= (const HostEventRecorder&) = delete;

    [[nodiscard]] std::vector<HostEvent> take()
    {
        const std::scoped_lock lock (mutex);
        return std::exchange (events, {});
    }

private:
    void parameterValueChanged (int index, float value) override { add ({ HostEvent::change, index, value }); }
    void parameterGestureChanged (int index, bool starting) override { add ({ starting ? HostEvent::begin : HostEvent::end, index, 0.0f }); }

    void add (HostEvent e)
    {
        const std::scoped_lock lock (mutex);
        events.push_back (e);
    }

    juce::AudioPluginInstance& plugin;
    std::mutex mutex; // the host may hear a change on any thread
    std::vector<HostEvent> events;
};

/** A colour as the display shows it, within a few steps of each channel. */
bool near (juce::Colour seen, juce::uint32 expected)
{
    constexpr int tolerance = 6;
    const juce::Colour e (expected);
    return std::abs (seen.getRed() - e.getRed()) <= tolerance && std::abs (seen.getGreen() - e.getGreen()) <= tolerance
           && std::abs (seen.getBlue() - e.getBlue()) <= tolerance;
}

/** The events of one parameter. */
std::vector<HostEvent> eventsOf (const std::vector<HostEvent>& events, int index)
{
    std::vector<HostEvent> own;
    for (const auto& e : events)
        if (e.index == index)
            own.push_back (e);
    return own;
}

juce::String describe (const std::vector<HostEvent>& events)
{
    juce::StringArray words;
    for (const auto& e : events)
    {
        if (e.kind == HostEvent::change)
            words.add ("change " + juce::String (e.value, 4));
        else
            words.add (e.kind == HostEvent::begin ? "begin" : "end");
    }
    return words.joinIntoString (", ");
}

/** The whole gesture of one parameter: begin, at least one change, end,
    with the last change at `value` (normalised). */
void expectWholeGesture (const std::vector<HostEvent>& events, float value, float tolerance)
{
    ASSERT_GE (events.size(), 3u) << describe (events);
    EXPECT_EQ (events.front().kind, HostEvent::begin) << describe (events);
    EXPECT_EQ (events.back().kind, HostEvent::end) << describe (events);

    for (size_t i = 1; i + 1 < events.size(); ++i)
        EXPECT_EQ (events[i].kind, HostEvent::change) << describe (events);

    EXPECT_NEAR (events[events.size() - 2].value, value, tolerance) << describe (events);
}

class HostEditorGestures : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The defaults: 120 %, no expert view.
        kestrasnapshot::pluginSettingsFile().deleteFile();
        kestra = std::make_unique<HostedKestra>();
        ASSERT_TRUE (kestra->isLoaded());
        ASSERT_TRUE (input.isAvailable()) << input.whyUnavailable();
        kestra->prepare (44100.0, 512);

        editor.reset (kestra->plugin().createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        window = std::make_unique<HostWindow> (*editor);
        ASSERT_EQ (editor->getLocalBounds(), juce::Rectangle<int> (0, 0, 660, 312));

        // The plug-in maps its window inside the host's on its own X
        // connection: a press sent before the X server shows it would land
        // on the host's window.
        const auto embedding = embeddingWindow();
        ASSERT_NE (embedding, 0u) << "the host gave the plug-in no window";
        input.moveTo (onScreen (quietSpot));
        ASSERT_TRUE (input.awaitNudging ([this, embedding]
            { return input.isPointerOverAWindowIn (embedding); },
            onScreen (quietSpot)))
            << "the plug-in's window never showed inside the host's";

        recorder = std::make_unique<HostEventRecorder> (kestra->plugin());
    }

    void TearDown() override
    {
        // Nothing stays pressed, and the pointer leaves the window.
        input.setLeftButton (false);
        if (editor != nullptr)
            input.moveTo (editor->getScreenBounds().getBottomRight() + juce::Point<int> (20, 20));
        recorder.reset();
        window.reset();
        editor.reset();
        runMessagesFor (50);
        kestra.reset();
    }

    /** Closes the editor and its window, as a host does when the user closes
        the plug-in's window. */
    void closeEditor()
    {
        window.reset();
        editor.reset();
        runMessagesFor (50);
    }

    /** Opens a new editor in a new window of the host. */
    void openEditor()
    {
        editor.reset (kestra->plugin().createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        window = std::make_unique<HostWindow> (*editor);
    }

    /** The host's own window, whose X window holds the plug-in's. */
    unsigned long hostWindow() const
    {
        return static_cast<unsigned long> (reinterpret_cast<juce::pointer_sized_uint> (window->getPeer()->getNativeHandle()));
    }

    /** A point of the editor's canvas (550 wide) on the screen. */
    juce::Point<int> onScreen (juce::Point<float> canvas) const
    {
        return editor->getScreenPosition() + (canvas * guiScale).roundToInt();
    }

    int indexOf (const char* name) { return kestra->parameter (name)->getParameterIndex(); }

    /** The X window in which the host's editor shows the plug-in's, or 0. */
    unsigned long embeddingWindow() const
    {
        for (auto* child : editor->getChildren())
            if (auto* embedding = dynamic_cast<juce::XEmbedComponent*> (child))
                return embedding->getHostWindowID();

        return 0;
    }

    /** The pointer to a canvas point, as a hand gets there: in a few moves. */
    void moveTo (juce::Point<float> canvas)
    {
        input.moveTo (onScreen (canvas) - juce::Point<int> (10, 10));
        runMessagesFor (stepMs);
        input.moveTo (onScreen (canvas));
        runMessagesFor (stepMs);
    }

    /** Presses the button where the pointer is. A window manager gives the
        keyboard focus to the top-level window a press lands in, here the
        host's, with every press (hosts do so too); the plug-in's window then
        takes it back for itself. */
    void press()
    {
        input.setInputFocus (hostWindow());
        input.setLeftButton (true);
        runMessagesFor (stepMs);
    }

    /** Lets the button go. The nudge hands on a release that Xlib took in
        during one of the plug-in's own round trips; with the button up it
        changes nothing. */
    void release()
    {
        input.setLeftButton (false);
        runMessagesFor (stepMs);
        input.nudge();
    }

    /** Adds what the host hears to `all` until `heard` holds for it; false
        when it still does not after 10 s. A change comes as the plug-in takes
        in the mouse, an end on a tick of its timer, and a key may wait in
        Xlib for the next X event: on a busy machine all of them come late.
        The pointer is nudged at `at`, where a move changes nothing. */
    bool hearUntil (std::vector<HostEvent>& all, const std::function<bool (const std::vector<HostEvent>&)>& heard, juce::Point<float> at)
    {
        return input.awaitNudging ([&]
            {
                hear (all);
                return heard (all); },
            onScreen (at));
    }

    /** Adds what the host hears to `all` for that long: a stretch in which
        something must not happen. */
    void hearFor (std::vector<HostEvent>& all, int ms)
    {
        runMessagesFor (ms);
        hear (all);
    }

    /** hearUntil each of the parameters has ended a gesture, then for a rest
        more, so that anything after an end is heard too. */
    bool hearUntilEnded (std::vector<HostEvent>& all, const std::vector<int>& indices, juce::Point<float> at)
    {
        const auto ended = hearUntil (
            all, [&indices] (const std::vector<HostEvent>& events)
            {
                for (const auto index : indices)
                {
                    const auto own = eventsOf (events, index);
                    if (own.empty() || own.back().kind != HostEvent::end)
                        return false;
                }
                return true; },
            at);
        hearFor (all, restMs);
        return ended;
    }

    void hear (std::vector<HostEvent>& all)
    {
        for (const auto& e : recorder->take())
            all.push_back (e);
    }

    /** A click at a canvas point, and the rest after it. */
    void click (juce::Point<float> canvas)
    {
        moveTo (canvas);
        press();
        release();
        runMessagesFor (restMs);
    }

    /** A quick click at a canvas point (a tap on a touchpad): the plug-in
        takes in the release with the press, before its window's focus-in
        that the press brings. The window manager's focus comes first, as in
        press(). */
    void tap (juce::Point<float> canvas)
    {
        moveTo (canvas);
        input.setInputFocus (hostWindow());
        input.tap();
        runMessagesFor (restMs);
    }

    /** The editor's window shows the tooltip box: enough of its colour right
        of and below the pointer at `pointer` (a canvas point), where the box
        goes. Read from the display. */
    bool showsTooltipBeside (juce::Point<float> pointer)
    {
        constexpr juce::uint32 tooltipBackground = 0xffffe8be; // the product's "tooltipbackground"
        constexpr int boxPixels = 2000; // far fewer than a one-line box covers, far more than any control holds

        const auto image = kestrasnapshot::captureWindow (*window);
        const auto from = (pointer * guiScale).roundToInt();
        const auto area = juce::Rectangle<int> (from.x, from.y, 400, 100).getIntersection (image.getBounds());
        int count = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (near (image.getPixelAt (x, y), tooltipBackground))
                    ++count;

        return count >= boxPixels;
    }

    /** The editor's window shows, drawn: its left-hand panel has its colour
        on the display. */
    bool isDrawn()
    {
        constexpr juce::uint32 panel = 0xffc7c7c7; // the product's "background_panel"
        const auto image = kestrasnapshot::captureWindow (*window);
        const auto at = (quietSpot * guiScale).roundToInt();
        return image.isValid() && image.getBounds().contains (at) && near (image.getPixelAt (at.x, at.y), panel);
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
    std::unique_ptr<HostedKestra> kestra;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<HostWindow> window;
    std::unique_ptr<HostEventRecorder> recorder;
};

// The places a user reaches for, on the canvas (the level faders at x 450 and
// 498, 32 wide; their fields at y 205; the solos at y 225, 20 square).
const juce::Point<float> levelSHandle { 514.0f, 86.5f }; // 0 dB: 30 + 10 + 155 × 0.3
const juce::Point<float> levelNonSField { 466.0f, 213.0f };
const juce::Point<float> soloS { 514.0f, 235.0f };
const juce::Point<float> soloNonS { 466.0f, 235.0f };
const juce::Point<float> displaySpot { 250.0f, 130.0f };
const juce::Point<float> panelSpot { 8.0f, 250.0f }; // the left-hand panel below the bright/dark slider: a click there changes nothing
const juce::Point<float> titleSpot { 40.0f, 16.0f }; // its tooltip: "Open the plugin information dialog."
constexpr double tooltipWaitMs = 2500.0; // the tooltip delay of 1 s, and room
} // namespace

TEST_F (HostEditorGestures, ADragOnAFaderIsOneGestureThatEndsAfterTheButtonIsUp)
{
    const auto level = indexOf ("level S");
    const auto start = kestra->parameter ("level S")->getValue();
    const auto dragEnd = levelSHandle - juce::Point<float> (0.0f, 25.0f);
    moveTo (levelSHandle);
    press();

    // 30 screen pixels up are 25 canvas pixels of the fader's 155: the handle
    // moves with the mouse, never jumping to it.
    for (int dy = 6; dy <= 30; dy += 6)
    {
        input.moveTo (onScreen (levelSHandle) - juce::Point<int> (0, dy));
        runMessagesFor (stepMs);
    }

    // The drag reaches the host while the button is down; a sideways nudge
    // changes nothing on the fader.
    const auto expected = start + 25.0f / 155.0f;
    std::vector<HostEvent> heard;
    const auto reached = hearUntil (
        heard, [level, expected] (const std::vector<HostEvent>& events)
        {
            const auto own = eventsOf (events, level);
            return ! own.empty() && own.back().kind == HostEvent::change && std::abs (own.back().value - expected) < 1.0e-3f; },
        dragEnd);
    ASSERT_TRUE (reached) << "the drag reached the host while the button was down: " << describe (eventsOf (heard, level));

    hearFor (heard, heldMs);
    const auto held = eventsOf (heard, level);
    EXPECT_EQ (held.front().kind, HostEvent::begin) << describe (held);
    EXPECT_NE (held.back().kind, HostEvent::end) << "a held button keeps the gesture open: " << describe (held);

    release();
    EXPECT_TRUE (hearUntilEnded (heard, { level }, dragEnd)) << describe (heard);
    expectWholeGesture (eventsOf (heard, level), expected, 1.0e-3f);
    EXPECT_NEAR (kestra->parameter ("level S")->getValue(), expected, 1.0e-3f) << "the host's value is the last one it heard";
}

TEST_F (HostEditorGestures, SoloSActsOnMouseDownAndSoloNonSOnMouseUp)
{
    struct Click
    {
        const char* what;
        juce::Point<float> where;
        bool heardWhileHeld;
        std::vector<std::pair<const char*, float>> expected; // every parameter the click changes, normalised
    };

    const Click clicks[] = {
        { "solo non-S", soloNonS, false, { { "solo non-S", 1.0f } } },
        // At most one solo is on: solo S turns solo non-S off, in the same gesture.
        { "solo S", soloS, true, { { "solo S", 1.0f }, { "solo non-S", 0.0f } } },
    };

    for (const auto& c : clicks)
    {
        SCOPED_TRACE (c.what);
        const auto index = indexOf (c.expected.front().first);
        moveTo (c.where);
        press();

        std::vector<HostEvent> all;
        if (c.heardWhileHeld)
        {
            // The press reaches the host as it comes; then nothing more until
            // the button is up.
            EXPECT_TRUE (hearUntil (
                all, [index] (const std::vector<HostEvent>& events)
                { return eventsOf (events, index).size() >= 2; },
                c.where))
                << "the press reached the host: " << describe (all);
            hearFor (all, heldMs);

            const auto own = eventsOf (all, index);
            ASSERT_EQ (own.size(), 2u) << describe (own);
            EXPECT_EQ (own[0].kind, HostEvent::begin);
            EXPECT_EQ (own[1].kind, HostEvent::change);
            EXPECT_EQ (own[1].value, c.expected.front().second);
        }
        else
        {
            hearFor (all, heldMs);
            EXPECT_TRUE (all.empty()) << "nothing before the button comes up: " << describe (all);
        }

        release();
        std::vector<int> indices;
        for (const auto& [name, value] : c.expected)
            indices.push_back (indexOf (name));
        EXPECT_TRUE (hearUntilEnded (all, indices, c.where)) << describe (all);

        for (const auto& [name, value] : c.expected)
        {
            SCOPED_TRACE (name);
            expectWholeGesture (eventsOf (all, indexOf (name)), value, 0.0f);
        }

        EXPECT_EQ (all.size(), 3 * c.expected.size()) << "no other parameter moved: " << describe (all);
    }
}

TEST_F (HostEditorGestures, AValueTypedIntoAFieldReachesTheHostAsOneGesture)
{
    const auto level = indexOf ("level non-S");

    // A single click opens the field for typing.
    moveTo (levelNonSField);
    press();
    release();
    std::vector<HostEvent> events;
    hearFor (events, restMs);
    EXPECT_TRUE (events.empty()) << "opening the field changes nothing: " << describe (events);

    // The keys come after the click in the X server's order, so the field
    // the click opened takes them.
    input.type ("-6\n");
    EXPECT_TRUE (hearUntilEnded (events, { level }, levelNonSField)) << "the typed value reached the host: " << describe (events);

    auto* parameter = kestra->parameter ("level non-S");
    expectWholeGesture (eventsOf (events, level), parameter->getValue(), 0.0f);
    EXPECT_NEAR (kestra->plainValue ("level non-S"), -6.0, 1.0e-3);
    EXPECT_EQ (events.size(), 3u) << describe (events);
}

TEST_F (HostEditorGestures, ATypedValueReachesTheHostWhateverWasClickedBefore)
{
    struct Case
    {
        const char* clickedBefore;
        juce::Point<float> where;
        const char* typed;
        double expected; // dB
    };

    // Each click moves the keyboard focus to another part of the editor
    // first; the field's click (a quick one, whose release the plug-in takes
    // in before the focus-in its press brings) then takes it, and the keys
    // follow.
    const Case cases[] = {
        { "the left-hand panel", panelSpot, "-6\n", -6.0 },
        { "the bright/dark slider", quietSpot, "-15\n", -15.0 },
        { "the display", displaySpot, "-12\n", -12.0 },
        { "solo S", soloS, "-3\n", -3.0 },
        { "the S fader's handle", levelSHandle, "-9\n", -9.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.clickedBefore);
        click (c.where);
        tap (levelNonSField);
        input.type (c.typed);

        EXPECT_TRUE (input.awaitNudging ([&]
            { return std::abs (kestra->plainValue ("level non-S") - c.expected) < 1.0e-3; },
            onScreen (levelNonSField)))
            << "the typed value reached the host: it holds " << kestra->plainValue ("level non-S") << " dB";
    }
}

TEST_F (HostEditorGestures, TooltipsShowOnHoverWhileTheHostHasTheFocus)
{
    // The host's other window, and a window of another program.
    juce::Component hostsOtherWindow;
    hostsOtherWindow.setBounds (700, 400, 200, 100);
    hostsOtherWindow.addToDesktop (0);
    hostsOtherWindow.setVisible (true);
    const ForeignWindow otherProgram ({ 950, 400, 200, 100 });
    ASSERT_NE (otherProgram.id(), 0u);
    const auto hostsOther = static_cast<unsigned long> (reinterpret_cast<juce::pointer_sized_uint> (hostsOtherWindow.getPeer()->getNativeHandle()));
    ASSERT_TRUE (runMessagesUntil ([hostsOther]
        { return isViewable (hostsOther); }))
        << "the host's other window showed";

    struct Case
    {
        const char* what;
        std::function<unsigned long()> focusedWindow; // after what the user did first
        bool tooltipShows;
    };

    // The user hovers the title, whose tooltip the editor shows from the
    // start: the keyboard focus is the host's (a window manager gives it to
    // the host's window when it opens, or to the one the user last clicked),
    // not the plug-in window's own. (This host tells the plug-in's window
    // when its own window that holds it takes the focus; not every host
    // does.)
    const Case cases[] = {
        { "before any click, with another of the host's windows active", [hostsOther]
            { return hostsOther; },
            true },
        { "before any click, in the host's window", [this]
            { return hostWindow(); },
            true },
        { "after a click into the editor, and one into the host's window", [this]
            {
                click (panelSpot);
                return hostWindow(); },
            true },
        { "with another program active", [&]
            { return otherProgram.id(); },
            false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto focused = c.focusedWindow();
        input.moveTo (awayFromTheWindow);
        runMessagesFor (restMs);
        input.setInputFocus (focused);
        runMessagesFor (stepMs);

        // Straight there: the box goes beside the pointer where it rests.
        input.moveTo (onScreen (titleSpot));

        if (c.tooltipShows)
        {
            EXPECT_TRUE (lookUntil ([this]
                { return showsTooltipBeside (titleSpot); }))
                << "the title's tooltip showed";
        }
        else
        {
            runMessagesFor (tooltipWaitMs);
            EXPECT_FALSE (showsTooltipBeside (titleSpot)) << "no tooltip while another program has the focus";
        }
    }
}

TEST_F (HostEditorGestures, NoTooltipComesBackStaleWhenTheWindowShowsAgain)
{
    struct Case
    {
        const char* what;
        std::function<void()> close, reopen; // the pointer goes elsewhere between the two
    };

    const Case cases[] = {
        { "the host's window hidden and shown again",
            [this]
            { window->setVisible (false); },
            [this]
            { window->setVisible (true); } },
        { "the editor closed and opened again",
            [this]
            { closeEditor(); },
            [this]
            { openEditor(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // The user hovers the title until its tooltip shows, in the host's
        // focused window; the window goes with the pointer still over it (a
        // key, or the host's own command), and the pointer is elsewhere when
        // the window shows again.
        input.moveTo (onScreen (titleSpot));
        input.setInputFocus (hostWindow());
        ASSERT_TRUE (lookUntil ([this]
            { return showsTooltipBeside (titleSpot); }))
            << "the title's tooltip showed";

        c.close();
        runMessagesFor (restMs);
        input.moveTo (awayFromTheWindow);
        runMessagesFor (restMs);
        c.reopen();
        ASSERT_TRUE (lookUntil ([this]
            { return isDrawn(); }))
            << "the window showed again";
        input.setInputFocus (hostWindow());

        // The window shows as it was, without the tooltip of a pointer long
        // gone elsewhere, then and after a tooltip's delay.
        EXPECT_TRUE (lookUntil ([this]
            { return ! showsTooltipBeside (titleSpot); }))
            << "the window showed without the tooltip";
        runMessagesFor (tooltipWaitMs);
        EXPECT_FALSE (showsTooltipBeside (titleSpot)) << "no tooltip came back";
    }
}
} // namespace hosttest
