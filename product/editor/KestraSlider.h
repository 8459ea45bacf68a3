#pragma once

#include "product/editor/CachedImage.h"

#include "framework/gui/ValueField.h"
#include "framework/state/DataTree.h"
#include "framework/state/ParameterRange.h"
#include "framework/state/RangeMarks.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

namespace zelk
{
/** The product's linear slider: the two level faders (a round handle over a
    value bar, the S one engraved with its letter) and the three detector
    thresholds (a short bar handle over a meter split at the handle into its
    non-S and S parts, with a falling peak marker).

    The juce::Slider value is the normalised position 0..1; the state is
    written as a plain value through the bound range with the processor's
    undo manager. Drags are relative (the handle never jumps under the
    mouse), Ctrl drags, wheels and keys finely, Shift snaps to the range's
    marks (a Shift wheel notch goes to the next mark), double-click,
    Alt-click or Ctrl+right-click writes the default.
    All timing reads the editor's high-resolution clock. Message thread. */
class KestraSlider : public juce::Slider
{
public:
    explicit KestraSlider (const juce::String& name);
    ~KestraSlider() override;

    /** Binds the slider once to `id` of `tree` through `range` (not owned;
        must outlive the slider). */
    void attachWithParamRange (juce::ValueTree tree, juce::Identifier id, const ParameterRange* range, juce::UndoManager* undoManager);

    /** The letter engraved in the round handle and the colour of handle and
        bar; the cached handle is drawn anew. */
    void setHandleIcon (const juce::String& letter, const juce::Colour& colour);
    /** A plain default for double-click, Alt-click and Ctrl+right-click. */
    void setDefaultValue (float plain);
    /** Where the value bar or meter starts, as a plain value; ignored
        outside the range. */
    void setOrigin (float plain);
    void hideValueLabel();

    /** The meter set-up: scale and rest at the meter range, origin at its
        minimum when the slider's range holds it; the meter is on from here. */
    void setupMeter (const ParameterRange& meterRange);
    /** A new detector value, in the meter range's units. */
    void setMeterValue (float value);
    /** One display frame of the meter; frameTimeMs reads the editor's
        high-resolution clock. */
    void decayMeter (double frameTimeMs);

    /** Fill behind the track; transparent (the product's case) draws only
        the track's box. */
    void setBackgroundColour (juce::Colour colour);
    /** true: track along y, maximum at the top; false: along x. */
    void setVertical (bool shouldBeVertical);
    void setReversed (bool shouldBeReversed);

    [[nodiscard]] bool isOverHandle (juce::Point<float> point) const;
    void setValueBubbleShown (bool shouldShow);

    /** Pixel of a normalised position along the track. */
    [[nodiscard]] float positionOf (float normalised) const noexcept;

    [[nodiscard]] float getTrackStart() const noexcept { return trackStart; }
    [[nodiscard]] float getTrackLength() const noexcept { return trackLength; }
    [[nodiscard]] bool isVertical() const noexcept { return vertical; }
    [[nodiscard]] bool isValueBubbleShown() const noexcept { return showValueBubble; }
    [[nodiscard]] float getMeterValue() const noexcept { return meterValue; }
    [[nodiscard]] float getPeakDisplay() const noexcept { return peakDisplay; }
    [[nodiscard]] float getOriginPosition() const noexcept { return originPosition; }
    [[nodiscard]] juce::Label& getValueLabel() noexcept { return valueLabel; }

    /** How long the value bubble stays after the last reason to show it. */
    static constexpr double bubbleHoldMs = 750.0;
    /** Along-track distance within which a point is over the handle, px. */
    static constexpr float handleHitDistance = 8.0f;
    /** Drag factor with Ctrl. */
    static constexpr float fineDragFactor = 0.05f;
    /** Wheel: proportion of the length per wheel unit, and the Ctrl factor. */
    static constexpr double wheelStep = 0.15;
    static constexpr double fineWheelFactor = 0.05;
    /** Seconds without a meter value after which the bar empties. */
    static constexpr double meterSilenceSeconds = 0.2;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    double snapValue (double attemptedValue, DragMode dragMode) override;

private:
    [[nodiscard]] float alongTrack (juce::Point<float> p) const noexcept { return vertical ? p.y : p.x; }
    [[nodiscard]] bool directionInverted() const noexcept { return vertical != reversed; }
    [[nodiscard]] double normalisedAt (float pixel) const noexcept;
    [[nodiscard]] float meterPosition (float meterUnits) const noexcept;
    [[nodiscard]] bool isEnabledWithParent() const;
    void writePlain (float plain);
    void writeDefault();
    void labelTextEdited();
    void propertyChanged (const juce::var& value);
    void holdValueBubble();

    void paintTrack (juce::Graphics& g, float thickness);
    void paintValueBar (juce::Graphics& g, juce::Point<float> handleCentre, bool enabled);
    void paintMeter (juce::Graphics& g, float handlePos, bool enabled);
    void paintValueBubble (juce::Graphics& g, float handlePos);
    void paintHandle (juce::Graphics& g, juce::Point<float> handleCentre);

    CachedImage trackCache; // the track (and the background, when one is set)
    CachedImage handleCache; // the handle, always on a cleared image
    bool vertical = true;
    bool reversed = false;
    bool valueLabelShown = false;
    float trackLength = 100.0f; // px
    float trackStart = 0.0f; // px
    bool dragging = false;
    juce::Point<float> lastMousePosition;
    juce::Point<float> dragPosition; // accumulated virtual drag position
    juce::Colour backgroundColour;
    juce::Colour handleColour;
    std::int64_t lastWheelTime = 0; // ms of the last wheel event taken
    float originPosition = 0.0f; // normalised start of the bar or meter
    juce::String unitText;
    juce::String valueText;
    ValueField valueLabel;
    juce::String handleIcon;
    RangeMarks marks; // the range's marks at normalised positions
    bool hasMeter = false;
    bool meterActive = false;
    float meterFallRate = 0.0f; // meter units per second
    float meterFloor = 0.0f;
    float meterHoldTime = 0.5f; // s the peak holds before falling
    float meterMin = 0.0f;
    float meterMax = 1.0f;
    float meterValue = 0.0f;
    double lastMeterTime = -1.0; // s, high-resolution clock
    double peakTime = -1.0; // s
    float peakValue = 0.0f;
    float peakDisplay = 0.0f;
    bool showValueBubble = false;
    double bubbleHoldUntilMs = 0.0; // high-resolution ms
    bool hasDefault = false;
    float defaultValue = 0.0f; // plain
    DataTree binding;
    juce::Identifier propertyId;
    const ParameterRange* range = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KestraSlider)
};
} // namespace zelk
