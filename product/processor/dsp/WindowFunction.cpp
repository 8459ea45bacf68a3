#include "product/processor/dsp/WindowFunction.h"

#include <cmath>

namespace zelk
{
namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

// Hamming's coefficients in the form that places the first side lobe's zero
// on the main lobe's neighbour (0.53836 / 0.46164 rather than 0.54 / 0.46).
constexpr double hammingA0 = 0.53836;
constexpr double hammingA1 = 0.46164;
} // namespace

bool WindowFunction::fill (Type newType, int newLength)
{
    type = newType;
    length = 0;

    if (newLength <= 0 || ! table.allocate ((std::size_t) newLength))
    {
        table.release();
        return false;
    }

    length = newLength;
    const auto a0 = type == Type::hamming ? hammingA0 : 0.5;
    const auto a1 = type == Type::hamming ? hammingA1 : 0.5;

    for (int i = 0; i < length; ++i)
        table[(std::size_t) i] = (float) (a0 - a1 * std::cos (twoPi * (double) i / (double) length));

    return true;
}

void WindowFunction::apply (float* data) const noexcept
{
    const auto* w = table.data();
    for (int i = 0; i < length; ++i)
        data[i] *= w[i];
}
} // namespace zelk
