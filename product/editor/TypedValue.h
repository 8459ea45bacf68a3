#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace zelk
{
class ParameterRange;

/** A value typed into one of the editor's fields, read through the range:
    a named value, or a finite number with or without the range's unit.
    Empty text, text that is no number and numbers that are not finite give
    nothing (no edit), unlike the range's own reader, which turns them into 0.
    The result is clamped to the range's bounds. */
[[nodiscard]] std::optional<float> readTypedValue (const ParameterRange& range, const juce::String& text);
} // namespace zelk
