#include "product/processor/dsp/SEventDetector.h"

#include "product/processor/dsp/SpectralFeatures.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zelk
{
namespace
{
static_assert (std::atomic<float>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
    "the meters are shared with the message thread without a lock");

constexpr double defaultSampleRate = 44100.0;
constexpr double hopSeconds = 0.001; // one analysis per millisecond
constexpr int maxHop = 1 << 20; // samples

// The ring's sum of squares is kept in blocks of this many samples.
constexpr int maxSquaresBlock = 16;

constexpr float silentLevel = -100.0f; // level before any analysis: below every threshold

// Brightness is measured from 100 Hz to 12 kHz and scaled to 0..1 by 1/12 kHz.
constexpr double centroidLowHz = 100.0;
constexpr double centroidHighHz = 12000.0;
constexpr float brightnessPerHz = 8.33333324e-5f;

// Below this mean square (an RMS of about -50 dB) a frame has no brightness.
constexpr float brightnessSilenceMeanSquare = 1.00000052e-5f;

int orderOf (int size) noexcept
{
    return (int) (std::log2 ((float) size) + 0.5f);
}

// A frame of infinite or NaN samples (never passed by the audio path, which
// sanitises first) must not leave a feature stuck at NaN: it reads as nothing.
float finiteOr (float value, float fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}
} // namespace

SEventDetector::SEventDetector()
{
    levelRamp.jumpTo (silentLevel);
    brightnessRamp.length = levelRamp.length = noisinessRamp.length = (float) hop;
}

void SEventDetector::setSampleRate (double rate)
{
    if (! (rate > 0.0) || ! std::isfinite (rate))
        rate = defaultSampleRate;

    if (rate != sampleRate)
    {
        sampleRate = rate;
        hop = (int) std::clamp (std::floor (rate * hopSeconds), 1.0, (double) maxHop);
        brightnessRamp.length = levelRamp.length = noisinessRamp.length = (float) hop;
    }

    reset();
}

void SEventDetector::releaseFrame() noexcept
{
    frameSize = 0;
    frameRing.release();
    blockSquares.release();
}

void SEventDetector::setFrameSize (int requested)
{
    int size = 0;
    if (requested > 0)
        size = 1 << std::clamp (orderOf (requested), orderOf (minFrameSize), orderOf (maxFrameSize));

    if (size == frameSize)
        return;

    releaseFrame();

    if (size > 0)
    {
        const auto n = (std::size_t) size;
        squaresBlock = std::min (size, maxSquaresBlock);
        const bool ok = frameRing.allocate (n)
                        && blockSquares.allocate (n / (std::size_t) squaresBlock)
                        && window.fill (WindowFunction::Type::hamming, size)
                        && yin.setFrameSize (size)
                        && yin.getFrameSize() == size;

        if (ok)
            frameSize = size;
        else
            releaseFrame();
    }

    reset();
}

void SEventDetector::reset() noexcept
{
    framePhase = 0;
    frameWritePos = 0;
    frameRing.zero();
    blockSquares.zero();
    unsummedFrom = 0;
    unsummedCount = 0;

    brightnessRamp.jumpTo (0.0f);
    noisinessRamp.jumpTo (0.0f);
    levelRamp.jumpTo (silentLevel);

    noiseGateOpen = false;
    levelGateOpen = false;
    brightGateOpen = false;
}

void SEventDetector::process (const float* input, float* output, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    BlockPeaks peaks;

    if (! isReady())
    {
        std::fill (output, output + numSamples, 0.0f);
    }
    else
    {
        // Whatever the processor wrote, the phase is kept within one hop on
        // either side, so every chunk below holds at least one sample.
        framePhase %= hop;

        int done = 0;
        while (done < numSamples)
        {
            const int chunk = std::min ({ numSamples - done, frameSize - frameWritePos, hop - framePhase });

            // The inputs go into the ring before any output is written, so
            // output may be the same block as input.
            std::memmove (frameRing.data() + frameWritePos, input + done, (std::size_t) chunk * sizeof (float));
            unsummedCount = std::min (unsummedCount + chunk, frameSize);
            frameWritePos += chunk;
            if (frameWritePos == frameSize)
                frameWritePos = 0;
            framePhase += chunk;

            if (framePhase >= hop)
            {
                // The chunk's last sample completes the hop: the samples before
                // it still see the previous analysis, and the new one starts
                // moving the features with that last sample's ramp step.
                runGates (output + done, chunk - 1, peaks);
                analyseFrame();
                framePhase = 0;
                runGates (output + done + chunk - 1, 1, peaks);
            }
            else
            {
                runGates (output + done, chunk, peaks);
            }

            done += chunk;
        }
    }

    levelMeter.update (peaks.level);
    noisinessMeter.update (peaks.noisiness);
    brightnessMeter.update (peaks.brightness);
}

bool SEventDetector::runSteadyGates (float* output, int count, BlockPeaks& peaks) noexcept
{
    // Between two analyses each feature follows one linear ramp, whose
    // values only move one way (each is the target less a multiple of the
    // step, rounded; the first one after a new target lies between the old
    // value and the target). So the first and the last value of the stretch
    // bound all the others: when neither crosses its gate's threshold, no
    // gate changes anywhere in it, the output holds one value, and each peak
    // is the larger end. Gates rarely change: this is nearly every stretch.
    // Otherwise runGates() goes sample by sample.
    if (count <= 0)
        return true;

    const auto firstLevel = levelRamp.current, lastLevel = levelRamp.valueAfter (count - 1);
    const auto firstNoisiness = noisinessRamp.current, lastNoisiness = noisinessRamp.valueAfter (count - 1);
    const auto firstBrightness = brightnessRamp.current, lastBrightness = brightnessRamp.valueAfter (count - 1);

    // A gate stays as it is when both ends keep it so (NaN never does).
    const auto holds = [] (bool open, float first, float last, float on, float off) noexcept
    {
        return open ? (first >= off && last >= off) : (first <= on && last <= on);
    };
    if (! holds (levelGateOpen, firstLevel, lastLevel, levelOn, levelOff)
        || ! holds (noiseGateOpen, firstNoisiness, lastNoisiness, noiseOn, noiseOff)
        || ! holds (brightGateOpen, firstBrightness, lastBrightness, brightOn, brightOff))
        return false;

    const auto raise = [] (float& peak, float first, float last) noexcept
    {
        if (first > peak)
            peak = first;
        if (last > peak)
            peak = last;
    };
    raise (peaks.level, firstLevel, lastLevel);
    if (levelGateOpen)
        raise (peaks.noisiness, firstNoisiness, lastNoisiness);
    if (expertBrightness || (noiseGateOpen && levelGateOpen))
        raise (peaks.brightness, firstBrightness, lastBrightness);

    std::fill (output, output + count, levelGateOpen && noiseGateOpen && brightGateOpen ? 1.0f : 0.0f);

    levelRamp.advanceBy (count);
    noisinessRamp.advanceBy (count);
    brightnessRamp.advanceBy (count);
    return true;
}

void SEventDetector::runGates (float* output, int count, BlockPeaks& peaks) noexcept
{
    if (runSteadyGates (output, count, peaks))
        return;

    // Local copies: the output pointer could alias any float member, which
    // would keep the compiler from holding the state in registers.
    auto level = levelRamp;
    auto noisiness = noisinessRamp;
    auto brightness = brightnessRamp;
    bool levelOpen = levelGateOpen;
    bool noiseOpen = noiseGateOpen;
    bool brightOpen = brightGateOpen;
    const float lOn = levelOn, lOff = levelOff;
    const float nOn = noiseOn, nOff = noiseOff;
    const float bOn = brightOn, bOff = brightOff;
    const bool expert = expertBrightness;
    auto peakLevel = peaks.level;
    auto peakNoisiness = peaks.noisiness;
    auto peakBrightness = peaks.brightness;

    for (int i = 0; i < count; ++i)
    {
        const auto r = level.current;
        levelOpen = levelOpen ? r >= lOff : r > lOn;

        const auto t = noisiness.current;
        if (levelOpen && t > peakNoisiness)
            peakNoisiness = t;
        noiseOpen = noiseOpen ? t >= nOff : t > nOn;

        const auto v = brightness.current;
        if ((expert || (noiseOpen && levelOpen)) && v > peakBrightness)
            peakBrightness = v;
        brightOpen = brightOpen ? v >= bOff : v > bOn;

        output[i] = levelOpen && noiseOpen && brightOpen ? 1.0f : 0.0f;

        brightness.advance();
        level.advance();
        noisiness.advance();

        if (r > peakLevel)
            peakLevel = r;
    }

    levelRamp = level;
    noisinessRamp = noisiness;
    brightnessRamp = brightness;
    levelGateOpen = levelOpen;
    noiseGateOpen = noiseOpen;
    brightGateOpen = brightOpen;
    peaks.level = peakLevel;
    peaks.noisiness = peakNoisiness;
    peaks.brightness = peakBrightness;
}

void SEventDetector::updateBlockSquares() noexcept
{
    // The blocks that hold a sample written since the last time, wrapping
    // round the ring; each is summed again whole, in double precision of
    // single-precision squares, in a fixed order.
    if (unsummedCount == 0)
        return;

    const int blocks = frameSize / squaresBlock;
    const int first = unsummedFrom / squaresBlock;
    const int last = (unsummedFrom + unsummedCount - 1) / squaresBlock;
    const int count = std::min (last - first + 1, blocks);

    for (int k = 0; k < count; ++k)
    {
        const int block = (first + k) % blocks;
        const float* x = frameRing.data() + block * squaresBlock;
        double lanes[2] = {};
        for (int i = 0; i < squaresBlock; i += 2)
        {
            lanes[0] += (double) (x[i] * x[i]);
            lanes[1] += (double) (x[i + 1] * x[i + 1]);
        }
        blockSquares[(std::size_t) block] = lanes[0] + lanes[1];
    }

    unsummedFrom = frameWritePos;
    unsummedCount = 0;
}

double SEventDetector::frameSumOfSquares() const noexcept
{
    // The frame is the whole ring, oldest sample or not: the sum of its
    // blocks, in ring order, in four lanes (so the additions need not wait
    // for each other).
    const int blocks = frameSize / squaresBlock;
    double lanes[4] = {};
    int k = 0;
    for (; k + 4 <= blocks; k += 4)
        for (int lane = 0; lane < 4; ++lane)
            lanes[lane] += blockSquares[(std::size_t) (k + lane)];
    for (; k < blocks; ++k)
        lanes[0] += blockSquares[(std::size_t) k];
    return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}

void SEventDetector::analyseFrame() noexcept
{
    if (! isReady())
        return;

    const int n = frameSize;
    const int bins = n / 2 + 1;

    // Oldest sample first, straight into the periodicity analysis' buffer.
    float* x = yin.getFrameBuffer();
    const auto older = (std::size_t) (n - frameWritePos);
    std::memcpy (x, frameRing.data() + frameWritePos, older * sizeof (float));
    std::memcpy (x + older, frameRing.data(), (std::size_t) frameWritePos * sizeof (float));

    const auto periodic = yin.analyseFrameBuffer();
    const auto noisiness = std::sqrt (1.0f - periodic.periodicity);

    updateBlockSquares();
    const auto meanSquare = frameSumOfSquares() * (double) (1.0f / (float) n);
    const auto rms = std::sqrt ((float) meanSquare);

    // Only the bins from 100 Hz to 12 kHz are weighed, so only those are
    // windowed (on the spectrum the analysis left, every other bin of its
    // padded transform) and turned into magnitudes, straight into the
    // centroid's sums; at 44.1 kHz that is half the spectrum, at 192 kHz an
    // eighth.
    const auto binsPerHz = (double) bins / (sampleRate / 2.0);
    const auto startBin = (int) std::min (centroidLowHz * binsPerHz, (double) bins);
    const auto endBin = (int) std::min (centroidHighHz * binsPerHz, (double) bins);
    const auto centroid = spectralCentroidOfWindowedSpectrum (yin.getPaddedSpectrum(), 2, window, sampleRate, startBin, endBin, 1.0f / (float) n).centroid;

    const auto brightness = meanSquare >= (double) brightnessSilenceMeanSquare ? centroid * brightnessPerHz : 0.0f;

    noisinessRamp.retarget (finiteOr (noisiness, 0.0f));
    levelRamp.retarget (finiteOr (rms, silentLevel));
    brightnessRamp.retarget (finiteOr (brightness, 0.0f));
}
} // namespace zelk
