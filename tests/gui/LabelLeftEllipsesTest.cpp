// The left-ellipsis label: a text that fits is drawn as is, a longer one as
// ".." and the longest tail that fits, right-justified.

#include "DrawingPictures.h"

#include "framework/gui/Fonts.h"
#include "framework/gui/LabelLeftEllipses.h"

#include <gtest/gtest.h>

using zelk::LabelLeftEllipses;

namespace
{
TEST (LabelLeftEllipses, ShortensAtTheStartToTheLongestTailThatFits)
{
    const auto font = zelk::getFontLarge();
    const juce::String text ("Vocals/Female/Bright airy lead");
    const auto full = font.getStringWidthFloat (text);

    // Fits: unchanged.
    const auto fitting = LabelLeftEllipses::fitFromStart (text, font, full + 1.0f);
    EXPECT_EQ (fitting.text, text);
    EXPECT_FALSE (fitting.shortened);

    for (const auto width : { full * 0.8f, full * 0.5f, full * 0.3f })
    {
        const auto fitted = LabelLeftEllipses::fitFromStart (text, font, width);
        ASSERT_TRUE (fitted.shortened) << width;
        ASSERT_TRUE (fitted.text.startsWith ("..")) << fitted.text;
        const auto tail = fitted.text.substring (2);
        EXPECT_TRUE (text.endsWith (tail)) << fitted.text;
        EXPECT_LE (font.getStringWidthFloat ("..") + font.getStringWidthFloat (tail) + 0.5f, width);

        // One more character would not fit.
        const auto longer = text.substring (text.length() - tail.length() - 1);
        EXPECT_GT (font.getStringWidthFloat ("..") + font.getStringWidthFloat (longer) + 0.5f, width) << fitted.text;
    }

    // Nothing fits: the whole text, as the label would draw it.
    const auto none = LabelLeftEllipses::fitFromStart (text, font, 2.0f);
    EXPECT_EQ (none.text, text);
    EXPECT_FALSE (none.shortened);
}

TEST (LabelLeftEllipses, PaintsTheTailRightJustified)
{
    LabelLeftEllipses label;
    label.setFont (zelk::getFontLarge());
    label.setColour (juce::Label::textColourId, juce::Colours::black);
    label.setJustificationType (juce::Justification::centredLeft);
    label.setText ("Vocals/Female/Bright airy lead", juce::dontSendNotification);
    label.setSize (110, 20);

    constexpr float scale = 3.0f;
    const auto image = kestra_test::paintPicture (330, 60, scale, [&] (juce::Graphics& g)
        { label.paintEntireComponent (g, false); });
    kestra_test::keepPicture (image, "label-left-ellipses");

    // The text reaches the right edge (right-justified), the start is "..".
    auto inkInColumns = [&] (int x0, int x1)
    {
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = x0; x < x1; ++x)
                n += image.getPixelAt (x, y).getBrightness() < 0.5f ? 1 : 0;
        return n;
    };
    EXPECT_GT (inkInColumns (300, 330), 0);

    label.setText ("Init", juce::dontSendNotification);
    const auto shortText = kestra_test::paintPicture (330, 60, scale, [&] (juce::Graphics& g)
        { label.paintEntireComponent (g, false); });
    kestra_test::keepPicture (shortText, "label-left-ellipses-fits");
    int right = 0;
    for (int y = 0; y < shortText.getHeight(); ++y)
        for (int x = 200; x < 330; ++x)
            right += shortText.getPixelAt (x, y).getBrightness() < 0.5f ? 1 : 0;
    EXPECT_EQ (right, 0); // a fitting text keeps its left justification
}
} // namespace
