#include "platform/RealFft.h"
#include "product/processor/dsp/SpectralFeatures.h"
#include "product/processor/dsp/WindowFunction.h"
#include "product/processor/dsp/YinAnalyser.h"

#include "TestSignals.h"
#include "VectorForms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

using namespace zelk;

TEST (YinAnalyser, FindsThePeriodOfTonesAcrossTheRange)
{
    constexpr double rate = 44100.0;
    YinAnalyser yin { 1024 };

    for (const double frequency : { 110.0, 220.0, 440.0, 1000.0, 3000.0 })
    {
        const auto x = kestra_test::sine (1024, frequency, rate, 0.5f);
        const auto result = yin.analyse (x.data());
        EXPECT_GT (result.periodicity, 0.95f) << frequency;
        EXPECT_NEAR (result.frequency * rate, frequency, frequency * 0.01) << frequency;
    }
}

TEST (YinAnalyser, NoiseHasLittlePeriodicityAndSilenceNone)
{
    YinAnalyser yin { 1024 };

    for (std::uint64_t seed = 1; seed <= 5; ++seed)
    {
        const auto noise = kestra_test::whiteNoise (1024, 0.1f, seed);
        EXPECT_LT (yin.analyse (noise.data()).periodicity, 0.5f) << seed;
    }

    const auto quiet = kestra_test::silence (1024);
    const auto result = yin.analyse (quiet.data());
    EXPECT_EQ (result.periodicity, 0.0f);
    EXPECT_TRUE (std::isfinite (result.frequency));
}

namespace
{
// The method read plainly: direct autocorrelation in double precision,
// energies and sums one step at a time, the search lag by lag.
YinAnalyser::Result plainYin (const std::vector<float>& x)
{
    const int n = (int) x.size();
    const int h = n / 2;
    std::vector<float> r ((std::size_t) h), d ((std::size_t) h), c ((std::size_t) h);
    for (int t = 0; t < h; ++t)
    {
        double sum = 0.0;
        for (int j = 0; j + t < n; ++j)
            sum += (double) x[(std::size_t) j] * x[(std::size_t) (j + t)];
        r[(std::size_t) t] = (float) sum;
    }
    float e = 0.0f;
    for (const auto v : x)
        e += v * v;
    float head = e, tail = e, q = 0.0f;
    d[0] = 0.0f;
    for (int t = 0; t < h; ++t)
    {
        if (t > 0)
            d[(std::size_t) t] = (tail + head - 2.0f * r[(std::size_t) t]) * (1.0f + q * (0.5528f + q * (-0.0152f + q * 0.4624f)));
        head -= x[(std::size_t) (n - 1 - t)] * x[(std::size_t) (n - 1 - t)];
        tail -= x[(std::size_t) t] * x[(std::size_t) t];
        q += 1.0f / (float) h;
    }
    float s = 0.0f;
    c[0] = 1.0f;
    for (int t = 1; t < h; ++t)
    {
        s += d[(std::size_t) t];
        c[(std::size_t) t] = (float) t * d[(std::size_t) t] / s;
    }
    float best = 1.0f;
    int bestLag = 1, limit = h - 1;
    for (int t = 1; t < limit;)
    {
        const auto i = (std::size_t) t;
        if (c[i] >= c[i - 1] || c[i] > c[i + 1])
        {
            ++t;
            continue;
        }
        const auto v = c[i] - 0.0625f * (c[i + 1] - c[i - 1]) * (c[i + 1] - c[i - 1]) / ((c[i + 1] + c[i - 1]) * 0.5f - c[i]);
        if (v < best)
        {
            best = v;
            bestLag = t;
            if (v < 0.1f)
                limit = std::min (limit, t + t / 5 + 1);
        }
        t += 2;
    }
    const auto a = d[(std::size_t) bestLag - 1], b = d[(std::size_t) bestLag], cc = d[(std::size_t) bestLag + 1];
    const auto w = (cc - a) * 0.25f, z = (a + cc) * 0.5f - b;
    const auto offset = std::abs (w) < std::abs (z) ? -w / z : 0.0f;
    return { 1.0f / ((float) bestLag + offset), std::clamp (1.0f - best, 0.0f, 1.0f) };
}
} // namespace

