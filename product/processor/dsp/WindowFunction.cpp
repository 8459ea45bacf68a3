#include "product/processor/dsp/WindowFunction.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
    #include <emmintrin.h>
    #define ZELK_WINDOW_SSE2 1
#else
    #define ZELK_WINDOW_SSE2 0
#endif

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
    setKernel();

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

void WindowFunction::setKernel() noexcept
{
    kernel.centre = (float) (type == Type::hamming ? hammingA0 : 0.5);
    kernel.side = (float) (type == Type::hamming ? hammingA1 : 0.5) * 0.5f;
}

void WindowFunction::applyToSpectrum (const float* spectrum, int stride, int startBin, int endBin, float* out) const noexcept
{
    const int last = length / 2; // the Nyquist bin
    startBin = std::max (startBin, 0);
    endBin = std::min (endBin, last + 1);
    if (length < 2 || stride < 1 || startBin >= endBin)
        return;

    const auto a0 = kernel.centre;
    const auto side = kernel.side;
    const auto step = 2 * (std::size_t) stride;

    int m = startBin;
    if (m == 0)
    {
        windowedBin (spectrum, stride, 0, out[0], out[1]);
        ++m;
    }

    // The bins strictly inside: no mirroring, a loop the compiler can keep
    // in registers.
    const int innerEnd = std::min (endBin, last);
    const float* s = spectrum;
#if ZELK_WINDOW_SSE2
    // The padded transform's bins, two output bins at a time: each bin's
    // pair of floats is one 64-bit load, and the same operations as the loop
    // below give the same bits.
    if (stride == 2)
    {
        const auto pairAt = [s] (int bin) noexcept { return _mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (s + 4 * (std::size_t) bin))); };
        const auto a0s = _mm_set1_ps (a0);
        const auto sides = _mm_set1_ps (side);
        for (; m + 2 <= innerEnd; m += 2)
        {
            const auto p0 = pairAt (m - 1), p1 = pairAt (m), p2 = pairAt (m + 1), p3 = pairAt (m + 2);
            const auto centre = _mm_movelh_ps (p1, p2);
            const auto below = _mm_movelh_ps (p0, p1);
            const auto above = _mm_movelh_ps (p2, p3);
            _mm_storeu_ps (out + 2 * m, _mm_sub_ps (_mm_mul_ps (a0s, centre), _mm_mul_ps (sides, _mm_add_ps (below, above))));
        }
    }
#endif
    for (; m < innerEnd; ++m)
    {
        const auto at = step * (std::size_t) m;
        out[2 * m] = a0 * s[at] - side * (s[at - step] + s[at + step]);
        out[2 * m + 1] = a0 * s[at + 1] - side * (s[at + 1 - step] + s[at + 1 + step]);
    }

    if (m < endBin) // the Nyquist bin
        windowedBin (spectrum, stride, m, out[2 * m], out[2 * m + 1]);
}

void WindowFunction::apply (float* data) const noexcept
{
    const auto* w = table.data();
    for (int i = 0; i < length; ++i)
        data[i] *= w[i];
}
} // namespace zelk
