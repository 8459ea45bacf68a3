#pragma once

#include "framework/gui/ValueField.h"
#include "framework/state/RangeMarks.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace zelk
{
class PopupValueEditor;

/** A value shown as text ("name  value unit"), changed by dragging or the
    mouse wheel, optionally snapped to marks with Shift held; a double click
    opens the popup value editor over the value. The slider part holds the
    normalised position 0..1 and draws nothing; the two labels draw the texts
    and let the mouse through to the widget.

    Drag: 0.004 per pixel (0.0004 with Ctrl), right and up raise the value; the
    running drag value is not limited, so a drag past an end has to come back
    as far before the value moves again. Wheel: 0.15 of the length per unit of
    wheel travel (x 0.05 with Ctrl); with Shift, one mark per notch. Message
    thread. */
class DragLabel : public juce::Slider
    , public juce::Label::Listener
{
public:
    static constexpr double dragPerPixel = 0.004;
    static constexpr double fineDragPerPixel = 0.0004;
    static constexpr double wheelProportion = 0.15;
    static constexpr double fineWheelFactor = 0.05;

    explicit DragLabel (const juce::String& name);
    ~DragLabel() override;

    /** Shows the text in the value label (without notification). */
    void setValueText (const juce::String& text);

    /** With Shift held (JUCE's current modifier keys) and marks present, the
        nearest mark's position; else the value unchanged. */
    double snapValue (double attemptedValue, juce::Slider::DragMode dragMode) override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void labelTextChanged (juce::Label* label) override;

    /** The separator between a value and its unit: U+2009, a thin space. */
    [[nodiscard]] static juce::String unitSeparator();

    /** The laws the value widgets share (the knobs use them too). The new
        running drag value after a move from `from` to `to` (right and up
        raise it); the slider step of a wheel event (0 for none). */
    [[nodiscard]] static double dragValueAfterMove (double runningValue, juce::Point<int> from, juce::Point<int> to, bool fine) noexcept;
    [[nodiscard]] static double wheelStep (juce::Slider& slider, const juce::MouseWheelDetails& wheel, bool fine);
    /** Follows a drag to the event's position under that law: the slider
        takes the running value snapped (JUCE limits the slider to 0..1; the
        running value goes on), and the position is where the next move
        starts. A move that neither raises nor lowers the value moves only that
        start. */
    static void followDrag (juce::Slider& slider, const juce::MouseEvent& e, juce::Point<int>& lastPosition, double& runningValue);
    /** The value a wheel event takes the slider to, as the widgets take it;
        none for an event already taken (the same event may arrive through a
        label and through the widget itself, with one time stamp, which is
        remembered here), for a mostly sideways wheel, with a mouse button
        held and for a step that goes nowhere. With Shift held (JUCE's current
        modifier keys) and marks present, the next mark in the wheel's
        direction (see RangeMarks::nextMark). */
    [[nodiscard]] static std::optional<double> wheelTargetOnce (juce::Slider& slider,
        const RangeMarks& snapMarks,
        const juce::MouseEvent& e,
        const juce::MouseWheelDetails& wheel,
        juce::Time& lastTime,
        bool& hasTime);
    /** With Shift held (JUCE's current modifier keys) and marks present, the
        nearest mark's position; else the value unchanged. */
    [[nodiscard]] static double snapToMarks (const RangeMarks& snapMarks, double attemptedValue);

    /** The popup value editor this widget has open, if any. */
    [[nodiscard]] PopupValueEditor* getOpenPopup() const noexcept;

    juce::Label nameLabel;
    ValueField valueLabel;
    int nameWidth = 0; // width of the name label, pixels
    juce::String caption; // caption of the popup editor
    juce::String unit; // shown after the value, behind a thin space
    juce::String valueText; // the current value text
    RangeMarks marks; // snap positions, normalised 0..1
    bool popupEditingDisabled = false; // a double click opens no popup editor

protected:
    /** Opens the popup editor over the value label with this text and caption;
        nothing without an enclosing juce::AudioProcessorEditor. */
    void openPopup (const juce::String& popupCaption, const juce::String& text);
    /** Closes an open popup without committing anything; widgets call it
        first thing when they go. */
    void dismissPopup();
    /** True when a double click may open the popup. */
    [[nodiscard]] bool canOpenPopup() const;
    /** The text of the value label without the separator and unit that
        setValueText put behind it (only when they are there). */
    [[nodiscard]] juce::String valueLabelTextWithoutUnit() const;

    juce::Point<int> dragPosition; // last mouse position of a drag
    bool dragging = false;
    double dragValue = 0.0; // running drag value, not limited to 0..1
    juce::Time lastWheelTime; // time stamp of the last wheel event handled
    bool hasWheelTime = false;

private:
    void setValueLabelStyle (const juce::String& style);

    juce::Component::SafePointer<PopupValueEditor> openPopupEditor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DragLabel)
};
} // namespace zelk
