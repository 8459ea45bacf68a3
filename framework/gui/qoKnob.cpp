/*
 * Draws a rotary knob and turns mouse input into changes of its 0..1 slider value. Painting goes
 * back to front: rail, ticks, value arc, unit and name text, then the handle, all placed around a
 * centre whose height depends on whether a name is shown. Mouse handling bypasses juce::Slider's
 * own drag: mouseDown records the start, and mouseDrag hands that start to DragLabel. The wheel
 * and Shift snapping go through the same RangeMarks that supply the ticks. A double click opens
 * one popup value editor inside the enclosing plug-in editor, and the knob holds it through a
 * SafePointer so it can dismiss it when the knob is destroyed.
 */
#include "framework/gui/qoKnob.h"

#include "framework/gui/DragLabel.h"
#include "framework/gui/Fonts.h"
#include "framework/gui/LookNFeel.h"
#include "framework/gui/PluginComponent.h"
#include "framework/gui/PopupValueEditor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace zelk
{
namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
constexpr int valueLabelWidth = 38;
constexpr int valueLabelHeight = 14;

// First look, pixels.
constexpr float nameTop = 9.0f; // knob centre drops by this when a name is drawn
// Offsets down from the top edge, so with a name shown the centre sits at y = 9 + 20 = 29.
constexpr float centreBelowTop = 20.0f;
constexpr float knobRadius = 13.5f;
// Ticks start 1 px inside the 13.5 px track radius, so they cross the track and reach outward past
// it.
constexpr float tickInner = 12.5f;
constexpr float majorTickOuter = 17.1f;
constexpr float minorTickOuter = 16.5f;
constexpr float unitAreaHeight = 38.0f;
constexpr float nameAreaHeight = 12.0f;

// Shared by both looks.
constexpr float trackThickness = 2.0f;
constexpr float majorTickThickness = 1.25f;
constexpr float minorTickThickness = 0.75f;
constexpr float glowThickness = 4.0f;
constexpr float arcThickness = 2.2f;
constexpr float handleDiameter = 6.0f;
constexpr float hoveredHandleDiameter = 7.0f;
} // namespace

qoKnob::qoKnob (const juce::String& knobName)
    : juce::Slider (knobName), name (knobName)
{
    // This is only a starting size; the parent is expected to set the real bounds.
    setSize (600, 400);
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    // No built-in text box, because valueLabel shows the value instead.
    setTextBoxStyle (juce::Slider::NoTextBox, true, 80, 20);
    setRange (0.0, 1.0, 0.0);

    valueLabel.setFont (getFontMedium());
    valueLabel.setBorderSize ({ 0, 0, 0, 0 });
    valueLabel.setJustificationType (juce::Justification::centred);
    // The label ignores the mouse, so clicks and double clicks over it reach the knob's own
    // handlers.
    valueLabel.setInterceptsMouseClicks (false, false);
    valueLabel.addListener (this);
    addAndMakeVisible (valueLabel);
}

qoKnob::~qoKnob()
{
    // The popup is closed before the label listener goes, while this knob is still whole.
    dismissPopup();
    valueLabel.removeListener (this);
}

float qoKnob::angleForPosition (float position) noexcept
{
    // Position 0.5 gives 2π/3 - 2π/3 = 0, straight up; 0 and 1 give -120 and +120 degrees.
    return position * 4.0f * pi / 3.0f - 2.0f * pi / 3.0f;
}

float qoKnob::getValuePosition() const
{
    const auto start = getMinimum();
    const auto end = getMaximum();

    // An empty range would divide by zero, so its position is pinned to 0.
    if (end == start)
        return 0.0f;

    return static_cast<float> ((getValue() - start) / (end - start));
}

void qoKnob::resized()
{
    juce::Slider::resized();
    const auto h = getHeight();
    // Puts the label along the bottom edge. When the knob is shorter than the label it is centred
    // instead: for h = 10, y = (10 - 14) / 2 = -2.
    const auto y = h < valueLabelHeight ? (h - valueLabelHeight) / 2 : h - valueLabelHeight;
    valueLabel.setBounds ((getWidth() - valueLabelWidth) / 2, y, valueLabelWidth, valueLabelHeight);
}