TEST (YinAnalyser, MatchesAPlainReadingOfTheMethod)
{
    // The analyser reorders sums and searches four or eight lags at a time;
    // the results must be those of the plain method, within rounding, for
    // every vector form, at the smallest frame sizes (eight lags per step
    // start at 16) and at the detector's.
    for (const int n : { 8, 16, 64, 1024 })
    {
        std::vector<std::vector<float>> frames;
        for (std::uint64_t seed = 1; seed <= 20; ++seed)
            frames.push_back (kestra_test::whiteNoise ((std::size_t) n, 0.1f, seed));
        for (const double f : { 97.0, 220.0, 1234.5, 5000.0 })
        {
            auto x = kestra_test::sine ((std::size_t) n, f, 44100.0, 0.3f);
            const auto noise = kestra_test::whiteNoise ((std::size_t) n, 0.1f, (std::uint64_t) f);
            for (std::size_t i = 0; i < x.size(); ++i)
                x[i] += noise[i];
            frames.push_back (x);
        }
        auto onset = kestra_test::sine ((std::size_t) n, 440.0, 44100.0, 0.3f); // silence, then a tone
        std::fill (onset.begin(), onset.begin() + n * 700 / 1024, 0.0f);
        frames.push_back (onset);

        kestra_test::forEachVectorForm ([&]
            {
                YinAnalyser yin { n };
                for (std::size_t i = 0; i < frames.size(); ++i)
                {
                    const auto expected = plainYin (frames[i]);
                    const auto result = yin.analyse (frames[i].data());
                    EXPECT_NEAR (result.periodicity, expected.periodicity, 2e-3f) << "size " << n << " frame " << i;
                    EXPECT_NEAR (result.frequency, expected.frequency, expected.frequency * 1e-3f) << "size " << n << " frame " << i;
                }
            });
    }
}

TEST (YinAnalyser, FrameSizesRoundAndAnEmptyAnalyserFindsNothing)
{
    YinAnalyser yin;
    EXPECT_FALSE (yin.isReady());
    const auto x = kestra_test::sine (64, 1000.0, 44100.0, 0.5f);
    EXPECT_EQ (yin.analyse (x.data()).periodicity, 0.0f);

    EXPECT_TRUE (yin.setFrameSize (1000));
    EXPECT_EQ (yin.getFrameSize(), 1024);
    EXPECT_TRUE (yin.setFrameSize (2));
    EXPECT_EQ (yin.getFrameSize(), YinAnalyser::minFrameSize);
    EXPECT_FALSE (yin.setFrameSize (-1));
    EXPECT_FALSE (yin.isReady());
}

TEST (WindowFunction, HammingIsThePeriodicForm)
{
    WindowFunction window;
    ASSERT_TRUE (window.fill (WindowFunction::Type::hamming, 1024));
    const auto* w = window.getTable();

    EXPECT_FLOAT_EQ (w[0], 0.53836f - 0.46164f);
    EXPECT_FLOAT_EQ (w[512], 1.0f); // the peak sits at F/2: the period is F, not F - 1
    for (int i = 1; i < 512; ++i)
        ASSERT_EQ (w[i], w[1024 - i]) << i;

    std::vector<float> ones (1024, 1.0f);
    window.apply (ones.data());
    EXPECT_EQ (ones[300], w[300]);

    EXPECT_FALSE (window.fill (WindowFunction::Type::hamming, 0));
    EXPECT_EQ (window.getLength(), 0);
}

TEST (WindowFunction, AppliedToTheSpectrumMatchesWindowingTheFrame)
{
    // The brightness windows the frame on its transform: from the N-point
    // transform itself (stride 1) and from every other bin of the transform
    // of the frame zero-padded to 2N (stride 2), as the detector does. Bounds
    // that take in bin 0 and the Nyquist bin (mirrored neighbours), and ones
    // beyond the spectrum, which are clamped.
    using zelk::platform::AlignedBuffer;
    using zelk::platform::RealFft;
    constexpr int n = 256;
    const auto x = kestra_test::whiteNoise (n, 0.3f, 11);

    for (const auto type : { WindowFunction::Type::hamming, WindowFunction::Type::hann })
    {
        WindowFunction window;
        ASSERT_TRUE (window.fill (type, n));

        RealFft fft { n }, padded { 2 * n };
        AlignedBuffer<float> frame { n }, twice { 2 * n }, direct { n + 2 }, own { n + 2 }, wide { 2 * n + 2 };
        std::copy (x.begin(), x.end(), frame.data());
        std::copy (x.begin(), x.end(), twice.data());
        fft.forward (frame.data(), own.data());
        padded.forward (twice.data(), wide.data());
        window.apply (frame.data());
        fft.forward (frame.data(), direct.data());

        for (const auto& [start, end] : { std::pair { 0, n / 2 + 1 }, std::pair { 3, 90 }, std::pair { -5, 400 }, std::pair { n / 2, n / 2 + 1 } })
            for (const int stride : { 1, 2 })
            {
                std::vector<float> out ((std::size_t) n + 2, -99.0f);
                window.applyToSpectrum (stride == 1 ? own.data() : wide.data(), stride, start, end, out.data());
                for (int m = 0; m <= n / 2; ++m)
                {
                    const auto i = (std::size_t) (2 * m);
                    if (m < std::max (start, 0) || m >= end)
                    {
                        ASSERT_EQ (out[i], -99.0f) << "bin " << m << " lies outside the bounds";
                        continue;
                    }
                    ASSERT_NEAR (out[i], direct[i], 2e-5f) << "bin " << m << " stride " << stride;
                    ASSERT_NEAR (out[i + 1], direct[i + 1], 2e-5f) << "bin " << m << " stride " << stride;
                }
            }
    }
}

