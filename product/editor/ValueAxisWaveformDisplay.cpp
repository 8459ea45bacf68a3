/*
 * Maps signed amplitudes to pixels and back on a dB-shaped axis. The level and its sign are
 * handled apart, and the linear offset, scale and pixelStart of the base axis come after. The
 * float overloads pass each sample through the double ones.
 */
#include "product/editor/ValueAxisWaveformDisplay.h"

#include "product/processor/dsp/SampleFunctions.h"

#include <cmath>

namespace zelk
{
namespace
{
constexpr float octavesPerDb = 0.16609640474437f; // log2 (10) / 20
} // namespace

double ValueAxisWaveformDisplay::toPosition (double value) const noexcept
{
    // Worked example: value 0 gives magnitude floorGain (−36 dB), plus centreDb gives 0 and so the
    // centre. Value 2.0 gives about 1.018, about +0.16 dB, and a position just above 1. The sign
    // is put back afterwards.
    const auto magnitude = std::abs (gainScale * (float) value) + floorGain;
    const auto normalised = (gainToDb (magnitude) + centreDb) * inverseDbRange;
    return std::signbit (value) ? -normalised : normalised;
}

double ValueAxisWaveformDisplay::toValue (float pixel) const noexcept
{
    const auto normalised = (double) (pixel - pixelStart) * inverseScale + offset;
    // This undoes toPosition. The dB value is turned into a base-2 exponent, so fastExp2 gives the
    // gain; floorGain is then taken off and the −6 dB scale undone.
    const auto octaves = ((float) std::abs (normalised) * dbRange - centreDb) * octavesPerDb;
    const auto magnitude = (fastExp2 (octaves) - floorGain) * inverseGainScale;
    return std::signbit (normalised) ? -(double) magnitude : (double) magnitude;
}

void ValueAxisWaveformDisplay::valuesToPixels (const double* values, float* pixels, int count)
{
    for (int i = 0; i < count; ++i)
        pixels[i] = (float) ((toPosition (values[i]) - offset) * scale) + pixelStart;
}

void ValueAxisWaveformDisplay::pixelsToValues (const float* pixels, double* values, int count)
{
    for (int i = 0; i < count; ++i)
        values[i] = toValue (pixels[i]);
}

void ValueAxisWaveformDisplay::valuesToPixels (const float* values, float* pixels, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const double value = values[i];
        valuesToPixels (&value, pixels + i, 1);
    }
}

void ValueAxisWaveformDisplay::pixelsToValues (const float* pixels, float* values, int count)
{
    for (int i = 0; i < count; ++i)
    {
        double value = 0.0;
        pixelsToValues (pixels + i, &value, 1);
        values[i] = (float) value;
    }
}
} // namespace zelk
