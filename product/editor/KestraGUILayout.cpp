// The editor's layout on its canvas (550 wide, 260 high, 340 with the expert
// view; the scaling shell scales it as a whole, so every number here is in
// canvas pixels), its painting, and the expert icon.

#include "product/editor/KestraGUI.h"

#include "framework/gui/ColourIds.h"
#include "framework/gui/DragLabelVT.h"
#include "framework/state/StateIds.h"
#include "product/editor/ExpertDrawer.h"
#include "product/editor/KestraKnob.h"
#include "product/editor/KestraSlider.h"
#include "product/editor/KestraSoloButton.h"
#include "product/editor/PathButton.h"
#include "product/processor/ProductRanges.h"
#include "product/processor/ProductStateIds.h"

#include "product/editor/KestraWaveformDisplay.h"

#include <cmath>

namespace
{
using Box = juce::Rectangle<int>;

// Top: the title (with the about button over it) at the left, the strip of
// the menu and size buttons at the right.
const Box titleBox { 0, 6, 80, 26 };
const Box aboutButtonBox { 0, 0, 80, 32 };
constexpr int topStripWidth = 120;
constexpr int topStripHeight = 26;
constexpr int topStripMargin = 4; // inside either end of the strip
constexpr int topButtonSize = 18;
constexpr int topButtonY = 4;

// Left column: the bright/dark slider between its end texts.
const Box brightTextBox { 20, 41, 40, 16 };
const Box brightDarkSliderBox { 0, 55, 80, 178 };
const Box darkTextBox { 20, 227, 40, 16 };

// Right: the two level rows, x measured from the right edge.
constexpr int levelSFromRight = 52;
constexpr int levelNonSFromRight = 100;
constexpr int levelSliderY = 30;
constexpr int levelSliderWidth = 32;
constexpr int levelSliderHeight = 179;
constexpr int levelFieldY = 205;
constexpr int levelFieldHeight = 16;
constexpr int soloInset = 6; // from the slider's left edge
constexpr int soloY = 225;
constexpr int soloSize = 20;

// Centre: the display, with the expert and S-Range buttons in its bottom corners.
constexpr int displayX = 80;
constexpr int displaySideSpace = 200; // the two columns beside it
constexpr int displayHeight = 260;
constexpr int cornerButtonHeight = 20;
constexpr int cornerButtonMinGap = 26; // the corner strip leaves this much of the display above it
constexpr int cornerButtonInset = 3;
constexpr int cornerButtonWidth = 18;

// Bottom: the expert drawer and its rows.
constexpr int drawerTop = 260;
const Box quietTextBox { 56, 268, 40, 16 };
const Box loudTextBox { 254, 268, 40, 16 };
const Box quietLoudSliderBox { 50, 276, 250, 30 };
const Box toneTextBox { 56, 302, 40, 16 };
const Box noiseTextBox { 254, 302, 40, 16 };
const Box toneNoiseSliderBox { 50, 310, 250, 30 };
constexpr int rowFieldX = 300;
constexpr int rowFieldWidth = 40;
constexpr int rowFieldHeight = 17;
constexpr int rowFieldAboveCentre = 9;
const Box windowCaptionBox { 358, 268, 50, 16 };
const Box windowKnobBox { 358, 284, 50, 54 };
constexpr int crossfadeFromRight = 85;
constexpr int knobCaptionY = 268;
constexpr int knobCaptionHeight = 16;
constexpr int knobY = 284;
constexpr int knobWidth = 50;
constexpr int knobHeight = 54;

// The dB scale between the level sliders.
constexpr float dbScaleFontHeight = 13.0f;
constexpr float dbScaleBoxWidth = 20.0f;
constexpr float dbScaleBoxHeight = 12.0f;

/** The value field beside a horizontal threshold slider: vertically centred on it. */
Box rowFieldBox (const Box& slider)
{
    return { rowFieldX, slider.getY() + slider.getHeight() / 2 - rowFieldAboveCentre, rowFieldWidth, rowFieldHeight };
}

} // namespace