TEST (YinAnalyser, ItsFrameBufferAndPaddedSpectrum)
{
    // Filling the analyser's own buffer analyses the same as handing it a
    // frame, and the padded transform holds the frame's own transform in its
    // even bins.
    using zelk::platform::AlignedBuffer;
    using zelk::platform::RealFft;
    constexpr int n = 512;
    const auto x = kestra_test::whiteNoise (n, 0.2f, 5);

    YinAnalyser handed { n }, filled { n };
    const auto a = handed.analyse (x.data());
    std::copy (x.begin(), x.end(), filled.getFrameBuffer());
    const auto b = filled.analyseFrameBuffer();
    EXPECT_EQ (a.periodicity, b.periodicity);
    EXPECT_EQ (a.frequency, b.frequency);
    EXPECT_TRUE (std::equal (x.begin(), x.end(), filled.getFrameBuffer())) << "the frame buffer is left as it was";

    RealFft fft { n };
    AlignedBuffer<float> frame { n }, own { n + 2 };
    std::copy (x.begin(), x.end(), frame.data());
    fft.forward (frame.data(), own.data());
    const auto* padded = filled.getPaddedSpectrum();
    for (int m = 0; m <= n / 2; ++m)
    {
        ASSERT_NEAR (padded[4 * m], own[(std::size_t) (2 * m)], 1e-4f) << m;
        ASSERT_NEAR (padded[4 * m + 1], own[(std::size_t) (2 * m + 1)], 1e-4f) << m;
    }

    YinAnalyser empty;
    EXPECT_EQ (empty.getFrameBuffer(), nullptr);
    EXPECT_EQ (empty.getPaddedSpectrum(), nullptr);
    EXPECT_EQ (empty.analyseFrameBuffer().periodicity, 0.0f);
}

TEST (SpectralFeatures, MagnitudesIncludingTheScalarTail)
{
    // Seven values: one group of four and a tail of three.
    const std::vector<float> re { 3, 0, -5, 8, 0, 1, 6 };
    const std::vector<float> im { 4, 2, 12, -6, 0, 0, -8 };
    std::vector<float> out (7);
    computeMagnitudes (re.data(), im.data(), out.data(), 7, 0.5f);
    EXPECT_EQ (out, (std::vector<float> { 2.5f, 1.0f, 6.5f, 5.0f, 0.0f, 0.5f, 5.0f }));
}

TEST (SpectralFeatures, CentroidWeighsBinsWithinTheirBounds)
{
    // 9 bins over 0..4000 Hz at 8 kHz: 500 Hz apart.
    std::vector<float> mags (9, 0.0f);
    mags[2] = 1.0f;
    mags[6] = 3.0f;

    struct Case
    {
        int start, end;
        float centroid;
        double sum;
    };
    for (const auto c : { Case { 0, 9, 2500.0f, 4.0 }, // (1000 + 3 * 3000) / 4
             Case { 0, -1, 2500.0f, 4.0 }, // negative end: all bins
             Case { 0, 50, 2500.0f, 4.0 }, // end beyond the count: all bins
             Case { 3, 9, 3000.0f, 3.0 },
             Case { 0, 6, 1000.0f, 1.0 }, // the end bin is excluded
             Case { 7, 9, 0.0f, 0.0 }, // nothing there
             Case { -4, 3, 1000.0f, 1.0 } })
    {
        const auto result = spectralCentroid (mags.data(), 9, 8000.0, c.start, c.end);
        EXPECT_FLOAT_EQ (result.centroid, c.centroid) << c.start << ".." << c.end;
        EXPECT_DOUBLE_EQ (result.magnitudeSum, c.sum) << c.start << ".." << c.end;
    }
}

