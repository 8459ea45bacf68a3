/*
 * Draws and drives a rotary knob over qoKnob2. getGeometry derives every drawing measure from the
 * component's size, and paint uses it for layers drawn in this order: the cached groove image, the
 * value arc from zeroPosition to the handle, the unit text and the handle dot. Double-clicks
 * become a synthesized Alt-click reset, and arrow keys step in plain units through the bound
 * range.
 */
#include "product/editor/KestraKnob.h"

#include "framework/gui/ColourIds.h"
#include "framework/state/ParameterRange.h"

#include <algorithm>
#include <cmath>

namespace zelk
{
namespace
{
constexpr float sweepHalf = 2.0943952f; // 120 degrees, radians
constexpr float sweep = 4.1887903f; // 240 degrees
constexpr float arcThickness = 4.0f;
constexpr float textHeight = 15.0f;
constexpr int labelWidth = 40, labelHeight = 20;
constexpr float unitMinimumSize = 30.0f; // the unit shows above this knob size
constexpr float unitLargeSize = 42.0f;
const juce::Colour grooveFill = juce::Colours::black.withAlpha (static_cast<juce::uint8> (26));
const juce::Colour engraving = juce::Colours::black.withAlpha (static_cast<juce::uint8> (128));

// Maps a 0..1 position onto a sweep centred on straight up: 0 gives -120 degrees, 0.5 gives 0 and
// 1 gives +120.
float angleOf (float position) noexcept
{
    return position * sweep - sweepHalf;
}

// Strokes the arc into a fillable outline, so it can be filled and shadowed like any shape.
juce::Path strokedArc (float cx, float cy, float radius, float from, float to)
{
    juce::Path arc;
    arc.addCentredArc (cx, cy, radius, radius, 0.0f, from, to, true);
    juce::Path shape;
    juce::PathStrokeType (arcThickness, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded).createStrokedPath (shape, arc);
    return shape;
}
} // namespace

KestraKnob::KestraKnob (const juce::String& knobName)
    : qoKnob2 (knobName)
{
    setTitle (knobName);
    setWantsKeyboardFocus (true);
    valueLabel.setEditable (true, true, false);
    valueLabel.setWantsKeyboardFocus (true);
    valueLabel.setInterceptsMouseClicks (true, true);
}

KestraKnob::~KestraKnob() = default;

KestraKnob::Geometry KestraKnob::getGeometry() const noexcept
{
    // For a 50x54 knob: size 50, d 44, radius (44-7)/2 = 18.5, centre (25, 22), left 3.
    const auto size = static_cast<float> (std::min (getWidth(), getHeight()));
    const auto d = size - 6.0f;
    const auto cx = static_cast<float> (getWidth()) / 2.0f;
    return { size, d, (d - 7.0f) / 2.0f, { cx, d / 2.0f }, cx - d / 2.0f };
}

void KestraKnob::mouseDown (const juce::MouseEvent& e)
{
    // Single clicks reach the base handler unchanged.
    if (e.getNumberOfClicks() < 2)
    {
        qoKnobVT::mouseDown (e);
        return;
    }

    // From the second click on: the reset, as Alt-click does it (the
    // default limited to the range, written with the undo manager).
    if (hasDefault && getRange() != nullptr)
    {
        const auto reset = juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier);
        // The copy carries click count 1, so the base handler treats it as a plain Alt-click.
        qoKnobVT::mouseDown (juce::MouseEvent (e.source, e.position, reset, e.pressure, e.orientation, e.rotation, e.tiltX, e.tiltY, e.eventComponent, e.originalComponent, e.eventTime, e.mouseDownPosition, e.mouseDownTime, 1, false));
    }
}

// Left empty so the base class's double-click handling never runs.
void KestraKnob::mouseDoubleClick (const juce::MouseEvent&)
{
    // The second click of a double-click resets in mouseDown; no popup.
}