void KestraGUI::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto expert = static_cast<bool> (globalParams.getProperty (ProductStateIds::expertsettings));

    productTitle->setBounds (titleBox);
    aboutButton->setBounds (aboutButtonBox);

    const Box strip { juce::jmax (0, w - topStripWidth), 0, juce::jmin (topStripWidth, w), topStripHeight };
    auto x = strip.getRight() - topStripMargin;

    for (auto i = sizeButtons.size(); i-- > 0;) // L, M, S from the right
    {
        x -= topButtonSize;
        sizeButtons[i]->setBounds (x, topButtonY, topButtonSize, topButtonSize);
    }

    presetMenuButton->setBounds (strip.getX() + topStripMargin, topButtonY, topButtonSize, topButtonSize);

    brightDarkTopLabel->setBounds (brightTextBox);
    brightDarkTopLabel->setVisible (true);
    brightDarkSlider->setBounds (brightDarkSliderBox);
    brightDarkBottomLabel->setBounds (darkTextBox);
    brightDarkBottomLabel->setVisible (true);

    const auto placeLevelRow = [&] (juce::Component& slider, juce::Component& field, juce::Component& solo, int fromRight)
    {
        slider.setBounds (w - fromRight, levelSliderY, levelSliderWidth, levelSliderHeight);
        field.setBounds (w - fromRight, levelFieldY, levelSliderWidth, levelFieldHeight);
        solo.setBounds (w - fromRight + soloInset, soloY, soloSize, soloSize);
    };
    placeLevelRow (*levelSSlider, *levelSLabel, *soloSButton, levelSFromRight);
    placeLevelRow (*levelNonSSlider, *levelNonSLabel, *soloNonSButton, levelNonSFromRight);

    const Box display { displayX, 0, w - displaySideSpace, displayHeight };
    waveformDisplay->setBounds (display);
    const auto cornerHeight = juce::jmin (cornerButtonHeight, display.getHeight() - cornerButtonMinGap);
    const auto cornerY = display.getBottom() - cornerHeight;
    expertButton->setBounds (display.getX() + cornerButtonInset, cornerY, cornerButtonWidth, cornerHeight);
    sRangeButton->setBounds (display.getRight() - cornerButtonInset - cornerButtonWidth, cornerY, cornerButtonWidth, cornerHeight);

    expertDrawer->setBounds (0, drawerTop, w, juce::jmax (0, h - drawerTop));
    expertDrawer->setVisible (expert);

    const auto placeExpert = [expert] (juce::Component& c, const Box& bounds)
    {
        c.setBounds (bounds);
        c.setVisible (expert);
    };
    const auto left = juce::Justification::centredLeft;
    const auto right = juce::Justification::centredRight;

    placeExpert (*quietLoudLeftLabel, quietTextBox);
    quietLoudLeftLabel->setJustificationType (left);
    placeExpert (*quietLoudRightLabel, loudTextBox);
    quietLoudRightLabel->setJustificationType (right);
    placeExpert (*quietLoudSlider, quietLoudSliderBox);
    placeExpert (*quietLoudValueLabel, rowFieldBox (quietLoudSliderBox));
    quietLoudValueLabel->setJustificationType (left);

    placeExpert (*toneNoiseLeftLabel, toneTextBox);
    toneNoiseLeftLabel->setJustificationType (left);
    placeExpert (*toneNoiseRightLabel, noiseTextBox);
    toneNoiseRightLabel->setJustificationType (right);
    placeExpert (*toneNoiseSlider, toneNoiseSliderBox);
    placeExpert (*toneNoiseValueLabel, rowFieldBox (toneNoiseSliderBox));
    toneNoiseValueLabel->setJustificationType (left);

    placeExpert (*windowCaption, windowCaptionBox);
    placeExpert (*windowKnob, windowKnobBox);
    placeExpert (*crossfadeCaption, { w - crossfadeFromRight, knobCaptionY, knobWidth, knobCaptionHeight });
    placeExpert (*crossfadeKnob, { w - crossfadeFromRight, knobY, knobWidth, knobHeight });

    // Made and bound, never shown: the knobs show their own values.
    windowValueLabel->setVisible (false);
    crossfadeValueLabel->setVisible (false);
}

//==============================================================================
void KestraGUI::paint (juce::Graphics& g)
{
    g.fillAll (panelColour);

    g.setFont (juce::Font (dbScaleFontHeight));
    g.setColour (dbLabelColour);
    const auto boxes = getDbScaleBoxes();

    for (size_t i = 0; i < boxes.size(); ++i)
        g.drawText (dbScaleText (dbScaleValues[i]), boxes[i], juce::Justification::centred, true);
}

std::array<juce::Rectangle<float>, 7> KestraGUI::getDbScaleBoxes() const
{
    std::array<juce::Rectangle<float>, 7> boxes;
    const auto& range = ProductRanges::levelRange;
    const auto x = static_cast<float> (levelSSlider->getX() + levelNonSSlider->getX() + levelNonSSlider->getWidth()) / 2.0f - dbScaleBoxWidth / 2.0f;

    for (size_t i = 0; i < boxes.size(); ++i)
    {
        const auto y = static_cast<float> (levelSSlider->getY()) + levelSSlider->positionOf (range.toNormalised (dbScaleValues[i])) - dbScaleBoxHeight / 2.0f;
        boxes[i] = { x, y, dbScaleBoxWidth, dbScaleBoxHeight };
    }

    return boxes;
}

juce::String KestraGUI::dbScaleText (float value)
{
    // The scale's bottom is the level's minimum, which mutes: infinity.
    if (value <= ProductRanges::levelRange.min)
        return juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x9e"));

    return juce::String (juce::roundToInt (std::abs (value)));
}

//==============================================================================
juce::Path KestraGUI::makeExpertIconPath()
{
    // A wrench silhouette, non-zero winding; the button scales it to fit.
    juce::Path p;
    p.startNewSubPath (20.74f, 10.55f);
    p.cubicTo (24.46f, 6.58f, 30.2f, 5.9f, 34.0f, 7.6f);
    p.lineTo (27.6f, 14.0f);
    p.lineTo (28.6f, 19.2f);
    p.lineTo (34.0f, 20.4f);
    p.lineTo (40.4f, 14.0f);
    p.cubicTo (42.2f, 18.4f, 41.4f, 23.6f, 37.8f, 27.2f);
    p.cubicTo (34.5f, 30.4f, 29.8f, 31.4f, 25.7f, 30.1f);
    p.lineTo (21.7f, 34.1f);
    p.lineTo (16.0f, 39.8f);
    p.cubicTo (13.8f, 41.9f, 10.3f, 41.9f, 8.2f, 39.8f);
    p.cubicTo (6.1f, 37.6f, 6.1f, 34.1f, 8.2f, 32.0f);
    p.lineTo (18.0f, 22.2f);
    p.cubicTo (17.2f, 19.7f, 17.03f, 14.51f, 20.74f, 10.55f);
    p.closeSubPath();
    p.setUsingNonZeroWinding (true);
    return p;
}
