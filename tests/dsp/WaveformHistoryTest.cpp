// The waveform history: bucket and window arithmetic, bucket contents checked
// against the signal itself, rate changes, refusals, and the blob format.

#include "product/processor/dsp/WaveformHistory.h"
#include "product/processor/dsp/WaveformPoint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
using zelk::WaveformHistory;
using zelk::WaveformPoint;

// The product's set-ups: at construction, and after a prepare at a new rate.
constexpr float historySeconds = 4.5f;
constexpr float constructionView = 3.0f;
constexpr float preparedView = 4.0f;
constexpr int pointsPerView = 500;
constexpr double windowSeconds = 3.7;

// A signal whose every sample is known by its index: a sine with a slowly
// moving offset, so that neighbouring buckets differ.
float signalAt (std::int64_t k)
{
    const auto t = static_cast<double> (k);
    return static_cast<float> (0.6 * std::sin (t * 0.0123) + 0.3 * std::sin (t * 0.00021));
}

// Feeds numSamples of the signal from sample 0 on, in blocks of blockSize,
// stamping each block with its start time as the processor's clock does.
void feed (WaveformHistory& history, double rate, std::int64_t numSamples, int blockSize, std::int64_t firstSample = 0)
{
    std::vector<float> block (static_cast<std::size_t> (blockSize));
    for (auto k = firstSample; k < firstSample + numSamples; k += blockSize)
    {
        const auto n = static_cast<int> (std::min<std::int64_t> (blockSize, firstSample + numSamples - k));
        for (int i = 0; i < n; ++i)
            block[static_cast<std::size_t> (i)] = signalAt (k + i);
        history.addBlock (block.data(), n, static_cast<double> (k) / rate);
    }
}

// The window that the processor's timer asks for: ending one sample before
// the newest time, 3.7 s long.
bool copyLatest (WaveformHistory& history, std::vector<WaveformPoint>& points)
{
    const auto newest = history.getNewest();
    const auto t1 = newest.newestTime - newest.samplePeriod;
    return history.copyWindow (t1 - windowSeconds, t1, points);
}

// Every point's extremes against the signal samples of its bucket.
void expectPointsMatchSignal (const std::vector<WaveformPoint>& points, double rate, int bucketSamples)
{
    for (const auto& point : points)
    {
        const auto first = static_cast<std::int64_t> (std::llround (point.time * rate));
        ASSERT_EQ (first % bucketSamples, 0) << "buckets start on multiples of their length";
        float lo = signalAt (first), hi = lo;
        for (std::int64_t k = first; k < first + bucketSamples; ++k)
        {
            lo = std::min (lo, signalAt (k));
            hi = std::max (hi, signalAt (k));
        }
        ASSERT_EQ (point.minimum, lo) << "at " << point.time << " s";
        ASSERT_EQ (point.maximum, hi) << "at " << point.time << " s";
    }
}

struct SetupCase
{
    float length;
    float view;
    double rate;
    int points;
    int levels;
    int finestBuckets;
    int finestBucketSamples;
};

TEST (WaveformHistory, SetupBuildsTheLevelsTheArithmeticGives)
{
    const SetupCase cases[] = {
        { historySeconds, constructionView, 44100.0, pointsPerView, 1, 749, 265 }, // the construction set-up
        { historySeconds, preparedView, 48000.0, pointsPerView, 1, 563, 384 }, // after a prepare at 48 kHz
        { historySeconds, preparedView, 96000.0, pointsPerView, 1, 563, 768 },
        { historySeconds, constructionView, 500.0, pointsPerView, 1, 751, 6 }, // the rate counts as at least 1000 Hz
        { 45.0f, constructionView, 44100.0, pointsPerView, 4, 7489, 265 }, // a long history gets coarser levels
    };

    for (const auto& c : cases)
    {
        WaveformHistory history;
        history.setup (c.length, c.view, c.rate, c.points);
        EXPECT_EQ (history.getNumLevels(), c.levels) << c.rate << " Hz, " << c.points << " points";
        EXPECT_EQ (history.getBucketCount (0), c.finestBuckets) << c.rate;
        EXPECT_EQ (history.getBucketSamples (0), c.finestBucketSamples) << c.rate;
    }

    WaveformHistory coarse;
    coarse.setup (45.0f, constructionView, 44100.0, pointsPerView);
    EXPECT_EQ (coarse.getBucketCount (1), 3745);
    EXPECT_EQ (coarse.getBucketSamples (1), 530);
    EXPECT_EQ (coarse.getBucketCount (2), 1873);
    EXPECT_EQ (coarse.getBucketSamples (2), 1060);
    EXPECT_EQ (coarse.getBucketCount (3), 937);
    EXPECT_EQ (coarse.getBucketSamples (3), 2120);
}