TEST (SpectralFeatures, CentroidOfAnInterleavedSpectrumMatchesMagnitudesThenCentroid)
{
    // A noisy spectrum of 257 bins; bounds that start off the groups of four
    // and end in a scalar tail, or hold fewer bins than one group.
    std::vector<float> spectrum (2 * 257);
    std::uint32_t seed = 12345;
    for (auto& v : spectrum)
    {
        seed = seed * 1664525u + 1013904223u;
        v = (float) (seed >> 8) * (1.0f / 16777216.0f) - 0.5f;
    }

    std::vector<float> re (257), im (257), mags (257, 0.0f);
    for (std::size_t k = 0; k < 257; ++k)
    {
        re[k] = spectrum[2 * k];
        im[k] = spectrum[2 * k + 1];
    }

    for (const auto& [start, end] : { std::pair { 5, 128 }, std::pair { 0, 257 }, std::pair { 3, 6 }, std::pair { 10, 10 }, std::pair { -2, 300 } })
    {
        const auto from = std::max (start, 0), to = std::min (end, 257);
        computeMagnitudes (re.data() + from, im.data() + from, mags.data() + from, to - from, 1.0f / 512.0f);
        const auto separate = spectralCentroid (mags.data(), 257, 48000.0, start, end);
        const auto fused = spectralCentroidOfSpectrum (spectrum.data(), 257, 48000.0, start, end, 1.0f / 512.0f);
        EXPECT_EQ (fused.centroid, separate.centroid) << start << ".." << end;
        EXPECT_EQ (fused.magnitudeSum, separate.magnitudeSum) << start << ".." << end;
    }
}

TEST (SpectralFeatures, CentroidOfAWindowedSpectrumMatchesWindowingThenCentroid)
{
    // The detector's brightness: the window applied on the padded transform
    // and the centroid taken without storing the windowed bins. Bounds that
    // take in bin 0 or the Nyquist bin (mirrored neighbours), that end just
    // before the Nyquist bin (the spectrum's last groups of four), that start
    // off a group of four, hold fewer bins than one group, or reach beyond
    // the spectrum.
    using zelk::platform::AlignedBuffer;
    constexpr int n = 256;
    constexpr int bins = n / 2 + 1;
    AlignedBuffer<float> wide { 2 * n + 2 }, own { n + 2 };
    std::uint32_t seed = 777;
    for (std::size_t i = 0; i < wide.size(); ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        wide[i] = (float) (seed >> 8) * (1.0f / 16777216.0f) - 0.5f;
    }
    for (std::size_t i = 0; i < own.size(); i += 2)
    {
        own[i] = wide[2 * i];
        own[i + 1] = wide[2 * i + 1];
    }

    for (const auto type : { WindowFunction::Type::hamming, WindowFunction::Type::hann })
    {
        WindowFunction window;
        ASSERT_TRUE (window.fill (type, n));
        for (const auto& [start, end] : { std::pair { 0, bins }, std::pair { 2, 64 }, std::pair { 3, 127 }, std::pair { 5, 128 }, std::pair { 121, 129 }, std::pair { 7, 9 }, std::pair { -3, 500 } })
            for (const int stride : { 1, 2 })
            {
                std::vector<float> windowed (2 * (std::size_t) bins, 0.0f);
                window.applyToSpectrum (stride == 1 ? own.data() : wide.data(), stride, start, end, windowed.data());
                const auto separate = spectralCentroidOfSpectrum (windowed.data(), bins, 48000.0, start, end, 1.0f / (float) n);
                kestra_test::forEachVectorForm ([&]
                    {
                        const auto fused = spectralCentroidOfWindowedSpectrum (stride == 1 ? own.data() : wide.data(), stride, window, 48000.0, start, end, 1.0f / (float) n);
                        EXPECT_EQ (fused.centroid, separate.centroid) << start << ".." << end << " stride " << stride;
                        EXPECT_EQ (fused.magnitudeSum, separate.magnitudeSum) << start << ".." << end << " stride " << stride;
                        EXPECT_GT (fused.magnitudeSum, 0.0) << start << ".." << end;
                    });
            }
    }

    WindowFunction empty;
    EXPECT_EQ (spectralCentroidOfWindowedSpectrum (wide.data(), 2, empty, 48000.0, 0, bins, 1.0f).centroid, 0.0f);
}
