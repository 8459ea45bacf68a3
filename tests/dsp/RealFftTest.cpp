/*
 * Checks RealFft: the forward transform against a plain double-precision DFT in the CCS layout
 * (real and imaginary parts of bins 0 to n/2 interleaved in n + 2 floats), and the unscaled
 * inverse giving n times the input. Neither transform may change its input. Further tests cover
 * autocorrelation of a zero-padded signal, equal bits for unaligned and in-place buffers, rounding
 * of requested sizes, safe handling of an empty transform, and planning on several threads at
 * once.
 */
#include "platform/RealFft.h"

#include "TestSignals.h"
#include "VectorForms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <thread>
#include <vector>

using zelk::platform::AlignedBuffer;
using zelk::platform::RealFft;

namespace
{
std::vector<std::complex<double>> plainDft (const std::vector<float>& x)
{
    const auto n = x.size();
    // A real input of n samples has n/2 + 1 distinct bins.
    std::vector<std::complex<double>> bins (n / 2 + 1);
    for (std::size_t k = 0; k < bins.size(); ++k)
    {
        std::complex<double> sum;
        for (std::size_t j = 0; j < n; ++j)
        {
            // The index product modulo n keeps the angle small and exact.
            const auto angle = -2.0 * kestra_test::pi * (double) ((k * j) % n) / (double) n;
            sum += (double) x[j] * std::complex<double> (std::cos (angle), std::sin (angle));
        }
        bins[k] = sum;
    }
    return bins;
}

// size must be at least x.size(); any space after x keeps what the buffer starts with.
AlignedBuffer<float> alignedCopy (const std::vector<float>& x, std::size_t size)
{
    AlignedBuffer<float> buffer { size };
    std::copy (x.begin(), x.end(), buffer.begin());
    return buffer;
}
} // namespace

class RealFftSizes : public ::testing::TestWithParam<int>
{
};

TEST_P (RealFftSizes, ForwardMatchesAPlainDftInTheCcsLayoutAndTheInverseGivesNTimesTheInput)
{
    const int n = GetParam();
    RealFft fft { n };
    ASSERT_TRUE (fft.isReady());
    ASSERT_EQ (fft.getSize(), n);
    ASSERT_EQ (fft.getNumBins(), n / 2 + 1);

    const auto x = kestra_test::whiteNoise (n, 0.3f, (std::uint64_t) n);
    auto input = alignedCopy (x, (std::size_t) n);
    AlignedBuffer<float> spectrum { (std::size_t) n + 2 };
    fft.forward (input.data(), spectrum.data());

    // A float FFT's error grows like sqrt (n) log n; against the spectrum's
    // typical magnitude of sqrt (n) times the RMS this stays far below 1e-5.
    const auto reference = plainDft (x);
    // For n = 1024: 2e-6 × 32 × 10 × 0.3 ≈ 1.9e-4.
    const auto tolerance = 2e-6 * std::sqrt ((double) n) * std::log2 ((double) n) * 0.3;
    for (int k = 0; k <= n / 2; ++k)
    {
        EXPECT_NEAR (spectrum[(std::size_t) (2 * k)], reference[(std::size_t) k].real(), tolerance) << "bin " << k;
        EXPECT_NEAR (spectrum[(std::size_t) (2 * k + 1)], reference[(std::size_t) k].imag(), tolerance) << "bin " << k;
    }
    // The imaginary parts of the DC and Nyquist bins are exactly zero.
    EXPECT_EQ (spectrum[1], 0.0f);
    EXPECT_EQ (spectrum[(std::size_t) n + 1], 0.0f);

    for (std::size_t j = 0; j < x.size(); ++j)
        ASSERT_EQ (input[j], x[j]) << "the forward transform must leave its input alone";

    AlignedBuffer<float> back { (std::size_t) n };
    const auto spectrumBefore = std::vector<float> (spectrum.begin(), spectrum.end());
    fft.inverse (spectrum.data(), back.data());
    for (int j = 0; j < n; ++j)
        ASSERT_NEAR (back[(std::size_t) j], (float) n * x[(std::size_t) j], 1e-5 * n * std::log2 ((double) n)) << "sample " << j;
    // The inverse receives the spectrum and must leave it unchanged.
    EXPECT_EQ (std::vector<float> (spectrum.begin(), spectrum.end()), spectrumBefore)
        << "the inverse must work on a copy of its input";
}

INSTANTIATE_TEST_SUITE_P (PowersOfTwo, RealFftSizes, ::testing::Values (8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192));