TEST (WaveformHistory, WindowAfterTenSecondsAtEveryBlockSize)
{
    constexpr double rate = 44100.0;
    constexpr int bucket = 265;

    for (const int blockSize : { 1, 7, 64, 265, 512, 1024, 4096 })
    {
        WaveformHistory history;
        history.setup (historySeconds, constructionView, rate, pointsPerView);
        feed (history, rate, 441000, blockSize);

        std::vector<WaveformPoint> points;
        ASSERT_TRUE (copyLatest (history, points)) << blockSize;
        ASSERT_EQ (points.size(), 615u) << blockSize;

        for (std::size_t i = 1; i < points.size(); ++i)
            ASSERT_NEAR (points[i].time - points[i - 1].time, bucket / rate, 1e-9) << blockSize;

        // The window ends with the newest completed bucket.
        const auto newestComplete = std::floor (441000.0 / bucket) * bucket / rate;
        EXPECT_NEAR (points.back().time + bucket / rate, newestComplete, 1e-9) << blockSize;
        EXPECT_NEAR (points.back().time - points.front().time, 614 * bucket / rate, 1e-9);

        expectPointsMatchSignal (points, rate, bucket);
    }
}

TEST (WaveformHistory, WindowAfterAPrepareAt48kHz)
{
    constexpr double rate = 48000.0;
    WaveformHistory history;
    history.setup (historySeconds, constructionView, 44100.0, pointsPerView);
    history.setup (historySeconds, preparedView, rate, pointsPerView);
    feed (history, rate, 480000, 480);

    std::vector<WaveformPoint> points;
    ASSERT_TRUE (copyLatest (history, points));
    EXPECT_EQ (points.size(), 462u);
    EXPECT_NEAR (points[1].time - points[0].time, 384 / rate, 1e-9);
    expectPointsMatchSignal (points, rate, 384);
}

TEST (WaveformHistory, CoarserLevelsMergePairsOfBuckets)
{
    constexpr double rate = 44100.0;
    WaveformHistory history;
    history.setup (45.0f, constructionView, rate, pointsPerView);
    feed (history, rate, 60 * 44100, 333);

    // 30 s in 500 points wants 2646 samples a point: the 2120-sample level.
    std::vector<WaveformPoint> points;
    const auto newest = history.getNewest();
    const auto t1 = newest.newestTime - newest.samplePeriod;
    ASSERT_TRUE (history.copyWindow (t1 - 30.0, t1, points));
    EXPECT_EQ (points.size(), 624u); // truncate(30 s × rate / 2120)
    EXPECT_NEAR (points[1].time - points[0].time, 2120 / rate, 1e-9);
    expectPointsMatchSignal (points, rate, 2120);

    // 10 s wants 882 a point: the 530-sample level.
    ASSERT_TRUE (history.copyWindow (t1 - 10.0, t1, points));
    EXPECT_NEAR (points[1].time - points[0].time, 530 / rate, 1e-9);
    expectPointsMatchSignal (points, rate, 530);

    // A short window falls back to the finest level.
    ASSERT_TRUE (history.copyWindow (t1 - 0.1, t1, points));
    EXPECT_NEAR (points[1].time - points[0].time, 265 / rate, 1e-9);
}

