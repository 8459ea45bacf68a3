/*
 * Implements the slider's behaviour: binding to a value-tree property through a ParameterRange,
 * mouse, wheel and key input, meter state, and the track geometry that painting relies on. The
 * juce::Slider value holds the normalised 0..1 position. onValueChange converts it to a plain
 * value and writes it into the tree, and the tree's watcher comes back through propertyChanged,
 * which refreshes the label text. resized sets trackStart and trackLength, which positionOf and
 * normalisedAt use to map between pixels and positions. setMeterValue feeds the meter, and
 * decayMeter, called once per display frame, lowers the peak, empties a silent meter and hides the
 * value bubble.
 */
#include "product/editor/KestraSlider.h"

#include "framework/gui/PopupValueEditor.h"

#include "framework/gui/ColourIds.h"
#include "framework/gui/Fonts.h"
#include "framework/gui/MessageThread.h"
#include "framework/gui/PluginComponent.h"
#include "framework/state/TextFunctions.h"
#include "platform/HighResolutionClock.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace zelk
{
namespace
{
// Every track starts 10 px in from the component's top or left edge.
constexpr float trackStartPx = 10.0f;
constexpr double syncTolerance = 0.0001; // normalised difference below which the tree does not move the slider

double nowMs() noexcept
{
    // Milliseconds on the same clock as bubbleHoldUntilMs.
    return platform::getHighResolutionSeconds() * 1000.0;
}

// A range may have min above max; these give the ordered bounds used for clamping and containment.
float lowerOf (const ParameterRange& r) noexcept { return std::min (r.min, r.max); }
float upperOf (const ParameterRange& r) noexcept { return std::max (r.min, r.max); }

bool rangeContains (const ParameterRange& r, float plain) noexcept
{
    return plain >= lowerOf (r) && plain <= upperOf (r);
}

} // namespace

KestraSlider::KestraSlider (const juce::String& name)
    : juce::Slider (name)
{
    setTitle (name);
    setSize (20, 200);
    setWantsKeyboardFocus (true);
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 80, 20);
    // Normalised 0..1 with no interval, keeping whatever skew is already set.
    setNormalisableRange ({ 0.0, 1.0, 0.0, getSkewFactor() });

    valueLabel.setFont (getFontMedium());
    valueLabel.setBorderSize ({});
    valueLabel.setJustificationType (juce::Justification::centred);
    valueLabel.setInterceptsMouseClicks (false, false);
    // Added as a hidden child that ignores clicks, so presses fall through to the slider.
    addChildComponent (valueLabel);
}

KestraSlider::~KestraSlider() = default;

void KestraSlider::attachWithParamRange (juce::ValueTree tree, juce::Identifier id, const ParameterRange* newRange, juce::UndoManager* undoManager)
{
    // Reset here as well, so the slider's value is the normalised position whatever was set since
    // construction.
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 80, 20);
    setNormalisableRange ({ 0.0, 1.0, 0.0, getSkewFactor() });

    range = newRange;
    propertyId = id;
    binding.setTree (tree, undoManager);
    // Without a range, only the tree binding is kept; no default, marks, callbacks or watcher are
    // installed.
    if (range == nullptr)
        return;

    unitText = range->getUnit (0.0f);

    // The origin moves to plain zero only when zero is inside the range; otherwise it keeps its
    // current value.
    if (rangeContains (*range, 0.0f))
        originPosition = range->toNormalised (0.0f);

    marks.clear();
    // Mark values are converted to normalised positions, so snapValue and the wheel compare them
    // directly with getValue().
    for (auto mark : range->marks)
    {
        mark.value = range->toNormalised (mark.value);
        marks.push_back (mark);
    }

    hasDefault = true;
    // Clamping keeps a default outside the range on its nearer end.
    defaultValue = std::clamp (range->defaultValue, lowerOf (*range), upperOf (*range));
    setDoubleClickReturnValue (true, range->toNormalised (defaultValue), juce::ModifierKeys::altModifier);

    // Every value change from mouse, wheel or keys writes the plain value to the tree; the watcher
    // then calls propertyChanged.
    onValueChange = [this]
    {
        if (range != nullptr)
            binding.setProperty (propertyId, range->fromNormalised (static_cast<float> (getValue())));
    };
    valueLabel.onTextChange = [this]
    { labelTextEdited(); };

    // A host restoring its state may write the tree on its own thread: the
    // change then reaches the slider through a posted call that checks the
    // slider still exists and reads the property afresh.
    const juce::Component::SafePointer<KestraSlider> self (this);
    binding.watchProperty (propertyId, [this, self] (const juce::var& value)
        {
        if (zelk::isOnMessageThread())
        {
            // On the message thread, the value passed in is used directly.
            propertyChanged (value);
            return;
        }
        juce::MessageManager::callAsync ([self]
        {
            if (auto* slider = self.getComponent())
                slider->propertyChanged (slider->binding.getTree()[slider->propertyId]);
        }); });
}