bool KestraKnob::keyPressed (const juce::KeyPress& key)
{
    const auto* bound = getRange();
    if (bound == nullptr)
        return false;

    const auto code = key.getKeyCode();
    float direction = 0.0f;
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
        direction = 1.0f;
    else if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
        direction = -1.0f;
    else
        return false;

    const auto step = key.getModifiers().isCtrlDown() ? 0.1f : 1.0f;
    // The step is taken in plain units, not normalised ones: a plain value of 10 goes to 11 with
    // Up, or to 10.1 with Ctrl+Up.
    const auto plain = bound->fromNormalised (static_cast<float> (getValue()));
    setValue (bound->toNormalised (plain + direction * step), juce::sendNotificationSync);
    return true;
}

void KestraKnob::resized()
{
    qoKnob2::resized(); // the value label shows only above 30 px

    // A 54 px tall knob puts the label at y 34, along the bottom edge. A 10 px one gives (10-20)/2
    // = -5, which centres the taller label on the knob.
    const auto y = getHeight() >= labelHeight ? getHeight() - labelHeight : (getHeight() - labelHeight) / 2;
    valueLabel.setBounds ((getWidth() - labelWidth) / 2, y, labelWidth, labelHeight);
}

void KestraKnob::paint (juce::Graphics& g)
{
    const auto geo = getGeometry();
    if (geo.radius <= 0.0f)
        return;

    const bool enabled = isEnabled();
    auto textColour = findSchemeColour (this, zelk::ColourIds::labeltext).withAlpha (static_cast<juce::uint8> (enabled ? 255 : 128));
    // The label is recoloured and repainted only when its colour or font has changed, so repeated
    // paints do not queue more repaints.
    if (valueLabel.findColour (juce::Label::textColourId) != textColour)
    {
        valueLabel.setColour (juce::Label::textColourId, textColour);
        valueLabel.repaint();
    }
    if (valueLabel.getFont().getHeight() != textHeight)
    {
        valueLabel.setFont (valueLabel.getFont().withHeight (textHeight));
        valueLabel.repaint();
    }

    const auto v = getValuePosition();
    const auto handleAngle = angleOf (v);
    // Sine for x and minus cosine for y make angle 0 point straight up, matching angleOf.
    const auto handle = juce::Point<float> (geo.centre.x + geo.radius * std::sin (handleAngle), geo.centre.y - geo.radius * std::cos (handleAngle));

    // The groove's centre x, left + d/2, equals cx, so the cached image lines up with the live
    // arc.
    paintCached (knobCache, *this, g, [this, geo] (juce::Graphics& ig)
        {
        ig.fillAll (fillColour);
        const auto groove = strokedArc (geo.left + geo.diameter / 2.0f, geo.diameter / 2.0f, geo.radius, -sweepHalf, sweepHalf);
        ig.setColour (grooveFill);
        ig.fillPath (groove);
        drawInnerShadow (ig, groove, engraving); },
        0,
        {});

    const auto highlight = findSchemeColour (this, zelk::ColourIds::highlight);
    const auto valueArc = strokedArc (geo.centre.x, geo.centre.y, geo.radius, angleOf (zeroPosition), handleAngle);
    juce::DropShadow (highlight, 1, {}).drawForPath (g, valueArc);
    g.setColour (highlight);
    g.fillPath (valueArc);

    if (geo.size > unitMinimumSize)
    {
        const auto left = static_cast<int> (std::floor (geo.left));
        const auto right = static_cast<int> (std::ceil (geo.left + geo.diameter));
        // With size 50 and diameter 44 the text box ends at 42, since sizes above 42 lift it 2 px
        // instead of 1.
        const auto bottom = static_cast<int> (std::ceil (geo.diameter)) - (geo.size > unitLargeSize ? 2 : 1);
        g.setColour (textColour);
        g.setFont (juce::Font (textHeight));
        g.drawText (unit, juce::Rectangle<int> (left, 0, right - left, bottom), juce::Justification::centred, false);
    }

    if (enabled)
    {
        // The handle grows from 6 to 7 px while hovered and is hidden when the knob is disabled.
        const auto diameter = hover ? 7.0f : 6.0f;
        g.setColour (findSchemeColour (this, zelk::ColourIds::handle));
        g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (handle));
    }
}
} // namespace zelk
