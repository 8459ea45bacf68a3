#pragma once

#include "product/processor/dsp/WaveformPoint.h"

#include <mutex>
#include <vector>

namespace zelk
{
/** A signal's recent past condensed into min/max buckets, for the editor's
    scrolling waveform.

    The finest level holds buckets of a fixed number of input samples in a
    ring that covers the history's length; each further level merges two
    buckets of the level below (none exist with the product's settings, whose
    views are longer than the coarser levels could fill).

    Threads: `addBlock` runs on the audio thread, `copyWindow` and `getNewest`
    on the message thread, `setup` from prepare. All of them take the one lock
    of the history, so a copy never sees a block half added or a level being
    rebuilt; the message thread holds it for one window copy only. `addBlock`
    never allocates. */
class WaveformHistory
{
public:
    WaveformHistory() = default;
    ~WaveformHistory() = default;

    WaveformHistory (const WaveformHistory&) = delete;
    WaveformHistory& operator= (const WaveformHistory&) = delete;

    /** Rebuilds the levels for a history of lengthSeconds, shown pointsPerView
        points per viewSeconds, at sampleRate (at least 1000 Hz). Every bucket
        is lost; whether data was ever added, and the newest time, stay.
        Allocates. Values that are not finite or not positive leave the history
        without levels: it then takes nothing and copies nothing. */
    void setup (float lengthSeconds, float viewSeconds, double sampleRate, int pointsPerView);

    /** Appends numSamples samples whose first sample lies at startTime
        (seconds on the caller's clock). Audio thread; no allocation. */
    void addBlock (const float* samples, int numSamples, double startTime) noexcept;

    /** Fills points (emptied first; keeps its capacity) with the buckets that
        cover [t0, t1], each stamped with its bucket's start time. False, with
        no points, when there are no levels, the chosen level has no completed
        bucket yet, or the window reaches beyond the history. */
    bool copyWindow (double t0, double t1, std::vector<WaveformPoint>& points);

    /** Read together under the lock. */
    struct Newest
    {
        bool hasData = false; // some block has completed a bucket (never cleared)
        double newestTime = 0.0; // end time of the last block added, seconds
        double samplePeriod = 0.0; // seconds per sample at the current set-up
    };

    [[nodiscard]] Newest getNewest() const noexcept;

    /** The rate of the last set-up (44100 until the first), Hz. */
    [[nodiscard]] double getSampleRate() const noexcept;
    /** Length and points per view of the last set-up that took. */
    [[nodiscard]] float getLengthSeconds() const noexcept;
    [[nodiscard]] int getPointsPerView() const noexcept;

    /** For inspection: the number of levels, and a level's bucket count and
        bucket duration in samples of the signal (0 for a level that does not exist). */
    [[nodiscard]] int getNumLevels() const noexcept;
    [[nodiscard]] int getBucketCount (int level) const noexcept;
    [[nodiscard]] int getBucketSamples (int level) const noexcept;

    /** Lowest rate a history is set up for, Hz. */
    static constexpr double minimumSampleRate = 1000.0;

private:
    struct HistoryLevel
    {
        std::vector<float> minima, maxima; // circular, one entry per bucket
        int samplesPerBucket = 0; // inputs per bucket: samples (finest) or 2 buckets below
        int bucketSamples = 0; // a bucket's duration in signal samples
        double newestBucketTime = -1.0; // end time of the newest completed bucket, -1 while none
        int writeIndex = 0;
        int remaining = 0; // inputs still missing in the bucket being filled
        float runningMin = initialMin;
        float runningMax = initialMax;

        [[nodiscard]] int bucketCount() const noexcept { return static_cast<int> (minima.size()); }
        void resetRunning() noexcept;
    };

    static constexpr float initialMin = 1.0e8f;
    static constexpr float initialMax = -1.0e8f;

    void addToFinestLevel (const float* samples, int numSamples, double startTime) noexcept;
    void writeBucket (std::size_t levelIndex, double endTime) noexcept;
    void mergeIntoLevel (std::size_t levelIndex, float minimum, float maximum, double endTime) noexcept;

    mutable std::mutex lock;

    double sampleRate = 44100.0;
    double samplePeriod = 1.0 / 44100.0;
    float viewSeconds = 0.0f;
    int pointsPerView = 0;
    float lengthSeconds = 0.0f;

    std::vector<HistoryLevel> levels; // finest first, each merged into the next
    bool hasData = false;
    double newestTime = 0.0;
    bool bucketCompleted = false; // set by writeBucket during one addBlock
};
} // namespace zelk
