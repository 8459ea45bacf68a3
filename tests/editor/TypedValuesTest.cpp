// Values typed into the editor's fields as a user types them: a click opens
// the field with its whole text selected (a double-click too), the keys
// replace that text, Return commits. Text that is not a value in full is a
// slip and no edit; an infinity is the end of the range it points to.

#include "tests/editor/KestraGUIFixture.h"

#include "product/editor/KestraKnob.h"
#include "product/editor/KestraWaveformDisplay.h"
#include "product/processor/ProductRanges.h"

#include <algorithm>
#include <functional>
#include <iterator>

namespace kestra_test
{
namespace
{
namespace ids = ProductStateIds;

/** One kind of value field of the editor, with a value it starts from. (The
    bright | dark row shows no field.) */
struct FieldKind
{
    const char* what;
    std::function<juce::Label&(KestraGUI&)> field;
    const juce::Identifier& property;
    const zelk::ParameterRange& range;
    double start; // plain; no reading of a typed text below gives it
};

const FieldKind fieldKinds[] = {
    { "level S", [] (KestraGUI& g) -> juce::Label&
        { return *g.levelSLabel; },
        ids::level_s,
        ProductRanges::levelRange,
        -7.0 },
    { "level non-S", [] (KestraGUI& g) -> juce::Label&
        { return *g.levelNonSLabel; },
        ids::level_nons,
        ProductRanges::levelRange,
        3.0 },
    { "quiet | loud", [] (KestraGUI& g) -> juce::Label&
        { return *g.quietLoudValueLabel; },
        ids::level_threshold,
        ProductRanges::quietLoudRange,
        -70.0 },
    { "tone | noise", [] (KestraGUI& g) -> juce::Label&
        { return *g.toneNoiseValueLabel; },
        ids::pitch_threshold,
        ProductRanges::toneNoiseRange,
        45.0 },
    { "S-Max", [] (KestraGUI& g) -> juce::Label&
        { return g.waveformDisplay->getSMaxLabel (false); },
        ids::smax,
        ProductRanges::sMaxRange,
        -10.0 },
    { "S-Min", [] (KestraGUI& g) -> juce::Label&
        { return g.waveformDisplay->getSMinLabel (false); },
        ids::smin,
        ProductRanges::sMinRange,
        -70.0 },
    { "window knob", [] (KestraGUI& g) -> juce::Label&
        { return g.windowKnob->valueLabel; },
        ids::window_ms,
        ProductRanges::windowRange,
        15.0 },
};

float lowerEnd (const zelk::ParameterRange& range)
{
    return std::min (range.min, range.max);
}

float limited (const zelk::ParameterRange& range, float plain)
{
    return std::clamp (plain, lowerEnd (range), std::max (range.min, range.max));
}

class TypedValues : public KestraGUIFixture
{
protected:
    /** The editor with every field showing (the expert view, S-Range on), in a
        window on the desktop that has the keyboard focus, as in a host. */
    KestraGUI& openOnTheDesktop()
    {
        globals().setProperty (ids::expertsettings, true, nullptr);
        params().setProperty (ids::srangeenabled, true, nullptr);
        auto& g = open();
        shell->addToDesktop (0);
        shell->setVisible (true);
        shell->toFront (true);
        EXPECT_TRUE (runMessagesUntil ([this]
            { return shell->getPeer() != nullptr && shell->getPeer()->isFocused(); }))
            << "the editor's window never got the focus";
        return g;
    }

    /** One click of the left button at the middle of `target`, handed to the
        handlers of the component the pointer is over there, as JUCE does;
        `clicks` counts the clicks of a multiple click this one belongs to. */
    void click (juce::Component& target, int clicks)
    {
        const auto centre = target.getLocalBounds().getCentre();
        auto* under = target.getComponentAt (centre);
        ASSERT_NE (under, nullptr);

        const auto position = under->getLocalPoint (&target, centre).toFloat();
        const auto time = juce::Time::getCurrentTime();
        const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        under->mouseDown (mouseEventOn (*under, position, left, time, position, clicks, false));
        under->mouseUp (mouseEventOn (*under, position, left, time, position, clicks, false));

        if (clicks > 1)
            under->mouseDoubleClick (mouseEventOn (*under, position, left, time, position, clicks, false));
    }

    /** The keys of the text pressed one by one (BackSpace for an empty text,
        which clears the selection), then Return, through the window; waits
        for the field to close (the text editor posts its Return). */
    void typeAndReturn (juce::Label& field, const juce::String& text)
    {
        auto* peer = shell->getPeer();
        ASSERT_NE (peer, nullptr);

        if (text.isEmpty())
            peer->handleKeyPress (juce::KeyPress (juce::KeyPress::backspaceKey));

        for (const auto c : text)
            peer->handleKeyPress (juce::KeyPress (static_cast<int> (c), {}, c));

        peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
        EXPECT_TRUE (runMessagesUntil ([&field]
            { return field.getCurrentTextEditor() == nullptr; }))
            << "Return closes the field";
    }

