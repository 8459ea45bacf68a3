#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zelk
{
/** The sRGB colour of an Okhsl colour: hue in turns (0..1, wrapping),
    saturation, lightness and alpha in 0..1. Lightness 1 is white and 0 black
    whatever the rest; each final channel is clamped to 0..1 and rounded to
    the nearest byte (NaN gives 0). Single precision, any thread. */
[[nodiscard]] juce::Colour okhslToColour (float hue, float saturation, float lightness, float alpha) noexcept;
} // namespace zelk