TEST (WaveformHistory, ARateChangeLosesThePointsButKeepsTheClock)
{
    WaveformHistory history;
    history.setup (historySeconds, constructionView, 44100.0, pointsPerView);
    feed (history, 44100.0, 44100, 512);
    const auto before = history.getNewest();
    ASSERT_TRUE (before.hasData);

    history.setup (historySeconds, preparedView, 48000.0, pointsPerView);
    const auto after = history.getNewest();
    EXPECT_TRUE (after.hasData) << "once set, stays set";
    EXPECT_EQ (after.newestTime, before.newestTime);
    EXPECT_DOUBLE_EQ (after.samplePeriod, 1.0 / 48000.0);
    EXPECT_EQ (history.getSampleRate(), 48000.0);
    EXPECT_EQ (history.getLengthSeconds(), historySeconds);

    std::vector<WaveformPoint> points;
    EXPECT_FALSE (copyLatest (history, points)) << "no bucket at the new rate yet";
    EXPECT_TRUE (points.empty());

    // Less than one bucket is still nothing; the first whole bucket is something.
    std::vector<float> block (383, 0.25f);
    history.addBlock (block.data(), 383, after.newestTime);
    EXPECT_FALSE (copyLatest (history, points));
    history.addBlock (block.data(), 1, after.newestTime + 383 / 48000.0);
    const auto newest = history.getNewest().newestTime;
    ASSERT_TRUE (history.copyWindow (newest - 1.5 * 384 / 48000.0, newest - 1 / 48000.0, points));
    ASSERT_EQ (points.size(), 1u);
    EXPECT_EQ (points[0].minimum, 0.25f);
    EXPECT_NEAR (points[0].time, after.newestTime, 1e-9);
}

TEST (WaveformHistory, RefusesWhatItCannotAnswer)
{
    std::vector<WaveformPoint> points { { 1.0, 0.0f, 0.0f } };

    WaveformHistory empty;
    EXPECT_FALSE (empty.copyWindow (0.0, 1.0, points)) << "no levels before set-up";
    EXPECT_TRUE (points.empty());
    float sample = 1.0f;
    empty.addBlock (&sample, 1, 0.0);
    EXPECT_FALSE (empty.getNewest().hasData);

    WaveformHistory history;
    history.setup (historySeconds, constructionView, 44100.0, pointsPerView);
    EXPECT_FALSE (history.copyWindow (0.0, 0.1, points)) << "no completed bucket yet";

    feed (history, 44100.0, 441000, 512);
    const auto t1 = history.getNewest().newestTime;
    EXPECT_FALSE (history.copyWindow (t1 - 5.0, t1, points)) << "longer than the history";
    EXPECT_FALSE (history.copyWindow (t1 - 1.0, t1 + 0.5, points)) << "ends after the newest time";
    EXPECT_FALSE (history.copyWindow (t1 - 0.5, t1 - 1.0, points)) << "ends before it starts";
    EXPECT_FALSE (history.copyWindow (std::nan (""), t1, points));
    EXPECT_FALSE (history.copyWindow (-1.0e300, t1, points));
    EXPECT_TRUE (history.copyWindow (t1 - 1.0, t1, points));

    // Set-ups that make no sense leave no levels rather than a broken history.
    for (const auto bad : { 0.0f, -1.0f, std::nanf (""), INFINITY })
    {
        WaveformHistory h;
        h.setup (bad, constructionView, 44100.0, pointsPerView);
        EXPECT_EQ (h.getNumLevels(), 0);
        h.setup (historySeconds, bad, 44100.0, pointsPerView);
        EXPECT_EQ (h.getNumLevels(), 0);
    }
    WaveformHistory h;
    h.setup (historySeconds, constructionView, std::nan (""), pointsPerView);
    EXPECT_EQ (h.getNumLevels(), 0);
    h.setup (historySeconds, constructionView, 44100.0, 0);
    EXPECT_EQ (h.getNumLevels(), 0);
    h.setup (historySeconds, constructionView, 44100.0, 1); // one point per view: the level chain must end
    EXPECT_GE (h.getNumLevels(), 1);
}

TEST (WaveformHistory, AGateKeepsItsZerosAndOnes)
{
    constexpr double rate = 44100.0;
    WaveformHistory history;
    history.setup (historySeconds, constructionView, rate, pointsPerView);

    std::vector<float> gate (44100 * 5);
    for (std::size_t i = 0; i < gate.size(); ++i)
        gate[i] = (i / 1000) % 3 == 0 ? 1.0f : 0.0f;
    for (std::size_t k = 0; k < gate.size(); k += 512)
        history.addBlock (gate.data() + k, static_cast<int> (std::min<std::size_t> (512, gate.size() - k)), static_cast<double> (k) / rate);

    std::vector<WaveformPoint> points;
    ASSERT_TRUE (copyLatest (history, points));
    bool sawEdge = false;
    for (const auto& p : points)
    {
        EXPECT_TRUE (p.minimum == 0.0f || p.minimum == 1.0f);
        EXPECT_TRUE (p.maximum == 0.0f || p.maximum == 1.0f);
        EXPECT_LE (p.minimum, p.maximum);
        sawEdge = sawEdge || (p.minimum == 0.0f && p.maximum == 1.0f);
    }
    EXPECT_TRUE (sawEdge) << "a bucket holding both values reads 0..1";
}

