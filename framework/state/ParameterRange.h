#pragma once

#include "framework/state/RangeMarks.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace zelk
{
/** A value shown as a word or symbol in place of its number ("-inf" at the
    bottom of a level range, "all" at the top of a count). */
struct NamedValue
{
    float value = 0.0f; // plain
    float normalised = 0.0f; // the value's normalised position, computed when it was added
    juce::String name;
};

/** Describes one value of the plug-in: its plain bounds, the mapping between
    the plain value and the normalised 0..1 position that hosts and widgets
    use, its text in both directions, unit, default, scale marks and named
    values. The base class is the linear range; subclasses change the mapping,
    the text or both.

    A range is set up once by its builder (at load or in its owner's
    constructor) and only read afterwards: every query is a plain calculation
    without locking and may run on any thread. Movable, never copied. */
class ParameterRange
{
public:
    /** 0..1, no unit, 3 significant digits, default 0. */
    ParameterRange();
    /** As the default, then bounds from the range (start at normalised 0, end
        at 1) and the unit. The default value stays 0 whatever the bounds. */
    ParameterRange (juce::Range<float> bounds, const juce::String& unitLabel);

    virtual ~ParameterRange();

    ParameterRange (ParameterRange&&) noexcept;
    ParameterRange& operator= (ParameterRange&&) noexcept;
    ParameterRange (const ParameterRange&) = delete;
    ParameterRange& operator= (const ParameterRange&) = delete;

    /** Plain to normalised; does not clamp in the linear base. */
    [[nodiscard]] virtual float toNormalised (float plainValue) const;
    /** Normalised to plain; does not clamp in the linear base. */
    [[nodiscard]] virtual float fromNormalised (float normalisedValue) const;
    /** The text shown for a value, without the unit (the unit goes beside it:
        see getUnit). */
    [[nodiscard]] virtual juce::String valueToText (float plainValue) const;
    /** The text put into a value editor for typing: named values, else six
        significant digits; textFormatter is ignored. */
    [[nodiscard]] virtual juce::String valueToEditText (float plainValue) const;
    /** Reads typed text back to a plain value (decimal commas accepted). A
        number is not clamped to the bounds, but an infinity ("-inf", "-∞")
        or a number beyond float is the end it points to; always finite
        (text that reads as no number gives 0). */
    [[nodiscard]] virtual float textToValue (const juce::String& text) const;
    /** Count of discrete positions; 0 for a continuous range. */
    [[nodiscard]] virtual int getNumSteps() const;
    /** The unit label for a value. */
    [[nodiscard]] virtual juce::String getUnit (float plainValue) const;
    /** True when getUnit depends on the value, so widgets ask per value. */
    [[nodiscard]] virtual bool isUnitValueDependent() const;
    /** Replaces the bounds (nothing happens when they are unchanged). Named
        values keep the positions computed when they were added, so builders
        set the bounds first. */
    virtual void setRange (juce::Range<float> newBounds);
    [[nodiscard]] virtual bool isDiscrete() const;
    /** The text for read-only displays: displayFormatter when set, else
        valueToText. */
    [[nodiscard]] virtual juce::String valueToDisplayText (float plainValue) const;

    /** Builder only: refills marks (see RangeMarks::setMarks). */
    void setMarks (bool mirrored, std::vector<float> majorValues, std::vector<float> minorValues, std::vector<float> fineValues);
    /** Builder only: adds a named value, or renames the one with exactly this
        value. Call after the bounds are final. */
    void addNamedValue (float value, const juce::String& name);

    /** When set, valueToText returns its result. */
    std::function<juce::String (float)> textFormatter;
    /** When set, textToValue returns its result for the comma-fixed text. */
    std::function<float (const juce::String&)> textParser;
    /** When set, valueToDisplayText returns its result. */
    std::function<juce::String (float)> displayFormatter;
    RangeMarks marks;
    int significantDigits = 3; // digits of the standard text
    juce::String unit; // "dB", "ms", "%", "Hz"
    float min = 0.0f; // plain value at normalised 0
    float max = 1.0f; // plain value at normalised 1
    /** Plain default: widgets clamp it into min..max for their double-click
        value; the product writes it as the initial property value. */
    float defaultValue = 0.0f;
    std::vector<NamedValue> namedValues; // in insertion order

protected:
    /** The name of the first named value whose position lies within 0.001 of
        the value's (through the virtual toNormalised); null when none does. */
    [[nodiscard]] const juce::String* findNamedValueName (float plainValue) const;
    /** The first named value whose name equals the text ignoring case. */
    [[nodiscard]] const NamedValue* findNamedValueByName (const juce::String& text) const;
};
} // namespace zelk
