#pragma once

#include "framework/gui/BorderlessPopup.h"
#include "framework/gui/ValueField.h"
#include "framework/state/RangeMarks.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace zelk
{
class PopupValueEditor;

/** A rotary knob drawn as an arc with a handle dot over a 240-degree sweep,
    with its name above, its unit in the centre and its value below. Changed
    by dragging (0.004 per pixel, 0.0004 with Ctrl; right and up raise it), by
    the wheel (0.15 of the length per unit, x 0.05 with Ctrl; one mark per
    notch with Shift), by the popup value editor on a double click, and
    snapped to marks with Shift held. The slider part holds the normalised
    position 0..1. Message thread. */
class qoKnob : public juce::Slider
    , public juce::Label::Listener
    , public BorderlessPopupListener
{
public:
    explicit qoKnob (const juce::String& name);
    ~qoKnob() override;

    /** The angle of a normalised position, radians clockwise from 12 o'clock:
        -120 degrees at 0, +120 degrees at 1. */
    [[nodiscard]] static float angleForPosition (float position) noexcept;

    /** The slider's value as a position of its range. */
    [[nodiscard]] float getValuePosition() const;

    void resized() override;
    void paint (juce::Graphics& g) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    double snapValue (double attemptedValue, juce::Slider::DragMode dragMode) override;
    void labelTextChanged (juce::Label* label) override;
    void borderlessPopupClosed (BorderlessPopup& popup) override;

    /** The popup value editor this knob has open, if any. */
    [[nodiscard]] PopupValueEditor* getOpenPopup() const noexcept;

    bool hover = false; // the mouse is over the knob, or dragging it
    float zeroPosition = 0.0f; // normalised position where the value arc starts
    juce::String unit; // drawn in the centre
    juce::String name; // drawn above (first look); begins the popup caption
    juce::String valueText; // the last value text taken from the tree
    ValueField valueLabel;
    RangeMarks marks; // snap and tick positions, normalised 0..1

protected:
    /** The text colour of both looks ("textmain", half transparent when
        disabled); also given to the value label. */
    [[nodiscard]] juce::Colour prepareTextColour();
    /** True when the look-and-feel in use asks for selection halos. */
    [[nodiscard]] bool wantsSelectionGlow();
    void setHover (bool shouldHover);
    /** Arc drawing of both looks, about the centre (cx, cy) with the radius in
        pixels; angles as angleForPosition gives them. */
    static void strokeArc (juce::Graphics& g, float cx, float cy, float radius, float from, float to, const juce::PathStrokeType& stroke);
    [[nodiscard]] static juce::Point<float> pointAt (float cx, float cy, float radius, float angle) noexcept;
    /** The value arc from the zero position to the value, over a selection
        halo when the knob is enabled and the look-and-feel asks for one. */
    void paintValueArc (juce::Graphics& g, float cx, float cy, float radius);
    /** The handle dot at the value (larger while hovered); none when disabled. */
    void paintHandle (juce::Graphics& g, float cx, float cy, float radius);
    /** Opens the popup editor over `targetArea` (this knob's coordinates);
        nothing without an enclosing juce::AudioProcessorEditor. */
    void openPopup (const juce::String& caption, const juce::String& text, juce::Rectangle<int> targetArea, juce::Label::Listener* listener);
    /** Closes an open popup without committing; knobs call it when they go. */
    void dismissPopup();
    [[nodiscard]] bool canOpenPopup() const;

    double dragValue = 0.0; // running drag value, not limited to 0..1
    juce::Point<int> dragPosition;
    bool dragging = false;
    juce::Time lastWheelTime;
    bool hasWheelTime = false;

private:
    juce::Component::SafePointer<PopupValueEditor> openPopupEditor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (qoKnob)
};
} // namespace zelk