TEST (WaveformPoint, BlobBytesAreLittleEndianAndRoundTrip)
{
    const std::vector<WaveformPoint> points { { 1.0, -0.5f, 2.0f }, { 3.25, 0.0f, 1.0f } };
    std::vector<unsigned char> blob (points.size() * zelk::waveformPointBytes);
    zelk::encodeWaveformPoints (points.data(), points.size(), blob.data());

    // 1.0 as an IEEE double, -0.5f and 2.0f as IEEE floats, least significant byte first.
    const unsigned char first[16] = { 0, 0, 0, 0, 0, 0, 0xf0, 0x3f, 0, 0, 0, 0xbf, 0, 0, 0, 0x40 };
    EXPECT_TRUE (std::equal (first, first + 16, blob.begin()));

    std::vector<WaveformPoint> decoded;
    zelk::decodeWaveformPoints (blob.data(), blob.size() + 5, decoded); // a partial point is ignored
    ASSERT_EQ (decoded.size(), 2u);
    for (std::size_t i = 0; i < points.size(); ++i)
    {
        EXPECT_EQ (decoded[i].time, points[i].time);
        EXPECT_EQ (decoded[i].minimum, points[i].minimum);
        EXPECT_EQ (decoded[i].maximum, points[i].maximum);
    }

    zelk::decodeWaveformPoints (nullptr, 32, decoded);
    EXPECT_TRUE (decoded.empty());
}
} // namespace

// Buckets fold their samples with strict comparisons that skip NaN and keep
// the first of equal values (so the sign of a zero is the first one seen), in
// whatever blocks they arrive: checked bit for bit against that plain fold on
// a signal of NaN stretches, signed zeros and ordinary values.
TEST (WaveformHistory, BucketsFoldNaNAndSignedZerosLikeThePlainComparison)
{
    constexpr double rate = 48000.0;
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto valueAt = [nan] (std::int64_t k)
    {
        switch ((k / 1001) % 7) // stretches longer than two buckets
        {
            case 0: return nan;
            case 1: return -0.0f;
            case 2: return 0.0f;
            case 3: return k % 8 == 1 ? -0.0f : (k % 8 == 4 ? 0.0f : 0.5f);
            case 4: return k % 3 == 0 ? nan : signalAt (k);
            case 5: return k % 5 == 0 ? -0.0f : std::abs (signalAt (k));
            default: return signalAt (k);
        }
    };
    const auto sameBits = [] (float a, float b)
    {
        std::uint32_t x = 0, y = 0;
        std::memcpy (&x, &a, sizeof (x));
        std::memcpy (&y, &b, sizeof (y));
        return x == y;
    };

    for (const int blockSize : { 1, 37, 64, 512, 4096 })
    {
        WaveformHistory history;
        history.setup (historySeconds, preparedView, rate, pointsPerView);
        const auto bucketSamples = history.getBucketSamples (0);

        const std::int64_t total = 48000 * 5;
        std::vector<float> block (static_cast<std::size_t> (blockSize));
        for (std::int64_t k = 0; k < total; k += blockSize)
        {
            const auto n = static_cast<int> (std::min<std::int64_t> (blockSize, total - k));
            for (int i = 0; i < n; ++i)
                block[static_cast<std::size_t> (i)] = valueAt (k + i);
            history.addBlock (block.data(), n, static_cast<double> (k) / rate);
        }

        std::vector<WaveformPoint> points;
        ASSERT_TRUE (copyLatest (history, points));
        for (const auto& point : points)
        {
            const auto first = static_cast<std::int64_t> (std::llround (point.time * rate));
            float lo = 1.0e8f, hi = -1.0e8f;
            for (std::int64_t k = first; k < first + bucketSamples; ++k)
            {
                const auto x = valueAt (k);
                if (x < lo)
                    lo = x;
                if (x > hi)
                    hi = x;
            }
            ASSERT_TRUE (sameBits (point.minimum, lo)) << "blocks of " << blockSize << ", bucket at " << first << ": " << point.minimum << " vs " << lo;
            ASSERT_TRUE (sameBits (point.maximum, std::max (lo, hi))) << "blocks of " << blockSize << ", bucket at " << first << ": " << point.maximum << " vs " << hi;
        }
    }
}