void KestraSlider::propertyChanged (const juce::var& value)
{
    // range is non-null here: this is reached only from the watcher, which is installed after the
    // null check.
    const auto x = static_cast<float> (static_cast<double> (value));
    const auto c = static_cast<double> (range->toNormalised (x));
    // The tolerance keeps float rounding on the way back from the tree from nudging the slider.
    // dontSendNotification stops this from writing the tree again.
    if (std::abs (getValue() - c) > syncTolerance)
        setValue (c, juce::dontSendNotification);

    valueText = range->valueToText (x);
    valueLabel.setText (valueText, juce::dontSendNotification);

    // Vertical meter sliders show the bubble after any change, including one from undo or another
    // writer of the tree.
    if (vertical && hasMeter)
        holdValueBubble();
}

void KestraSlider::holdValueBubble()
{
    if (! showValueBubble)
    {
        showValueBubble = true;
        repaint();
    }
    // Each call restarts the hold, so steady changes keep the bubble up.
    bubbleHoldUntilMs = nowMs() + bubbleHoldMs;
}

void KestraSlider::labelTextEdited()
{
    if (range == nullptr)
        return;

    // Text the range cannot read puts the last shown text back.
    if (const auto v = PopupValueEditor::readTypedValueInRange (*range, valueLabel.getText()))
    {
        writePlain (*v);
        // Shows the accepted value at once; the watcher later updates valueText as well.
        valueLabel.setText (range->valueToText (*v), juce::dontSendNotification);
    }
    else
    {
        valueLabel.setText (valueText, juce::dontSendNotification);
    }
}

void KestraSlider::writePlain (float plain)
{
    // Writes the tree only; the slider follows through propertyChanged, not through setValue here.
    binding.setProperty (propertyId, plain);
}

void KestraSlider::writeDefault()
{
    if (range != nullptr)
        writePlain (std::clamp (defaultValue, lowerOf (*range), upperOf (*range)));
}

void KestraSlider::setHandleIcon (const juce::String& letter, const juce::Colour& colour)
{
    handleIcon = letter;
    handleColour = colour;
    handleCache.image.reset(); // drawn anew in the new colour
    trackCache.image.reset();
    resized();
    repaint();
}

void KestraSlider::setDefaultValue (float plain)
{
    hasDefault = true;
    defaultValue = plain;
    // Before a range is bound, the plain value is used as the normalised one.
    const auto normalised = range != nullptr ? range->toNormalised (plain) : plain;
    setDoubleClickReturnValue (true, normalised, juce::ModifierKeys::altModifier);
}

void KestraSlider::setOrigin (float plain)
{
    // Plain values outside the range are ignored, leaving the origin where it was.
    if (range != nullptr && rangeContains (*range, plain))
    {
        originPosition = range->toNormalised (plain);
        repaint();
    }
}