juce::Colour qoKnob::prepareTextColour()
{
    // Alpha 128 when disabled halves the opacity; the same colour is returned for the unit and
    // name text.
    const auto colour = findSchemeColour (this, "textmain", {}).withAlpha (static_cast<juce::uint8> (isEnabled() ? 255 : 128));
    valueLabel.setColour (juce::Label::textColourId, colour);
    return colour;
}

bool qoKnob::wantsSelectionGlow()
{
    if (auto* ownLookAndFeel = dynamic_cast<LookNFeel*> (&getLookAndFeel()))
        return ownLookAndFeel->selectionGlow;

    return false;
}

void qoKnob::paint (juce::Graphics& g)
{
    const auto textColour = prepareTextColour();
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const auto top = name.isNotEmpty() ? nameTop : 0.0f;
    const auto cx = w / 2.0f;
    const auto cy = top + centreBelowTop;
    const auto start = angleForPosition (0.0f);
    const auto end = angleForPosition (1.0f);

    const auto rail = findSchemeColour (this, "backgroundbottom", {});
    g.setColour (rail);
    // The colour stays at the rail colour, so the ticks below are drawn in it too.
    strokeArc (g, cx, cy, knobRadius, start, end, juce::PathStrokeType (trackThickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    for (const auto& mark : marks)
    {
        // Fine marks draw no tick. A small tolerance keeps marks that rounding has put just
        // outside 0..1, such as 1.00005.
        if (mark.kind == RangeMark::fine || ! std::isfinite (mark.value) || mark.value < -0.0001f || mark.value > 1.0001f)
            continue;

        const auto angle = angleForPosition (mark.value);
        const bool major = mark.kind == RangeMark::major;
        g.drawLine ({ pointAt (cx, cy, tickInner, angle), pointAt (cx, cy, major ? majorTickOuter : minorTickOuter, angle) },
            major ? majorTickThickness : minorTickThickness);
    }

    paintValueArc (g, cx, cy, knobRadius);

    g.setColour (textColour);
    g.setFont (getFontMedium());
    // The 38 px unit box starts at top, so its middle (top + 19) lies about 1 px above the knob
    // centre.
    g.drawText (unit, juce::Rectangle<float> (0.0f, top, w, unitAreaHeight), juce::Justification::centred, false);

    if (name.isNotEmpty())
        g.drawText (name, juce::Rectangle<float> (0.0f, 0.0f, w, juce::jmin (h, nameAreaHeight)), juce::Justification::centred, false);

    // The handle is drawn last so it sits over the arcs and the text.
    paintHandle (g, cx, cy, knobRadius);
}

void qoKnob::strokeArc (juce::Graphics& g, float cx, float cy, float radius, float from, float to, const juce::PathStrokeType& stroke)
{
    juce::Path arc;
    arc.addCentredArc (cx, cy, radius, radius, 0.0f, from, to, true);
    g.strokePath (arc, stroke);
}

juce::Point<float> qoKnob::pointAt (float cx, float cy, float radius, float angle) noexcept
{
    // Angle 0 points up, and positive angles turn clockwise because y grows downward: π/2 gives
    // (cx + r, cy).
    return { cx + radius * std::sin (angle), cy - radius * std::cos (angle) };
}

void qoKnob::paintValueArc (juce::Graphics& g, float cx, float cy, float radius)
{
    const auto enabled = isEnabled();
    const auto valueAngle = angleForPosition (getValuePosition());
    const auto zeroAngle = angleForPosition (zeroPosition);
    // Ordering the ends lets the arc run from the zero point in either direction. With
    // zeroPosition 0.5 and value 0.25 it runs from -60 to 0 degrees.
    const auto from = juce::jmin (zeroAngle, valueAngle);
    const auto to = juce::jmax (zeroAngle, valueAngle);

    if (enabled && wantsSelectionGlow())
    {
        g.setColour (findSchemeColour (this, "selectionglow", {}));
        // The wider glow goes first, so the main arc is drawn over its middle.
        strokeArc (g, cx, cy, radius, from, to, juce::PathStrokeType (glowThickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    g.setColour (findSchemeColour (this, enabled ? "selectionmain" : "selectiondisabled", {}));
    strokeArc (g, cx, cy, radius, from, to, juce::PathStrokeType (arcThickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void qoKnob::paintHandle (juce::Graphics& g, float cx, float cy, float radius)
{
    if (! isEnabled())
        return;

    const auto diameter = hover ? hoveredHandleDiameter : handleDiameter;
    g.setColour (findSchemeColour (this, "handle", {}));
    g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (pointAt (cx, cy, radius, angleForPosition (getValuePosition()))));
}

void qoKnob::setHover (bool shouldHover)
{
    // Repaints only on a real change, since mouseMove calls this on every move.
    if (hover == shouldHover)
        return;

    hover = shouldHover;
    repaint();
}

void qoKnob::mouseEnter (const juce::MouseEvent&)
{
    setHover (true);
}

void qoKnob::mouseMove (const juce::MouseEvent&)
{
    setHover (true);
}

void qoKnob::mouseExit (const juce::MouseEvent&)
{
    setHover (false);
}

void qoKnob::mouseDown (const juce::MouseEvent& e)
{
    // juce::Slider::mouseDown is not called, so the slider's own drag never starts; mouseDrag
    // works from these start values.
    dragPosition = e.getPosition();
    dragging = true;
    dragValue = getValue();
}

void qoKnob::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
}

void qoKnob::mouseDrag (const juce::MouseEvent& e)
{
    // A drag only counts after a press on this knob has set dragging.
    if (! isEnabled() || ! dragging)
        return;

    setHover (true);
    DragLabel::followDrag (*this, e, dragPosition, dragValue);
}

void qoKnob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! isEnabled())
        return;

    if (const auto target = DragLabel::wheelTargetOnce (*this, marks, e, wheel, lastWheelTime, hasWheelTime))
        setValue (*target, juce::sendNotificationSync);
}

double qoKnob::snapValue (double attemptedValue, juce::Slider::DragMode)
{
    return DragLabel::snapToMarks (marks, attemptedValue);
}

bool qoKnob::canOpenPopup() const
{
    return isEnabled() && findParentComponentOfClass<juce::AudioProcessorEditor>() != nullptr;
}

void qoKnob::openPopup (const juce::String& caption, const juce::String& text, juce::Rectangle<int> targetArea, juce::Label::Listener* listener)
{
    // Without an enclosing plug-in editor there is nowhere to place the popup.
    auto* host = findParentComponentOfClass<juce::AudioProcessorEditor>();

    if (host == nullptr)
        return;

    // Any earlier popup is closed first, so a knob has at most one open.
    dismissPopup();
    // targetArea is converted from this knob's coordinates into the host's.
    openPopupEditor = openPopupValueEditor (caption, text, host->getLocalArea (this, targetArea), host, listener, &valueLabel);
}

void qoKnob::dismissPopup()
{
    if (auto* popup = openPopupEditor.getComponent())
        popup->dismiss();

    // Cleared even when the popup has already gone.
    openPopupEditor = nullptr;
}

PopupValueEditor* qoKnob::getOpenPopup() const noexcept
{
    return openPopupEditor.getComponent();
}

void qoKnob::mouseDoubleClick (const juce::MouseEvent&)
{
    if (canOpenPopup())
        openPopup (name + " " + unit, valueLabel.getText(), getLocalBounds(), nullptr);
}

// The base knob has no binding to write to; qoKnobVT overrides this.
void qoKnob::labelTextChanged (juce::Label*) {}

void qoKnob::borderlessPopupClosed (BorderlessPopup&) {}
} // namespace zelk