    double plain (const juce::Identifier& property) { return static_cast<double> (params()[property]); }
};

TEST_F (TypedValues, SlipsAreNoEditNumbersAndInfinitiesAreValues)
{
    enum class Reading
    {
        slip, // no edit: the value stays, the field shows it again
        minus30, // -30, limited to the range
        minus30Db, // -30 in a dB field; in another, a foreign unit and a slip
        bottom // the range's lower end
    };
    const struct
    {
        juce::String typed;
        Reading reading;
    } texts[] = {
        { "--30", Reading::slip },
        { "- 30", Reading::slip },
        { "-3-0", Reading::slip },
        { "30-", Reading::slip },
        { "1..5", Reading::slip },
        { "", Reading::slip },
        { "abc", Reading::slip },
        { " -30 ", Reading::minus30 },
        { "-30", Reading::minus30 },
        { "-30 dB", Reading::minus30Db },
        { juce::String::fromUTF8 ("-\xe2\x88\x9e"), Reading::bottom },
        { "-inf", Reading::bottom },
    };

    auto& g = openOnTheDesktop();

    for (const auto& kind : fieldKinds)
    {
        for (const auto& t : texts)
        {
            SCOPED_TRACE (testing::Message() << kind.what << ", typed \"" << t.typed << "\"");
            params().setProperty (kind.property, kind.start, nullptr);
            auto& field = kind.field (g);
            const auto shown = field.getText();

            click (field, 1);
            auto* typing = field.getCurrentTextEditor();
            ASSERT_NE (typing, nullptr) << "a click opens the field";
            ASSERT_TRUE (runMessagesUntil ([typing]
                { return typing->hasKeyboardFocus (false); }));
            EXPECT_EQ (typing->getHighlightedRegion(), juce::Range<int> (0, shown.length())) << "with its whole text selected";

            typeAndReturn (field, t.typed);

            const auto isDb = kind.range.getUnit (0.0f) == "dB";
            const auto expected = t.reading == Reading::bottom              ? lowerEnd (kind.range)
                                  : t.reading == Reading::minus30           ? limited (kind.range, -30.0f)
                                  : t.reading == Reading::minus30Db && isDb ? limited (kind.range, -30.0f)
                                                                            : static_cast<float> (kind.start);
            EXPECT_NEAR (plain (kind.property), expected, 1.0e-4);
            EXPECT_EQ (field.getText(), kind.range.valueToText (static_cast<float> (plain (kind.property)))) << "the field shows the value";
        }
    }
}

TEST_F (TypedValues, ADoubleClickSelectsTheWholeTextAndTypingReplacesIt)
{
    // The value a field starts from and the one typed over it.
    const struct
    {
        double start;
        const char* typed;
        double expected;
    } values[] = {
        { -7.0, "-8.5", -8.5 }, // level S
        { 3.0, "-12", -12.0 }, // level non-S
        { -70.0, "-86", -86.0 }, // quiet | loud
        { 45.0, "55", 55.0 }, // tone | noise
        { -10.0, "-12", -12.0 }, // S-Max
        { -70.0, "-66", -66.0 }, // S-Min
        { 15.0, "4", 4.0 }, // window knob
    };
    static_assert (std::size (values) == std::size (fieldKinds));

    auto& g = openOnTheDesktop();

    for (size_t i = 0; i < std::size (fieldKinds); ++i)
    {
        const auto& kind = fieldKinds[i];
        SCOPED_TRACE (kind.what);
        params().setProperty (kind.property, values[i].start, nullptr);
        auto& field = kind.field (g);
        const auto shown = field.getText();

        // The first click opens the field; the second lands in its text editor.
        click (field, 1);
        auto* typing = field.getCurrentTextEditor();
        ASSERT_NE (typing, nullptr);
        ASSERT_EQ (field.getComponentAt (field.getLocalBounds().getCentre()), typing) << "the second click goes to the text editor";
        click (field, 2);
        ASSERT_EQ (field.getCurrentTextEditor(), typing);
        EXPECT_EQ (typing->getHighlightedRegion(), juce::Range<int> (0, shown.length())) << "\"" << shown << "\" is selected whole";
        EXPECT_EQ (typing->getCaretPosition(), shown.length()) << "the caret after the text hides none of it";

        writePicture (paintComponent (*shell), "typed-values-open-field-" + juce::String (i), 2);

        typeAndReturn (field, values[i].typed);
        EXPECT_NEAR (plain (kind.property), values[i].expected, 1.0e-4);
        EXPECT_EQ (field.getText(), kind.range.valueToText (static_cast<float> (values[i].expected)));

        // A click of its own (not the rest of the one that opened the field)
        // places the caret as usual.
        click (field, 1);
        typing = field.getCurrentTextEditor();
        ASSERT_NE (typing, nullptr);
        click (field, 1);
        EXPECT_TRUE (typing->getHighlightedRegion().isEmpty()) << "a fresh click in the open field sets the caret";
        shell->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
        EXPECT_TRUE (runMessagesUntil ([&field]
            { return field.getCurrentTextEditor() == nullptr; }))
            << "Escape closes the field";
    }
}
} // namespace
} // namespace kestra_test
