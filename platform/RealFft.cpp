#include "platform/RealFft.h"

#include "platform/CpuFeatures.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <cmath>
#include <cstring>
#include <fftw3.h>
#include <functional>
#include <mutex>

#if defined(__SSE2__) || defined(_M_X64)
    #include <emmintrin.h>
    #define ZELK_FFT_SSE2 1
#else
    #define ZELK_FFT_SSE2 0
#endif

#if ZELK_FFT_SSE2 && ZELK_AVX2_FORMS
    #include <immintrin.h>
    #define ZELK_FFT_AVX2 1
#else
    #define ZELK_FFT_AVX2 0
#endif

namespace zelk::platform
{
namespace
{
// FFTW's planner keeps global tables; several plug-in instances prepare at
// the same time on different host threads. Once the planner is made thread
// safe, planning and destroying plans take FFTW's own lock; executing a plan
// never did need one.
void makePlannerThreadSafe()
{
    static std::once_flag once;
    std::call_once (once, []
        {
            fftwf_make_planner_thread_safe();
            fftwf_set_timelimit (RealFft::maxPlanningSecondsPerPlan);
        });
}

// FFTW measures its candidates with short runs, so on a busy machine it picks
// among plans of very different speed almost at random, and its time limit
// cuts the search before the good ones are reached. Leaving out the buffered
// and indirect variants (which do not win at these sizes) keeps the search
// to a fraction of the time, within the limit, and its winners are the fast
// radix-2 plans every time.
constexpr unsigned measuredFlags = FFTW_MEASURE | FFTW_NO_BUFFERING | FFTW_NO_INDIRECT_OP;

fftwf_plan planWith (int n, bool inverse, float* real, float* complex, unsigned flags) noexcept
{
    return inverse ? fftwf_plan_dft_c2r_1d (n, reinterpret_cast<fftwf_complex*> (complex), real, flags | FFTW_DESTROY_INPUT)
                   : fftwf_plan_dft_r2c_1d (n, real, reinterpret_cast<fftwf_complex*> (complex), flags);
}

/** The shortest of a few runs, in seconds, on zeroed buffers (no data
    dependence, no subnormals). */
double fastestRun (fftwf_plan plan, int n, bool inverse, float* real, float* complex) noexcept
{
    constexpr int runs = 24;
    auto fastest = 1.0e9;
    for (int k = 0; k < runs; ++k)
    {
        std::fill (real, real + n, 0.0f);
        std::fill (complex, complex + n + 2, 0.0f);
        const auto start = std::chrono::steady_clock::now();
        if (inverse)
            fftwf_execute_dft_c2r (plan, reinterpret_cast<fftwf_complex*> (complex), real);
        else
            fftwf_execute_dft_r2c (plan, real, reinterpret_cast<fftwf_complex*> (complex));
        fastest = std::min (fastest, std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
    }
    return fastest;
}

/** A plan of one size and direction. The first time in the process, FFTW
    measures its candidates (bounded by its time limit; the winner stays in
    its wisdom), and the measured plan is timed against FFTW's estimated
    one: measuring cut short on a busy machine can pick a slower plan than
    the estimate. The choice is kept for the process, so that every instance
    runs the same algorithm on that size and gives the same results. */
fftwf_plan makePlan (int n, bool inverse, float* real, float* complex)
{
    static std::mutex choicesLock;
    static std::map<std::pair<int, bool>, unsigned> choices; // size and direction -> FFTW flags

    const std::lock_guard<std::mutex> guard (choicesLock);
    const auto key = std::make_pair (n, inverse);

    if (const auto known = choices.find (key); known != choices.end())
        return planWith (n, inverse, real, complex, known->second);

    auto* measured = planWith (n, inverse, real, complex, measuredFlags);
    auto* estimated = planWith (n, inverse, real, complex, FFTW_ESTIMATE);

    if (measured == nullptr || estimated == nullptr)
    {
        if (measured != nullptr)
            fftwf_destroy_plan (measured);
        if (estimated != nullptr)
            fftwf_destroy_plan (estimated);
        return nullptr;
    }

    // Alternately, so that a burst of load hurts both alike.
    auto measuredTime = 1.0e9, estimatedTime = 1.0e9;
    for (int round = 0; round < 3; ++round)
    {
        measuredTime = std::min (measuredTime, fastestRun (measured, n, inverse, real, complex));
        estimatedTime = std::min (estimatedTime, fastestRun (estimated, n, inverse, real, complex));
    }

    const bool keepMeasured = measuredTime <= estimatedTime;
    choices[key] = keepMeasured ? measuredFlags : FFTW_ESTIMATE;
    fftwf_destroy_plan (keepMeasured ? estimated : measured);
    return keepMeasured ? measured : estimated;
}

fftwf_plan asPlan (void* plan) noexcept { return static_cast<fftwf_plan> (plan); }

fftwf_complex* asComplex (float* p) noexcept { return reinterpret_cast<fftwf_complex*> (p); }

// The plans were made on 64-byte-aligned buffers; FFTW lets a plan run on
// other arrays only when they share that alignment (relative to its SIMD
// width).
bool hasPlanAlignment (const float* p) noexcept
{
    return fftwf_alignment_of (const_cast<float*> (p)) == 0;
}

bool overlaps (const float* a, std::size_t aCount, const float* b, std::size_t bCount) noexcept
{
    return std::less<const float*>() (a, b + bCount) && std::less<const float*>() (b, a + aCount);
}
// |X(k)|^2 scale for bins k = 0..bins-1 of an interleaved spectrum, as a
// spectrum again (zero imaginary parts). scratch may be the spectrum itself:
// each step reads its floats before writing them.
void powerSpectrum (const float* spectrum, float* scratch, std::size_t bins, float scale) noexcept
{
    std::size_t k = 0;
#if ZELK_FFT_SSE2
    // Four bins per step: their squares split into real and imaginary parts,
    // summed and scaled (the same operations as the loop below, so the same
    // bits), then interleaved with the zero imaginary parts.
    const auto scales = _mm_set1_ps (scale);
    const auto zero = _mm_setzero_ps();
    for (; k + 4 <= bins; k += 4)
    {
        auto a = _mm_loadu_ps (spectrum + 2 * k);
        auto b = _mm_loadu_ps (spectrum + 2 * k + 4);
        a = _mm_mul_ps (a, a);
        b = _mm_mul_ps (b, b);
        const auto re = _mm_shuffle_ps (a, b, _MM_SHUFFLE (2, 0, 2, 0));
        const auto im = _mm_shuffle_ps (a, b, _MM_SHUFFLE (3, 1, 3, 1));
        const auto power = _mm_mul_ps (_mm_add_ps (re, im), scales);
        _mm_storeu_ps (scratch + 2 * k, _mm_unpacklo_ps (power, zero));
        _mm_storeu_ps (scratch + 2 * k + 4, _mm_unpackhi_ps (power, zero));
    }
#endif
    for (; k < bins; ++k)
    {
        const auto re = spectrum[2 * k];
        const auto im = spectrum[2 * k + 1];
        scratch[2 * k] = (re * re + im * im) * scale;
        scratch[2 * k + 1] = 0.0f;
    }
}

#if ZELK_FFT_AVX2
// The same, four bins per 256-bit step: each square plus its partner's
// (re^2 + im^2 in the real lane, as above), scaled, with the imaginary lanes
// masked to zero. Same bits as powerSpectrum().
ZELK_AVX2_TARGET void powerSpectrumAvx2 (const float* spectrum, float* scratch, std::size_t bins, float scale) noexcept
{
    const auto scales = _mm256_set1_ps (scale);
    const auto realLanes = _mm256_castsi256_ps (_mm256_setr_epi32 (-1, 0, -1, 0, -1, 0, -1, 0));
    std::size_t k = 0;
    for (; k + 4 <= bins; k += 4)
    {
        auto a = _mm256_loadu_ps (spectrum + 2 * k);
        a = _mm256_mul_ps (a, a);
        const auto power = _mm256_add_ps (a, _mm256_permute_ps (a, _MM_SHUFFLE (2, 3, 0, 1)));
        _mm256_storeu_ps (scratch + 2 * k, _mm256_and_ps (_mm256_mul_ps (power, scales), realLanes));
    }
    powerSpectrum (spectrum + 2 * k, scratch + 2 * k, bins - k, scale);
}
#endif
} // namespace

RealFft::~RealFft()
{
    destroyPlans();
}

void RealFft::destroyPlans() noexcept
{
    if (forwardPlan != nullptr)
        fftwf_destroy_plan (asPlan (forwardPlan));
    if (inversePlan != nullptr)
        fftwf_destroy_plan (asPlan (inversePlan));
    forwardPlan = nullptr;
    inversePlan = nullptr;
    size = 0;
    wide = false;
}

bool RealFft::setSize (int requestedSize)
{
    makePlannerThreadSafe();

    int newSize = 0;
    if (requestedSize > 0)
    {
        // The order is log2 of the size rounded to the nearest integer, in
        // single precision, so a size that is not a power of two gets the
        // nearest one.
        const auto order = std::clamp ((int) (std::log2 ((float) requestedSize) + 0.5f), minOrder, maxOrder);
        newSize = 1 << order;
    }

    if (newSize == size && isReady())
        return true;

    destroyPlans();
    realBuffer.release();
    spectrumBuffer.release();

    if (newSize == 0)
        return false;

    const auto n = (std::size_t) newSize;
    if (! realBuffer.allocate (n) || ! spectrumBuffer.allocate (n + 2))
    {
        realBuffer.release();
        spectrumBuffer.release();
        return false;
    }

    // Planned on the instance's own buffers (measuring overwrites them).
    auto* fwd = makePlan (newSize, false, realBuffer.data(), spectrumBuffer.data());
    auto* inv = makePlan (newSize, true, realBuffer.data(), spectrumBuffer.data());

    if (fwd == nullptr || inv == nullptr)
    {
        if (fwd != nullptr)
            fftwf_destroy_plan (fwd);
        if (inv != nullptr)
            fftwf_destroy_plan (inv);
        realBuffer.release();
        spectrumBuffer.release();
        return false;
    }

    forwardPlan = fwd;
    inversePlan = inv;
    size = newSize;
    wide = hasAvx2();
    return true;
}

void RealFft::forward (const float* input, float* spectrum) noexcept
{
    if (! isReady())
        return;

    const auto n = (std::size_t) size;

    // An out-of-place real-to-complex plan leaves its input untouched, so the
    // caller's samples can be read in place.
    if (hasPlanAlignment (input) && hasPlanAlignment (spectrum) && ! overlaps (input, n, spectrum, n + 2))
    {
        fftwf_execute_dft_r2c (asPlan (forwardPlan), const_cast<float*> (input), asComplex (spectrum));
        return;
    }

    std::memmove (realBuffer.data(), input, n * sizeof (float));
    fftwf_execute_dft_r2c (asPlan (forwardPlan), realBuffer.data(), asComplex (spectrumBuffer.data()));
    std::memcpy (spectrum, spectrumBuffer.data(), (n + 2) * sizeof (float));
}

void RealFft::inverse (const float* spectrum, float* output) noexcept
{
    if (! isReady())
        return;

    const auto n = (std::size_t) size;

    // The complex-to-real transform destroys its input: it runs on a copy.
    std::memmove (spectrumBuffer.data(), spectrum, (n + 2) * sizeof (float));

    if (hasPlanAlignment (output))
    {
        fftwf_execute_dft_c2r (asPlan (inversePlan), asComplex (spectrumBuffer.data()), output);
        return;
    }

    fftwf_execute_dft_c2r (asPlan (inversePlan), asComplex (spectrumBuffer.data()), realBuffer.data());
    std::memcpy (output, realBuffer.data(), n * sizeof (float));
}

void RealFft::autocorrelate (const float* input, int numInput, float* spectrum, float* output) noexcept
{
    if (! isReady())
        return;

    const auto n = (std::size_t) size;
    const auto count = (std::size_t) std::clamp (numInput, 0, size);

    // Zero padding beyond the input keeps the circular transform from folding
    // lags of up to n - count onto each other.
    std::memmove (output, input, count * sizeof (float));
    std::fill (output + count, output + n, 0.0f);

    forward (output, spectrum);
    autocorrelationOfSpectrum (spectrum, spectrum, output);
}

void RealFft::autocorrelationOfSpectrum (const float* spectrum, float* scratch, float* output) noexcept
{
    if (! isReady())
        return;

    const auto n = (std::size_t) size;

    // Power spectrum, with the inverse's 1/N applied here, where the pass is
    // half as long (for a power of two, scaling before or after the linear
    // inverse gives the same bits).
    const auto bins = n / 2 + 1;
#if ZELK_FFT_AVX2
    if (wide)
        powerSpectrumAvx2 (spectrum, scratch, bins, getScale());
    else
#endif
        powerSpectrum (spectrum, scratch, bins, getScale());

    // The scratch is the caller's, so the destructive inverse may run on it
    // directly.
    if (hasPlanAlignment (scratch) && hasPlanAlignment (output) && ! overlaps (scratch, n + 2, output, n))
        fftwf_execute_dft_c2r (asPlan (inversePlan), asComplex (scratch), output);
    else
        inverse (scratch, output);
}
} // namespace zelk::platform