void KestraSlider::hideValueLabel()
{
    if (valueLabelShown)
    {
        valueLabelShown = false;
        valueLabel.setVisible (false);
        resized();
        repaint();
    }

    if (getTextBoxPosition() != juce::Slider::NoTextBox)
    {
        setTextBoxStyle (juce::Slider::NoTextBox, false, 80, 20);
        repaint();
    }
}

void KestraSlider::setupMeter (const ParameterRange& meterRange)
{
    if (range != nullptr && rangeContains (*range, meterRange.min))
    {
        originPosition = range->toNormalised (meterRange.min);
        repaint();
    }

    meterMin = meterRange.min;
    meterMax = meterRange.max;
    // The peak falls through the full meter span per second after its hold; a -60..0 range falls
    // 60 units/s.
    meterFallRate = std::abs (meterRange.max - meterRange.min);
    meterFloor = meterValue = peakValue = peakDisplay = meterRange.min;
    meterActive = true;
    resized();
    repaint();
    hasMeter = true;
}

void KestraSlider::setMeterValue (float value)
{
    lastMeterTime = platform::getHighResolutionSeconds();
    // NaN from a broken meter source reads as the rest value.
    const auto c = std::isnan (value) ? meterFloor : std::clamp (value, meterMin, meterMax);

    // Repaints only on change, since values often repeat.
    if (c != meterValue)
    {
        meterValue = c;
        repaint();
    }

    // A new peak is one farther from the floor than the shown peak. Example: floor 0, shown peak
    // 0.3, value 0.5 sets peak 0.5 and restarts the hold.
    if (std::abs (c - meterFloor) > std::abs (peakDisplay - meterFloor))
    {
        peakTime = lastMeterTime;
        peakDisplay = peakValue = c;
        repaint();
    }
}

void KestraSlider::decayMeter (double frameTimeMs)
{
    if (! (hasMeter && meterActive))
        return;

    // Seconds, to compare with peakTime and lastMeterTime.
    const auto t = frameTimeMs / 1000.0;
    const auto e = t - peakTime;
    if (e > meterHoldTime)
    {
        // The fall is computed from peakValue and the time since the hold ended, not stepped per
        // frame, so skipped frames do not slow it. Example: span 60, peak -6, 0.6 s after the peak
        // gives -6 - 0.1 * 60 = -12, stopped at the floor.
        const auto level = std::max (peakValue - static_cast<float> (e - meterHoldTime) * meterFallRate, meterFloor);
        if (level != peakDisplay)
        {
            peakDisplay = level;
            repaint();
        }
    }

    // With no value for 0.2 s the bar drops to the floor, so a stopped source does not leave a
    // frozen bar.
    if (t - lastMeterTime > meterSilenceSeconds && meterValue != meterFloor)
    {
        meterValue = meterFloor;
        repaint();
    }

    // The bubble outlasts its hold while dragging or while the mouse rests over the handle.
    if (vertical && bubbleHoldUntilMs > 0.0 && nowMs() > bubbleHoldUntilMs && ! dragging
        && ! (isMouseOver (true) && isOverHandle (getMouseXYRelative().toFloat())))
    {
        bubbleHoldUntilMs = 0.0;
        setValueBubbleShown (false);
    }
}

void KestraSlider::setBackgroundColour (juce::Colour colour)
{
    backgroundColour = colour;
    trackCache.clear = colour.getAlpha() == 0;
    trackCache.image.reset();
    repaint();
}

void KestraSlider::setVertical (bool shouldBeVertical)
{
    vertical = shouldBeVertical;
    trackCache.image.reset();
    handleCache.image.reset();
    resized();
    repaint();
}

void KestraSlider::setReversed (bool shouldBeReversed)
{
    reversed = shouldBeReversed;
    trackCache.image.reset();
    repaint();
}

float KestraSlider::positionOf (float normalised) const noexcept
{
    // directionInverted is true for a vertical, unreversed track, so normalised 1 maps to
    // trackStart at the top. Example: start 10, length 176, value 0.25 gives 10 + 176 * 0.75 =
    // 142.
    const auto q = directionInverted() ? 1.0f - normalised : normalised;
    return trackLength * std::clamp (q, 0.0f, 1.0f) + trackStart;
}

