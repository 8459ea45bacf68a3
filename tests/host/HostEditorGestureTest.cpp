// What a host hears when a user works the plug-in's editor: the built
// Kestra.vst3 loaded through JUCE's VST3 hosting, its editor in a window of
// the (virtual) display, and the mouse and keyboard driven through the X
// server as a person drives them. Each gesture reaches the host as the begin
// of a change gesture, one or more changes with the value, and the end once
// the mouse is up; nothing ends while the button is held.

#include "tests/common/FakeXInput.h"
#include "tests/host/HostWindow.h"
#include "tests/host/HostedKestra.h"
#include "tools/snapshot/PluginSettingsFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

namespace hosttest
{
namespace
{
constexpr int settleMs = 500; // the editor applies its scale 100 ms after it opens
constexpr int stepMs = 30; // between two mouse events: the plug-in takes each in
constexpr int heldMs = 300; // a held button: many ticks of the plug-in's timer
constexpr int restMs = 400; // after release: the gesture ends 0.1 s after the last change
constexpr float guiScale = 1.2f; // the default "guiscale" of 120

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
        HostedKestra::runMessages (settleMs);
        ASSERT_EQ (editor->getLocalBounds(), juce::Rectangle<int> (0, 0, 660, 312));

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
        HostedKestra::runMessages (50);
        kestra.reset();
    }

    /** A point of the editor's canvas (550 wide) on the screen. */
    juce::Point<int> onScreen (juce::Point<float> canvas) const
    {
        return editor->getScreenPosition() + (canvas * guiScale).roundToInt();
    }

    int indexOf (const char* name) { return kestra->parameter (name)->getParameterIndex(); }

    /** The pointer to a canvas point, as a hand gets there: in a few moves. */
    void moveTo (juce::Point<float> canvas)
    {
        input.moveTo (onScreen (canvas) - juce::Point<int> (10, 10));
        HostedKestra::runMessages (stepMs);
        input.moveTo (onScreen (canvas));
        HostedKestra::runMessages (stepMs);
    }

    void press()
    {
        input.setLeftButton (true);
        HostedKestra::runMessages (stepMs);
    }

    /** Lets the button go and gives the plug-in time to end its gestures.
        The nudge hands on a release that Xlib took in during one of the
        plug-in's own round trips; with the button up it changes nothing. */
    void releaseAndRest()
    {
        input.setLeftButton (false);
        HostedKestra::runMessages (stepMs);
        input.nudge();
        HostedKestra::runMessages (restMs);
    }

    /** Adds what the host hears to `all` until each of the parameters has
        ended a gesture, then for a rest more, so that anything after an end
        is heard too. An end comes on a tick of the plug-in's timer and a key
        may wait in Xlib for the next X event: on a busy machine both come
        late. The pointer is nudged at `at`, where a move changes nothing. */
    bool hearUntilEnded (std::vector<HostEvent>& all, const std::vector<int>& indices, juce::Point<float> at)
    {
        const auto allEnded = [&]
        {
            for (const auto& e : recorder->take())
                all.push_back (e);

            for (const auto index : indices)
            {
                const auto own = eventsOf (all, index);
                if (own.empty() || own.back().kind != HostEvent::end)
                    return false;
            }
            return true;
        };

        const auto ended = input.awaitNudging (allEnded, onScreen (at));
        HostedKestra::runMessages (restMs);
        for (const auto& e : recorder->take())
            all.push_back (e);

        return ended;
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
} // namespace

TEST_F (HostEditorGestures, ADragOnAFaderIsOneGestureThatEndsAfterTheButtonIsUp)
{
    const auto level = indexOf ("level S");
    const auto start = kestra->parameter ("level S")->getValue();
    moveTo (levelSHandle);
    press();

    // 30 screen pixels up are 25 canvas pixels of the fader's 155: the handle
    // moves with the mouse, never jumping to it.
    for (int dy = 6; dy <= 30; dy += 6)
    {
        input.moveTo (onScreen (levelSHandle) - juce::Point<int> (0, dy));
        HostedKestra::runMessages (stepMs);
    }
    HostedKestra::runMessages (heldMs);

    const auto held = eventsOf (recorder->take(), level);
    ASSERT_FALSE (held.empty()) << "the drag reached the host while the button was down";
    EXPECT_EQ (held.front().kind, HostEvent::begin);
    EXPECT_NE (held.back().kind, HostEvent::end) << "a held button keeps the gesture open: " << describe (held);

    releaseAndRest();
    auto heard = held;
    EXPECT_TRUE (hearUntilEnded (heard, { level }, levelSHandle - juce::Point<float> (0.0f, 25.0f))) << describe (heard);
    const auto all = eventsOf (heard, level);

    const auto expected = start + 25.0f / 155.0f;
    expectWholeGesture (all, expected, 1.0e-3f);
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
        moveTo (c.where);
        press();
        HostedKestra::runMessages (heldMs);

        const auto held = recorder->take();
        const auto own = eventsOf (held, indexOf (c.expected.front().first));

        if (c.heardWhileHeld)
        {
            ASSERT_EQ (own.size(), 2u) << describe (own);
            EXPECT_EQ (own[0].kind, HostEvent::begin);
            EXPECT_EQ (own[1].kind, HostEvent::change);
            EXPECT_EQ (own[1].value, c.expected.front().second);
        }
        else
        {
            EXPECT_TRUE (held.empty()) << "nothing before the button comes up: " << describe (held);
        }

        releaseAndRest();
        auto all = held;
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
    releaseAndRest();
    EXPECT_TRUE (recorder->take().empty()) << "opening the field changes nothing";

    input.type ("-6\n");
    std::vector<HostEvent> events;
    EXPECT_TRUE (hearUntilEnded (events, { level }, levelNonSField)) << "the typed value reached the host: " << describe (events);

    auto* parameter = kestra->parameter ("level non-S");
    expectWholeGesture (eventsOf (events, level), parameter->getValue(), 0.0f);
    EXPECT_NEAR (kestra->plainValue ("level non-S"), -6.0, 1.0e-3);
    EXPECT_EQ (events.size(), 3u) << describe (events);
}
} // namespace hosttest
