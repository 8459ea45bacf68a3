#include "product/processor/dsp/WaveformHistory.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
    #include <emmintrin.h>
    #define KESTRA_HISTORY_SSE2 1
#else
    #define KESTRA_HISTORY_SSE2 0
#endif

namespace zelk
{
namespace
{
// Bounds that keep the bucket arithmetic inside int and the levels inside a
// sensible amount of memory, whatever a caller passes.
constexpr double maxSamplesPerBucket = 1.0e8;
constexpr double maxBucketCount = 1.0e7;
constexpr double maxSlotOffset = 1.0e9;

[[nodiscard]] bool isPositiveFinite (double x) noexcept { return std::isfinite (x) && x > 0.0; }

// Comparisons written so that a stray NaN is skipped rather than spread; of
// equal values the first one seen stays.
void absorbOneByOne (const float* x, int count, float& runningMin, float& runningMax) noexcept
{
    for (int k = 0; k < count; ++k)
    {
        if (x[k] < runningMin)
            runningMin = x[k];
        if (x[k] > runningMax)
            runningMax = x[k];
    }
}

/** Folds count samples into the running extremes, as absorbOneByOne does.
    Four lanes at a time: minps and maxps skip a NaN the same way, and values
    that compare equal are the same bits except for +0 and -0, so where the
    lanes met no -0 (nor do the running values hold one) their order cannot
    change the result; otherwise the samples are taken one by one. */
void absorbRange (const float* x, int count, float& runningMin, float& runningMax) noexcept
{
#if KESTRA_HISTORY_SSE2
    constexpr int minimumForLanes = 8;
    const auto lanes = count & ~3;
    if (lanes >= minimumForLanes)
    {
        const auto negativeZero = _mm_set1_epi32 (static_cast<int> (0x80000000u));
        auto lowest = _mm_set1_ps (runningMin);
        auto highest = _mm_set1_ps (runningMax);
        auto zeroSeen = _mm_or_si128 (_mm_cmpeq_epi32 (_mm_castps_si128 (lowest), negativeZero),
                                      _mm_cmpeq_epi32 (_mm_castps_si128 (highest), negativeZero));

        for (int k = 0; k < lanes; k += 4)
        {
            const auto v = _mm_loadu_ps (x + k);
            lowest = _mm_min_ps (v, lowest);
            highest = _mm_max_ps (v, highest);
            zeroSeen = _mm_or_si128 (zeroSeen, _mm_cmpeq_epi32 (_mm_castps_si128 (v), negativeZero));
        }

        if (_mm_movemask_epi8 (zeroSeen) == 0)
        {
            alignas (16) float lowLanes[4], highLanes[4];
            _mm_store_ps (lowLanes, lowest);
            _mm_store_ps (highLanes, highest);
            for (int lane = 0; lane < 4; ++lane)
            {
                if (lowLanes[lane] < runningMin)
                    runningMin = lowLanes[lane];
                if (highLanes[lane] > runningMax)
                    runningMax = highLanes[lane];
            }
            absorbOneByOne (x + lanes, count - lanes, runningMin, runningMax);
            return;
        }
    }
#endif
    absorbOneByOne (x, count, runningMin, runningMax);
}
} // namespace

void WaveformHistory::HistoryLevel::resetRunning() noexcept
{
    runningMin = initialMin;
    runningMax = initialMax;
}

void WaveformHistory::setup (float newLengthSeconds, float newViewSeconds, double newSampleRate, int newPointsPerView)
{
    const std::lock_guard<std::mutex> guard (lock);

    levels.clear();

    if (! isPositiveFinite (newLengthSeconds) || ! isPositiveFinite (newViewSeconds)
        || ! isPositiveFinite (newSampleRate) || newPointsPerView < 1)
        return;

    lengthSeconds = newLengthSeconds;
    viewSeconds = newViewSeconds;
    pointsPerView = newPointsPerView;
    sampleRate = std::max (newSampleRate, minimumSampleRate);
    samplePeriod = 1.0 / sampleRate;

    // Samples per bucket of the finest level: the view's duration per point,
    // computed in single precision (265 at 44.1 kHz with
    // a 3 s view of 500 points, 384 at 48 kHz with a 4 s view).
    const auto secondsPerPoint = newViewSeconds / static_cast<float> (newPointsPerView);
    const auto samplesPerBucket = static_cast<double> (secondsPerPoint) * sampleRate + 0.5;
    if (samplesPerBucket < 1.0 || samplesPerBucket > maxSamplesPerBucket)
        return;

    const auto buckets = static_cast<double> (newLengthSeconds) * sampleRate / std::trunc (samplesPerBucket);
    if (buckets > maxBucketCount)
        return;

    auto e = static_cast<int> (samplesPerBucket);
    auto g = e;
    auto f = static_cast<int> (buckets) + 1;

    while (f >= newPointsPerView)
    {
        HistoryLevel level;
        level.minima.assign (static_cast<std::size_t> (f), 0.0f);
        level.maxima.assign (static_cast<std::size_t> (f), 0.0f);
        level.samplesPerBucket = e;
        level.bucketSamples = g;
        level.remaining = e;
        levels.push_back (std::move (level));

        // Each coarser level halves the count; below 3 buckets it would not
        // shrink any more, so there is nothing coarser worth keeping.
        const auto previous = f;
        f = f / 2 + 1;
        if (f >= previous || g > static_cast<int> (maxSamplesPerBucket))
            break;
        e = 2;
        g *= 2;
    }
}

void WaveformHistory::addBlock (const float* samples, int numSamples, double startTime) noexcept
{
    const std::lock_guard<std::mutex> guard (lock);

    if (levels.empty() || samples == nullptr || numSamples < 0)
        return;

    bucketCompleted = false;
    addToFinestLevel (samples, numSamples, startTime);
    if (bucketCompleted)
        hasData = true;

    newestTime = startTime + numSamples * samplePeriod;
}

void WaveformHistory::addToFinestLevel (const float* samples, int numSamples, double startTime) noexcept
{
    auto& level = levels.front();
    const auto perBucket = level.samplesPerBucket;
    int i = 0;

    auto absorb = [&level, samples] (int from, int to) noexcept
    { absorbRange (samples + from, to - from, level.runningMin, level.runningMax); };

    if (level.remaining > 0 && level.remaining < perBucket)
    {
        const auto c = std::min (level.remaining, numSamples);
        absorb (0, c);
        level.remaining -= c;
        i = c;

        if (level.remaining == 0)
        {
            writeBucket (0, startTime + i * samplePeriod);
            level.remaining = perBucket;
        }
    }

    while (numSamples - i >= perBucket)
    {
        level.resetRunning();
        absorb (i, i + perBucket);
        i += perBucket;
        writeBucket (0, startTime + i * samplePeriod);
    }

    if (i < numSamples)
    {
        level.resetRunning();
        absorb (i, numSamples);
        level.remaining = perBucket - (numSamples - i);
    }
}

void WaveformHistory::writeBucket (std::size_t levelIndex, double endTime) noexcept
{
    auto& level = levels[levelIndex];
    const auto slot = static_cast<std::size_t> (level.writeIndex);

    level.newestBucketTime = endTime;
    level.minima[slot] = level.runningMin;
    level.maxima[slot] = level.runningMax;
    level.writeIndex = (level.writeIndex + 1) % level.bucketCount();

    if (levelIndex == 0)
        bucketCompleted = true;

    if (levelIndex + 1 < levels.size())
        mergeIntoLevel (levelIndex + 1, level.runningMin, std::max (level.runningMin, level.runningMax), endTime);
}

void WaveformHistory::mergeIntoLevel (std::size_t levelIndex, float minimum, float maximum, double endTime) noexcept
{
    auto& level = levels[levelIndex];
    level.runningMin = std::min (level.runningMin, minimum);
    level.runningMax = std::max (level.runningMax, maximum);

    if (--level.remaining <= 0)
    {
        writeBucket (levelIndex, endTime);
        level.resetRunning();
        level.remaining = level.samplesPerBucket;
    }
}

bool WaveformHistory::copyWindow (double t0, double t1, std::vector<WaveformPoint>& points)
{
    const std::lock_guard<std::mutex> guard (lock);

    points.clear();
    if (levels.empty() || ! std::isfinite (t0) || ! std::isfinite (t1))
        return false;

    // Samples per point wanted; the coarsest level whose buckets are no
    // longer than that, the finest when even its buckets are longer.
    const auto wanted = std::clamp ((t1 - t0) * sampleRate / pointsPerView + 0.5, -maxSlotOffset, maxSlotOffset);
    const auto samplesPerPoint = static_cast<int> (wanted);

    std::size_t chosen = 0;
    for (std::size_t k = 0; k < levels.size(); ++k)
        if (levels[k].bucketSamples <= samplesPerPoint)
            chosen = k;

    const auto& level = levels[chosen];
    if (level.newestBucketTime < 0.0)
        return false;

    const auto w = level.writeIndex;
    const auto count = level.bucketCount();
    const auto bucketSamples = level.bucketSamples;

    // A window that ends after the newest time or before it starts would
    // show stale buckets as new ones: refused.
    if (! (t1 <= newestTime && t0 <= t1))
        return false;

    // The window on the bucket grid: ages counted back from the newest
    // completed bucket, so that histories fed with the same blocks choose
    // the same buckets however many samples their unfinished buckets hold (a
    // tick may fall between the appends to two of them). The window ends
    // with the newest bucket that ends by the sample after t1 and holds as
    // many buckets as fit in t1 - t0, whatever the phase of the grid.
    const auto bucketDuration = bucketSamples * samplePeriod;
    const auto lastOffset = (level.newestBucketTime - (t1 + samplePeriod)) / bucketDuration;
    const auto span = (t1 - t0) / bucketDuration;
    if (std::abs (lastOffset) > maxSlotOffset || span > maxSlotOffset)
        return false;

    constexpr double gridTolerance = 1.0e-6; // of a bucket: rounding of the times
    const auto lastAge = std::max (0, static_cast<int> (std::ceil (lastOffset - gridTolerance)));
    const auto firstAge = lastAge + static_cast<int> (std::floor (span + gridTolerance));

    // A window that starts a whole ring back or more would wrap around it.
    if (firstAge >= count || lastAge > firstAge)
        return false;

    auto m = w - firstAge;
    auto o = w - lastAge;
    if (m < 0)
        m += count;
    if (o < 0)
        o += count;
    if (m < 0 || m >= count || o < 0 || o >= count)
        return false;

    const auto age = m < w ? w - m : count + w - m;
    auto time = level.newestBucketTime - age * bucketDuration;

    const auto numPoints = o >= m ? o - m : o - m + count;
    points.reserve (static_cast<std::size_t> (numPoints));

    for (int k = 0; k < numPoints; ++k)
    {
        const auto slot = static_cast<std::size_t> ((m + k) % count);
        const auto minimum = level.minima[slot];
        points.push_back ({ time, minimum, std::max (minimum, level.maxima[slot]) });
        time += bucketDuration;
    }

    return true;
}

WaveformHistory::Newest WaveformHistory::getNewest() const noexcept
{
    const std::lock_guard<std::mutex> guard (lock);
    return { hasData, newestTime, samplePeriod };
}

double WaveformHistory::getSampleRate() const noexcept
{
    const std::lock_guard<std::mutex> guard (lock);
    return sampleRate;
}

float WaveformHistory::getLengthSeconds() const noexcept
{
    const std::lock_guard<std::mutex> guard (lock);
    return lengthSeconds;
}

int WaveformHistory::getPointsPerView() const noexcept
{
    const std::lock_guard<std::mutex> guard (lock);
    return pointsPerView;
}

int WaveformHistory::getNumLevels() const noexcept
{
    const std::lock_guard<std::mutex> guard (lock);
    return static_cast<int> (levels.size());
}

int WaveformHistory::getBucketCount (int level) const noexcept
{
    const std::lock_guard<std::mutex> guard (lock);
    return level >= 0 && level < static_cast<int> (levels.size()) ? levels[static_cast<std::size_t> (level)].bucketCount() : 0;
}

int WaveformHistory::getBucketSamples (int level) const noexcept
{
    const std::lock_guard<std::mutex> guard (lock);
    return level >= 0 && level < static_cast<int> (levels.size()) ? levels[static_cast<std::size_t> (level)].bucketSamples : 0;
}
} // namespace zelk
