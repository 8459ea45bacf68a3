/*
 * Implements the text value widget: an invisible slider holding 0..1 under two labels that draw
 * the name and value. Its own mouse handlers replace the slider's. mouseDown records the start
 * position and value, and mouseDrag passes both to followDrag, which keeps an unbounded running
 * value and sets the slider to it after snapping. Wheel events go through wheelTargetOnce, which
 * drops duplicates by time stamp. A double click opens a popup value editor over the value label,
 * inside the enclosing plugin editor.
 */
#include "framework/gui/DragLabel.h"

#include "framework/gui/Fonts.h"
#include "framework/gui/PopupValueEditor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace zelk
{
namespace
{
constexpr int nameRightBorder = 3; // pixels between the name and the value
} // namespace

DragLabel::DragLabel (const juce::String& name)
    : juce::Slider (name)
{
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 80, 20);
    // Interval 0 keeps the range continuous, so a snapped mark position is not rounded again.
    setRange (0.0, 1.0, 0.0);

    nameLabel.setFont (getFontMedium());
    nameLabel.setJustificationType (juce::Justification::centredRight);
    nameLabel.setBorderSize ({ 0, 0, 0, nameRightBorder });
    nameLabel.setEditable (false, false, false);

    valueLabel.setText ("1234", juce::dontSendNotification);
    valueLabel.setFont (getFontMedium());
    valueLabel.setJustificationType (juce::Justification::centredLeft);
    valueLabel.setBorderSize ({ 0, 0, 0, 0 });
    valueLabel.setEditable (false, false, false);

    // The cast gives the initializer list the single element type juce::Label*, since valueLabel
    // is a ValueField.
    for (auto* label : { &nameLabel, static_cast<juce::Label*> (&valueLabel) })
    {
        // The widget itself takes the mouse; the labels only draw.
        label->setInterceptsMouseClicks (false, false);
        label->addMouseListener (this, false);
        addAndMakeVisible (label);
    }

    valueLabel.addListener (this);
}

DragLabel::~DragLabel()
{
    // Dismissed first, because the popup was given pointers to this widget and its value label.
    dismissPopup();
    valueLabel.removeListener (this);
    nameLabel.removeMouseListener (this);
    valueLabel.removeMouseListener (this);
}

juce::String DragLabel::unitSeparator()
{
    return juce::String::charToString (static_cast<juce::juce_wchar> (0x2009));
}

void DragLabel::setValueText (const juce::String& text)
{
    valueText = text;
    valueLabel.setText (text, juce::dontSendNotification);
}

double DragLabel::snapToMarks (const RangeMarks& snapMarks, double attemptedValue)
{
    // Shift is read from the global modifier state, not from an event, so the key as held now
    // decides. Values pass through float to meet the marks.
    if (juce::ModifierKeys::currentModifiers.isShiftDown() && ! snapMarks.empty())
        return static_cast<double> (snapMarks.nearestMark (static_cast<float> (attemptedValue)).value);

    return attemptedValue;
}

double DragLabel::snapValue (double attemptedValue, juce::Slider::DragMode)
{
    return snapToMarks (marks, attemptedValue);
}

void DragLabel::paint (juce::Graphics&)
{
    // The slider is invisible: the labels draw the texts.
}

void DragLabel::resized()
{
    juce::Slider::resized();
    // Capped so the value label's width never goes negative: nameWidth 60 in a widget 40 wide
    // gives the name 40 pixels and the value 0.
    const auto width = juce::jmin (nameWidth, getWidth());
    nameLabel.setBounds (0, 0, width, getHeight());
    valueLabel.setBounds (width, 0, getWidth() - width, getHeight());
}

void DragLabel::setValueLabelStyle (const juce::String& style)
{
    auto font = valueLabel.getFont();

    // Returning early avoids a setFont and repaint on each enter or exit when the look already
    // matches.
    if (font.getTypefaceStyle() == style && ! font.isUnderlined())
        return;

    font.setTypefaceStyle (style);
    font.setUnderline (false);
    valueLabel.setFont (font);
    valueLabel.repaint();
}

void DragLabel::mouseEnter (const juce::MouseEvent&)
{
    // A disabled widget is not made bold, but mouseExit always restores Regular, so no bold look
    // is left behind.
    if (isEnabled())
        setValueLabelStyle ("Bold");
}

void DragLabel::mouseExit (const juce::MouseEvent&)
{
    setValueLabelStyle ("Regular");
}

void DragLabel::mouseDown (const juce::MouseEvent& e)
{
    if (onDragStart != nullptr)
        onDragStart();

    dragPosition = e.getPosition();
    dragging = true;
    // Slider::mouseDown is not called, so JUCE's own drag never runs; the running value starts
    // from the slider's value.
    dragValue = getValue();
}

double DragLabel::dragValueAfterMove (double runningValue, juce::Point<int> from, juce::Point<int> to, bool fine) noexcept
{
    // Screen y grows downward, so right and up both count positive. From (10,20) to (13,18): delta
    // = 3 - (-2) = 5, and the value rises by 0.02, or 0.002 with Ctrl.
    const auto delta = (to.x - from.x) - (to.y - from.y);
    return runningValue + static_cast<double> (delta) * (fine ? fineDragPerPixel : dragPerPixel);
}