TEST (RealFft, AutocorrelationIsTheLinearOneWithoutWrapAround)
{
    constexpr int n = 256; // transform size; the input is half of it
    // Half the transform size of input, so the zero padding keeps circular products from wrapping
    // into lags up to n/2.
    const auto x = kestra_test::whiteNoise (n / 2, 0.5f, 3);
    const auto linear = [&] (int lag)
    {
        double sum = 0.0;
        for (int j = 0; j + lag < n / 2; ++j)
            sum += (double) x[(std::size_t) j] * (double) x[(std::size_t) (j + lag)];
        return sum;
    };

    std::vector<float> first;
    // The body runs once per vector form, and each run must reproduce the first run's bits.
    kestra_test::forEachVectorForm ([&]
        {
            RealFft fft { n };
            AlignedBuffer<float> spectrum { n + 2 };
            AlignedBuffer<float> r { n };
            fft.autocorrelate (x.data(), n / 2, spectrum.data(), r.data());

            // Lags up to n/2 are the linear autocorrelation (n/2 itself is
            // 0); the upper half holds the negative lags, r(n - lag).
            for (int lag = 0; lag <= n / 2; ++lag)
                ASSERT_NEAR (r[(std::size_t) lag], linear (lag), 2e-5) << "lag " << lag;
            for (int lag = n / 2 + 1; lag < n; ++lag)
                ASSERT_NEAR (r[(std::size_t) lag], linear (n - lag), 2e-5) << "lag " << lag;

            // The power spectrum's vector forms make the same bits (its 129
            // bins end in a group that is not whole).
            if (first.empty())
                first.assign (r.data(), r.data() + n);
            else
                EXPECT_TRUE (std::equal (first.begin(), first.end(), r.data()));
        });
}

TEST (RealFft, UnalignedAndOverlappingBuffersGiveTheSameBits)
{
    constexpr int n = 64;
    RealFft fft { n };
    const auto x = kestra_test::whiteNoise (n, 0.2f, 5);

    auto aligned = alignedCopy (x, n);
    AlignedBuffer<float> spectrum { n + 2 };
    AlignedBuffer<float> back { n };
    fft.forward (aligned.data(), spectrum.data());
    fft.inverse (spectrum.data(), back.data());

    // One float past a 64-byte boundary: misaligned for every SIMD width.
    std::vector<float> storage (4 * n + 64);
    float* input = storage.data() + 1;
    // Input covers floats 1 to 64 and output 67 to 132 of the same storage, both off the storage's
    // start.
    float* output = storage.data() + n + 3;
    std::copy (x.begin(), x.end(), input);
    fft.forward (input, output);
    for (int k = 0; k < n + 2; ++k)
        ASSERT_EQ (output[k], spectrum[(std::size_t) k]);

    // In place: spectrum over its own input.
    std::vector<float> inPlace (storage.size());
    std::copy (x.begin(), x.end(), inPlace.begin());
    // Input and spectrum share one buffer, which has room for the n + 2 outputs.
    fft.forward (inPlace.data(), inPlace.data());
    for (int k = 0; k < n + 2; ++k)
        ASSERT_EQ (inPlace[(std::size_t) k], spectrum[(std::size_t) k]);

    // The inverse from and to these offset pointers must match the aligned result bit for bit.
    fft.inverse (output, input);
    for (int j = 0; j < n; ++j)
        ASSERT_EQ (input[j], back[(std::size_t) j]);
}

TEST (RealFft, SizesRoundToThePowerOfTwoOfTheNearestOrder)
{
    struct Case
    {
        int requested, expected;
    };
    // Sizes round in log2: 1400 gives 10.45, so 1024, and 1500 gives 10.55, so 2048. The top is 1
    // << 16, the smallest size is 2, and zero or negative requests give an empty, unready
    // transform.
    for (const auto c : { Case { 1024, 1024 }, Case { 1000, 1024 }, Case { 1500, 2048 }, Case { 1400, 1024 }, Case { 3, 4 }, Case { 1, 2 }, Case { 1 << 30, 1 << 16 }, Case { 0, 0 }, Case { -8, 0 } })
    {
        RealFft fft { c.requested };
        EXPECT_EQ (fft.getSize(), c.expected) << c.requested;
        EXPECT_EQ (fft.isReady(), c.expected > 0) << c.requested;
    }

    // An empty transform leaves the caller's buffers alone.
    RealFft empty;
    std::vector<float> buffer (8, 7.0f);
    empty.forward (buffer.data(), buffer.data());
    empty.inverse (buffer.data(), buffer.data());
    empty.autocorrelate (buffer.data(), 4, buffer.data(), buffer.data());
    EXPECT_EQ (buffer, std::vector<float> (8, 7.0f));
}

TEST (RealFft, PlansOnSeveralThreadsAtOnce)
{
    // Plug-in instances prepare on different host threads; FFTW's planner
    // must not be entered by two of them unguarded.
    constexpr int numThreads = 8;
    std::vector<int> failures (numThreads, 0);
    std::vector<std::thread> threads;

    for (int t = 0; t < numThreads; ++t)
    {
        threads.emplace_back ([t, &failures]
            {
            for (int round = 0; round < 20; ++round)
            {
                // Each thread cycles through sizes 8 to 8192, offset by its index, so threads plan
                // different sizes at the same time.
                const int n = 8 << ((t + round) % 11);
                RealFft fft { n };
                AlignedBuffer<float> impulse { (std::size_t) n };
                AlignedBuffer<float> spectrum { (std::size_t) n + 2 };
                impulse[0] = 1.0f;
                fft.forward (impulse.data(), spectrum.data());
                // A unit impulse transforms to exactly 1 + 0i in every bin.
                for (int k = 0; k <= n / 2; ++k)
                    if (spectrum[(std::size_t) (2 * k)] != 1.0f || spectrum[(std::size_t) (2 * k + 1)] != 0.0f)
                        ++failures[(std::size_t) t];
                // Doubling reaches sizes up to 16384.
                fft.setSize (n * 2); // re-plans, destroying the old plans
                if (! fft.isReady())
                    ++failures[(std::size_t) t];
            } });
    }
    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (failures, std::vector<int> (numThreads, 0));
}
