// Every value text of the editor shows in full at each GUI size. For each
// text a field's range can give, the width the look-and-feel's font gives the
// text fits the field's text area, and the glyphs the look-and-feel lays out
// for the label (its font, border, justification and minimum scale) are the
// whole text inside that area: no ellipsis, nothing squeezed. The boxes
// themselves are the layout test's. Pictures of the editor at each size are
// kept when KESTRA_TEST_PICTURES names a folder.

#include "tests/editor/KestraGUIFixture.h"

#include "framework/gui/LookNFeel.h"
#include "product/editor/GlobalSettingsPane.h"
#include "product/editor/KestraKnob.h"
#include "product/editor/KestraWaveformDisplay.h"
#include "product/processor/ProductRanges.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace kestra_test
{
namespace
{
namespace ids = ProductStateIds;

/** The three sizes of the size buttons, "guiscale" in percent. */
constexpr double guiSizes[] = { 85.0, 120.0, 150.0 };

/** One plain value for each text the range gives. The ranges are continuous:
    their texts are gathered on a grid of a thousandth of a unit, which meets
    every whole and tenth value exactly (the text of an exact -1 is "-1", of
    -0.96 "-1.0"), and at 100001 slider positions, which meet the values next
    to zero ("-0"). */
std::map<juce::String, float> textsOf (const zelk::ParameterRange& range)
{
    std::map<juce::String, float> texts;
    const auto lo = std::min (range.min, range.max);
    const auto hi = std::max (range.min, range.max);

    for (auto i = static_cast<int> (std::ceil (lo * 1000.0)); i <= static_cast<int> (std::floor (hi * 1000.0)); ++i)
    {
        const auto v = static_cast<float> (i / 1000.0);
        texts.emplace (range.valueToText (v), v);
    }

    constexpr int positions = 100000;
    for (int i = 0; i <= positions; ++i)
    {
        const auto v = range.fromNormalised (static_cast<float> (i) / static_cast<float> (positions));
        texts.emplace (range.valueToText (v), v);
    }

    return texts;
}

juce::String withoutWhiteSpace (const juce::String& text)
{
    return text.removeCharacters (" \t\r\n");
}

/** Success when the label draws its whole text as the look-and-feel paints it. */
::testing::AssertionResult drawsWholeText (juce::Label& label)
{
    auto* lookNFeel = dynamic_cast<zelk::LookNFeel*> (&label.getLookAndFeel());
    if (lookNFeel == nullptr)
        return ::testing::AssertionFailure() << "not drawn by the editor's look-and-feel";

    const auto text = zelk::withLigatures (label.getText());
    if (text.trim().isEmpty())
        return ::testing::AssertionFailure() << "no text";

    const auto area = lookNFeel->getLabelBorderSize (label).subtractedFrom (label.getLocalBounds()).toFloat();
    const auto font = lookNFeel->getLabelFont (label);

    for (const auto& line : juce::StringArray::fromLines (text))
        if (const auto width = font.getStringWidthFloat (line.trim()); ! (width < area.getWidth()))
            return ::testing::AssertionFailure() << "'" << line << "' is " << width << " px wide in a text area of " << area.getWidth();

    constexpr float tolerance = 0.01f; // px
    const auto glyphs = lookNFeel->layoutLabelText (label);
    juce::String drawn;

    for (const auto& glyph : glyphs)
    {
        if (glyph.getLeft() < area.getX() - tolerance || glyph.getRight() > area.getRight() + tolerance)
            return ::testing::AssertionFailure() << "a glyph of '" << text << "' lies outside the text area";

        if (! glyph.isWhitespace())
            drawn << juce::String::charToString (glyph.getCharacter());
    }

    if (drawn != withoutWhiteSpace (text))
        return ::testing::AssertionFailure() << "'" << text << "' is drawn as '" << drawn << "'";

    return ::testing::AssertionSuccess();
}

class ValueTexts : public KestraGUIFixture
{
protected:
    /** Opens the editor at a GUI size, with the expert view and S-Range on,
        painted once as the window shows it (a knob sets its value's font
        while it paints). */
    KestraGUI& openAt (double size)
    {
        close();
        globals().setProperty (zelk::StateIds::guiscale, size, nullptr);
        globals().setProperty (ids::expertsettings, true, nullptr);
        params().setProperty (ids::srangeenabled, true, nullptr);
        auto& editor = open();
        paintComponent (*shell);
        return editor;
    }

    /** Writes each value of the range into the property and collects the texts
        that one of the fields does not draw whole. */
    std::vector<juce::String> cutTexts (const zelk::ParameterRange& range, const juce::Identifier& property, std::vector<juce::Label*> fields)
    {
        std::vector<juce::String> cut;

        for (const auto& [text, value] : textsOf (range))
        {
            params().setProperty (property, static_cast<double> (value), nullptr);

            for (auto* field : fields)
                if (const auto whole = drawsWholeText (*field); ! whole)
                    cut.push_back (field->getName() + " at " + juce::String (value) + ": " + whole.message());
        }

        return cut;
    }

    static juce::String joined (const std::vector<juce::String>& texts)
    {
        juce::StringArray lines;
        for (const auto& t : texts)
            lines.add (t);
        return lines.joinIntoString ("\n");
    }
};

TEST_F (ValueTexts, LevelFieldsShowEveryTextOfTheLevelRange)
{
    const auto& range = ProductRanges::levelRange;
    const auto texts = textsOf (range);

    // The whole range: the named minimum, whole dB down to -59, tenths
    // between -10 and 10, and the texts of values that round up ("-10.0").
    for (const char* text : { "-59", "-11", "-10.0", "-9.5", "-4.5", "-1.5", "-0.5", "-0", "0", "3.5", "12" })
        EXPECT_EQ (texts.count (text), 1u) << text;
    EXPECT_EQ (texts.count (juce::String::fromUTF8 ("-\xe2\x88\x9e")), 1u);

    for (const auto size : guiSizes)
    {
        auto& editor = openAt (size);
        std::vector<juce::String> cut;

        for (const auto& [text, value] : texts)
        {
            params().setProperty (ids::level_s, static_cast<double> (value), nullptr);
            params().setProperty (ids::level_nons, static_cast<double> (value), nullptr);

            for (auto* field : { editor.levelSLabel.get(), editor.levelNonSLabel.get() })
            {
                ASSERT_EQ (field->getText(), text) << field->getName();
                if (const auto whole = drawsWholeText (*field); ! whole)
                    cut.push_back (field->getName() + ": " + whole.message());
            }
        }

        EXPECT_TRUE (cut.empty()) << size << " %:\n" << joined (cut);

        params().setProperty (ids::level_nons, static_cast<double> (texts.at ("-10.0")), nullptr);
        params().setProperty (ids::level_s, -4.5, nullptr);
        writePicture (paintComponent (*shell), "value-texts-" + juce::String (juce::roundToInt (size)), 2);
    }
}

TEST_F (ValueTexts, ExpertFieldsKnobValuesAndSLineLabelsShowEveryText)
{
    for (const auto size : guiSizes)
    {
        auto& editor = openAt (size);
        auto& display = *editor.waveformDisplay;

        const struct
        {
            const zelk::ParameterRange& range;
            const juce::Identifier& property;
            std::vector<juce::Label*> fields;
        } rows[] = {
            { ProductRanges::quietLoudRange, ids::level_threshold, { editor.quietLoudValueLabel.get() } },
            { ProductRanges::toneNoiseRange, ids::pitch_threshold, { editor.toneNoiseValueLabel.get() } },
            { ProductRanges::windowRange, ids::window_ms, { &editor.windowKnob->valueLabel } },
            { ProductRanges::crossfadeRange, ids::xfade_duration, { &editor.crossfadeKnob->valueLabel } },
            { ProductRanges::sMaxRange, ids::smax, { &display.getSMaxLabel (false), &display.getSMaxLabel (true) } },
            { ProductRanges::sMinRange, ids::smin, { &display.getSMinLabel (false), &display.getSMinLabel (true) } },
        };

        for (const auto& row : rows)
        {
            const auto cut = cutTexts (row.range, row.property, row.fields);
            EXPECT_TRUE (cut.empty()) << size << " %, " << row.property.toString() << ":\n" << joined (cut);
        }
    }
}

TEST_F (ValueTexts, AboutPaneShowsItsTextsAndButtonTexts)
{
    for (const auto size : guiSizes)
    {
        auto& editor = openAt (size);
        editor.showGlobalSettings();
        auto& pane = *editor.aboutPane;

        for (auto* label : { pane.titleLabel.get(), pane.noticeLabel.get(), pane.conceptLabel.get(), pane.dspLabel.get(), pane.buildInfoLabel.get() })
            EXPECT_TRUE (drawsWholeText (*label)) << size << " %";

        // A button fits its text when it is as wide as the look-and-feel
        // makes a button for that text (the text and a margin on each side).
        for (auto* button : { pane.updateButton.get(), pane.makerSiteButton.get(), pane.firmSiteButton.get() })
            EXPECT_LE (button->getLookAndFeel().getTextButtonWidthToFitText (*button, button->getHeight()), button->getWidth())
                << size << " %: " << button->getButtonText();

        writePicture (paintComponent (*shell), "value-texts-about-" + juce::String (juce::roundToInt (size)), 2);
    }
}
} // namespace
} // namespace kestra_test