double KestraSlider::normalisedAt (float pixel) const noexcept
{
    // A zero-length track maps every pixel to 0 before inversion, avoiding a division by zero.
    const auto p = trackLength > 0.0f ? std::clamp ((pixel - trackStart) / trackLength, 0.0f, 1.0f) : 0.0f;
    return directionInverted() ? 1.0 - p : p;
}

float KestraSlider::meterPosition (float meterUnits) const noexcept
{
    const auto span = meterMax - meterMin;
    // A meter with equal min and max draws at position 0.
    return positionOf (span != 0.0f ? (meterUnits - meterMin) / span : 0.0f);
}

bool KestraSlider::isEnabledWithParent() const
{
    const auto* parent = getParentComponent();
    // Only the direct parent's enabled state is checked.
    return isEnabled() && (parent == nullptr || parent->isEnabled());
}

bool KestraSlider::isOverHandle (juce::Point<float> point) const
{
    // Points outside the component never hit the handle. Inside it, only the along-track distance
    // to the handle centre counts.
    const auto px = static_cast<int> (point.x), py = static_cast<int> (point.y);
    if (px < 0 || py < 0 || px >= getWidth() || py >= getHeight())
        return false;
    return std::abs (alongTrack (point) - positionOf (static_cast<float> (getValue()))) <= handleHitDistance;
}

void KestraSlider::setValueBubbleShown (bool shouldShow)
{
    // Only vertical meter sliders have a bubble.
    if (! (vertical && hasMeter))
        return;

    if (shouldShow != showValueBubble)
    {
        showValueBubble = shouldShow;
        repaint();
    }
    if (shouldShow)
        bubbleHoldUntilMs = nowMs() + bubbleHoldMs;
}

void KestraSlider::mouseMove (const juce::MouseEvent& e)
{
    if (vertical && hasMeter && isOverHandle (e.position))
        holdValueBubble();
}

void KestraSlider::mouseDown (const juce::MouseEvent& e)
{
    // A double-click counts on its second press, so the reset happens here and mouseDoubleClick
    // does nothing.
    const bool resetGesture = e.mods.isAltDown() || (e.mods.isRightButtonDown() && e.mods.isCtrlDown()) || e.getNumberOfClicks() >= 2;
    if (hasDefault && resetGesture)
    {
        writeDefault();
        return;
    }

    const bool over = isOverHandle (e.position);
    // A press off the handle jumps the value there; a press on it leaves the value alone, so
    // grabbing does not shift it.
    if (! over)
        setValue (snapValue (normalisedAt (alongTrack (e.position)), absoluteDrag), juce::sendNotificationAsync);

    lastMousePosition = dragPosition = e.position;
    if (over)
    {
        // The virtual drag starts at the handle centre, so the grab's offset within the 8 px hit
        // zone never moves the value.
        const auto handle = positionOf (static_cast<float> (getValue()));
        if (vertical)
            dragPosition.y = handle;
        else
            dragPosition.x = handle;
    }
    dragging = true;
}

void KestraSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;

    // Only movement since the last event is added, so Ctrl can slow part of a drag: with Ctrl, 20
    // px of mouse moves 1 px.
    auto d = e.position - lastMousePosition;
    if (e.mods.isCtrlDown())
        d *= fineDragFactor;
    dragPosition += d;
    setValue (snapValue (normalisedAt (alongTrack (dragPosition)), absoluteDrag), juce::sendNotificationAsync);
    lastMousePosition = e.position;
}

void KestraSlider::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
}

void KestraSlider::mouseDoubleClick (const juce::MouseEvent&)
{
    // Double-clicks act through mouseDown (the second click resets).
}

void KestraSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! isEnabledWithParent())
        return;

    const auto time = e.eventTime.toMilliseconds();
    // Events with the same millisecond timestamp are dropped as duplicates.
    if (time == lastWheelTime)
        return; // the same event delivered twice
    lastWheelTime = time;

    if (e.mods.isAnyMouseButtonDown())
        return;

    auto delta = static_cast<double> (wheel.deltaY);
    // A horizontal slider also follows sideways scrolling when its delta is the larger, with its
    // sign flipped.
    if (! vertical && std::abs (wheel.deltaX) > std::abs (wheel.deltaY))
        delta = -static_cast<double> (wheel.deltaX);

    const auto v = getValue();

    if (juce::ModifierKeys::currentModifiers.isShiftDown() && ! marks.empty())
    {
        // Shift steps to the next mark in the wheel's direction, reversed wheels included; with no
        // mark that way, nothing changes.
        if (const auto next = marks.nextMark (static_cast<float> (v), static_cast<float> (wheel.isReversed ? -delta : delta)))
            setValue (*next, juce::sendNotificationSync);
        return;
    }

    // Moves 0.15 of the length per unit of delta through proportion-of-length, clamped to the
    // ends; Ctrl then scales the change. Example: 0.5 with delta 1 gives 0.65, or a 0.0075 change
    // with Ctrl.
    const auto f = std::clamp (valueToProportionOfLength (v) + delta * wheelStep, 0.0, 1.0);
    auto g = proportionOfLengthToValue (f) - v;
    if (wheel.isReversed)
        g = -g;
    if (e.mods.isCtrlDown())
        g *= fineWheelFactor;

    // At an end the change is zero and nothing is sent.
    if (g != 0.0)
        setValue (snapValue (v + g, notDragging), juce::sendNotificationSync);
}

bool KestraSlider::keyPressed (const juce::KeyPress& key)
{
    if (range == nullptr)
        return false;

    // Steps are in plain units, 1 or 0.1 with Ctrl; e.g. Up takes -3.0 to -2.0.
    const auto step = key.getModifiers().isCtrlDown() ? 0.1f : 1.0f;
    const auto code = key.getKeyCode();
    float direction = 0.0f;

    // Left and right act only on horizontal sliders; other keys return false so the parent can
    // handle them.
    if (code == juce::KeyPress::upKey)
        direction = 1.0f;
    else if (code == juce::KeyPress::downKey)
        direction = -1.0f;
    else if (! vertical && code == juce::KeyPress::rightKey)
        direction = 1.0f;
    else if (! vertical && code == juce::KeyPress::leftKey)
        direction = -1.0f;
    else
        return false;

    const auto current = range->fromNormalised (static_cast<float> (getValue()));
    const auto next = std::clamp (current + direction * step, lowerOf (*range), upperOf (*range));
    setValue (range->toNormalised (next), juce::sendNotificationSync);
    return true;
}

double KestraSlider::snapValue (double attemptedValue, DragMode)
{
    // Without Shift or marks the value passes through. Both sides are normalised, since the marks
    // were converted at binding.
    if (! juce::ModifierKeys::currentModifiers.isShiftDown() || marks.empty())
        return attemptedValue;
    return marks.nearestMark (static_cast<float> (attemptedValue)).value;
}

void KestraSlider::resized()
{
    juce::Slider::resized();

    // The label takes the bottom 14 px; a shorter component centres it, e.g. height 10 gives y =
    // -2.
    const int labelY = getHeight() >= 14 ? getHeight() - 14 : (getHeight() - 14) / 2;
    valueLabel.setBounds ((getWidth() - 38) / 2, labelY, 38, 14);

    trackStart = trackStartPx;
    // A shown label costs 34 px; otherwise a vertical track loses 24 px and a horizontal one 20. A
    // 200 px vertical slider gets 176 px, from 10 to 186.
    if (valueLabelShown)
        trackLength = static_cast<float> (vertical ? getHeight() : getWidth()) - 34.0f;
    else
        trackLength = vertical ? static_cast<float> (getHeight()) - 24.0f : static_cast<float> (getWidth()) - 20.0f;
}
} // namespace zelk