void DragLabel::followDrag (juce::Slider& slider, const juce::MouseEvent& e, juce::Point<int>& lastPosition, double& runningValue)
{
    const auto position = e.getPosition();
    const auto from = lastPosition;
    lastPosition = position;

    // A move right and down by equal amounts cancels out; only the start of the next move changes.
    if ((position.x - from.x) - (position.y - from.y) == 0)
        return;

    const bool fine = e.mods.isCtrlDown();
    runningValue = dragValueAfterMove (runningValue, from, position, fine);
    // JUCE limits the slider to 0..1; the running value goes on.
    slider.setValue (slider.snapValue (runningValue, fine ? juce::Slider::velocityDrag : juce::Slider::absoluteDrag), juce::sendNotificationAsync);
}

void DragLabel::mouseDrag (const juce::MouseEvent& e)
{
    // Without a mouseDown here, dragPosition and dragValue would be stale.
    if (! isEnabled() || ! dragging)
        return;

    followDrag (*this, e, dragPosition, dragValue);
}

void DragLabel::mouseUp (const juce::MouseEvent&)
{
    if (onDragEnd != nullptr)
        onDragEnd();

    dragging = false;
}

double DragLabel::wheelStep (juce::Slider& slider, const juce::MouseWheelDetails& wheel, bool fine)
{
    const auto v = slider.getValue();
    // Stepping in proportion follows the slider's mapping. At proportion 0.5 and deltaY 0.5 the
    // target is 0.575. At an end the clamp gives a step of 0, which the caller drops.
    const auto p = juce::jlimit (0.0, 1.0, slider.valueToProportionOfLength (v) + wheelProportion * static_cast<double> (wheel.deltaY));
    auto step = slider.proportionOfLengthToValue (p) - v;

    if (wheel.isReversed)
        step = -step;

    // The fine factor applies after the clamp: a full step of 0.075 in proportion becomes 0.00375.
    if (fine)
        step *= fineWheelFactor;

    return step;
}

std::optional<double> DragLabel::wheelTargetOnce (juce::Slider& slider,
    const RangeMarks& snapMarks,
    const juce::MouseEvent& e,
    const juce::MouseWheelDetails& wheel,
    juce::Time& lastTime,
    bool& hasTime)
{
    if (hasTime && e.eventTime == lastTime)
        return {};

    // Stored before the other checks, so a sideways or button-held event also counts as taken.
    lastTime = e.eventTime;
    hasTime = true;

    if (std::abs (wheel.deltaX) > std::abs (wheel.deltaY) || e.mods.isAnyMouseButtonDown())
        return {};

    if (juce::ModifierKeys::currentModifiers.isShiftDown() && ! snapMarks.empty())
        return snapMarks.nextMark (static_cast<float> (slider.getValue()), wheel.isReversed ? -wheel.deltaY : wheel.deltaY);

    const auto step = wheelStep (slider, wheel, e.mods.isCtrlDown());

    if (step == 0.0)
        return {};

    // This goes through the slider's virtual snapValue, so a widget that overrides it still shapes
    // the target.
    return slider.snapValue (slider.getValue() + step, juce::Slider::notDragging);
}

void DragLabel::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! isEnabled())
        return;

    if (const auto target = wheelTargetOnce (*this, marks, e, wheel, lastWheelTime, hasWheelTime))
        setValue (*target, juce::sendNotificationSync);
}

bool DragLabel::canOpenPopup() const
{
    // openPopup needs the enclosing AudioProcessorEditor to host the editor; without one, no popup
    // can open.
    return ! popupEditingDisabled && isEnabled() && findParentComponentOfClass<juce::AudioProcessorEditor>() != nullptr;
}

juce::String DragLabel::valueLabelTextWithoutUnit() const
{
    const auto text = valueLabel.getText();

    // Only a separator and unit that are really there are cut: with no unit
    // the text is the number alone.
    if (unit.isNotEmpty() && text.endsWith (unitSeparator() + unit))
        return text.dropLastCharacters (unit.length() + 1);

    return text;
}

void DragLabel::openPopup (const juce::String& popupCaption, const juce::String& text)
{
    auto* host = findParentComponentOfClass<juce::AudioProcessorEditor>();

    if (host == nullptr)
        return;

    // Only one popup per widget: an earlier one is closed first.
    dismissPopup();
    // The popup is placed inside the host, so the value label's bounds are converted into host
    // coordinates.
    const auto targetArea = host->getLocalArea (this, valueLabel.getBounds());
    openPopupEditor = openPopupValueEditor (popupCaption, text, targetArea, host, this, &valueLabel);
}

void DragLabel::dismissPopup()
{
    if (auto* popup = openPopupEditor.getComponent())
        popup->dismiss();

    // Cleared even when the popup is already gone.
    openPopupEditor = nullptr;
}

PopupValueEditor* DragLabel::getOpenPopup() const noexcept
{
    return openPopupEditor.getComponent();
}

void DragLabel::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! canOpenPopup())
        return;

    openPopup (caption + " " + unit, valueLabelTextWithoutUnit());
    // This drops the bold hover look while the popup covers the value.
    mouseExit (e);
}

// Required by juce::Label::Listener; it does nothing.
void DragLabel::labelTextChanged (juce::Label*) {}
} // namespace zelk
