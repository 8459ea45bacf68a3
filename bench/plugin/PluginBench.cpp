// The whole plug-in's cost: processBlock (framework path, detector, gate
// shaping, division, extra outputs) at 48 kHz stereo in 64- and 512-sample
// blocks, with the defaults and with S-Range on, reported as CPU seconds per
// second of audio. Beside it, in the same run, the detector alone on the same
// signal, and its FFTs alone: the floor that the FFT work sets; and the two
// measured slice by slice side by side, with the ratio of their loads.

#include "product/processor/KestraAudioProcessor.h"
#include "platform/AlignedBuffer.h"
#include "platform/FloatingPointMode.h"
#include "platform/RealFft.h"
#include "product/processor/dsp/SEventDetector.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr double signalSeconds = 10.0;

// A voice stand-in: a 220 Hz tone with 120 ms noise bursts every 400 ms, so
// that the gate opens and closes all the time.
std::vector<float> voiceLike()
{
    const auto n = static_cast<std::size_t> (sampleRate * signalSeconds);
    std::mt19937 generator (42);
    std::uniform_real_distribution<float> hiss (-0.3f, 0.3f);
    const auto burst = static_cast<std::size_t> (0.12 * sampleRate);
    const auto period = static_cast<std::size_t> (0.4 * sampleRate);

    std::vector<float> x (n);
    for (std::size_t i = 0; i < n; ++i)
    {
        const auto tone = 0.2f * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * static_cast<double> (i) / sampleRate));
        x[i] = (i % period) < burst ? tone + hiss (generator) : tone;
    }
    return x;
}

const std::vector<float>& signal()
{
    static const auto x = voiceLike();
    return x;
}

// Reports CPU seconds per audio second (and the same as a percentage of one
// core) for `samplesPerIteration` samples processed in each iteration.
void reportLoad (benchmark::State& state, int samplesPerIteration)
{
    const auto audioSeconds = samplesPerIteration / sampleRate;
    state.counters["cpu_s_per_audio_s"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["core_percent"] = benchmark::Counter (audioSeconds / 100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void wholePlugin (benchmark::State& state)
{
    const auto blockSize = static_cast<int> (state.range (0));
    const auto sRange = state.range (1) != 0;

    KestraAudioProcessor processor;
    if (sRange)
    {
        auto* parameter = processor.getParameters()[KestraAudioProcessor::sRangeParam];
        parameter->setValueNotifyingHost (1.0f);
    }
    processor.prepareToPlay (sampleRate, blockSize);

    const auto& x = signal();
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    std::size_t position = 0;

    for (auto _ : state)
    {
        if (position + static_cast<std::size_t> (blockSize) > x.size())
            position = 0;
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, x.data() + position, blockSize);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        position += static_cast<std::size_t> (blockSize);
    }

    reportLoad (state, blockSize);
}

// The detector with the thresholds of the product's defaults.
std::unique_ptr<zelk::SEventDetector> makeDetector()
{
    auto detector = std::make_unique<zelk::SEventDetector>();
    detector->setSampleRate (sampleRate);
    detector->setFrameSize (KestraAudioProcessor::frameSizeFor (sampleRate));
    detector->levelOn = 0.00005f;
    detector->levelOff = 0.000025f;
    detector->brightOn = 0.35f;
    detector->brightOff = 0.25f;
    detector->noiseOn = 0.45f;
    detector->noiseOff = 0.35f;
    return detector;
}

void detectorAlone (benchmark::State& state)
{
    const auto blockSize = static_cast<int> (state.range (0));
    auto detector = makeDetector();

    const auto& x = signal();
    std::vector<float> gate (static_cast<std::size_t> (blockSize));
    std::size_t position = 0;

    // As inside the plug-in's processBlock: denormals flushed.
    const zelk::platform::ScopedFlushDenormals flushDenormals;

    for (auto _ : state)
    {
        if (position + static_cast<std::size_t> (blockSize) > x.size())
            position = 0;
        detector->process (x.data() + position, gate.data(), blockSize);
        benchmark::DoNotOptimize (gate.data());
        position += static_cast<std::size_t> (blockSize);
    }

    reportLoad (state, blockSize);
}

// The analysis' transforms alone: a forward and an inverse of the frame
// zero-padded to twice its length, on the same plans as the analysis (a
// detector made first plans the sizes, as in the plug-in).
struct AnalysisTransforms
{
    explicit AnalysisTransforms (int frame)
    {
        fft.setSize (2 * frame);
        padded.allocate (static_cast<std::size_t> (2 * frame));
        lags.allocate (static_cast<std::size_t> (2 * frame));
        spectrum.allocate (static_cast<std::size_t> (2 * frame + 2));
        std::copy (signal().begin(), signal().begin() + frame, padded.data());
    }

    void run() noexcept
    {
        fft.forward (padded.data(), spectrum.data());
        fft.inverse (spectrum.data(), lags.data());
        benchmark::DoNotOptimize (lags.data());
    }

    zelk::platform::RealFft fft;
    zelk::platform::AlignedBuffer<float> padded, spectrum, lags;
};

// The analysis' transforms alone, as often as the detector makes them (once
// per hop).
void fftsAlone (benchmark::State& state)
{
    const auto blockSize = static_cast<int> (state.range (0));
    const auto detector = makeDetector();
    const auto hop = detector->getHop();
    AnalysisTransforms transforms { detector->getFrameSize() };

    const zelk::platform::ScopedFlushDenormals flushDenormals;
    int phase = 0;
    for (auto _ : state)
    {
        // The analyses that fall into one block.
        phase += blockSize;
        for (; phase >= hop; phase -= hop)
            transforms.run();
    }

    reportLoad (state, blockSize);
}

double threadCpuSeconds() noexcept
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) + 1e-9 * static_cast<double> (t.tv_nsec);
}

// The two above side by side: each iteration runs a slice of 64 blocks
// through the detector, then the transforms of as many analyses as the
// slice made, each timed on the thread's CPU clock, so that both see the
// machine in the same state (its speed drifts by tens of percent within a
// run). Reports both loads and the detector's as a multiple of its FFTs'.
void detectorBesideItsFfts (benchmark::State& state)
{
    const auto blockSize = static_cast<int> (state.range (0));
    constexpr int blocksPerSlice = 64;
    auto detector = makeDetector();
    const auto hop = detector->getHop();
    AnalysisTransforms transforms { detector->getFrameSize() };

    const auto& x = signal();
    std::vector<float> gate (static_cast<std::size_t> (blockSize));
    std::size_t position = 0;
    int phase = 0;
    double detectorSeconds = 0.0, fftSeconds = 0.0;

    const zelk::platform::ScopedFlushDenormals flushDenormals;
    for (auto _ : state)
    {
        int analyses = 0;
        const auto start = threadCpuSeconds();
        for (int block = 0; block < blocksPerSlice; ++block)
        {
            if (position + static_cast<std::size_t> (blockSize) > x.size())
                position = 0;
            detector->process (x.data() + position, gate.data(), blockSize);
            benchmark::DoNotOptimize (gate.data());
            position += static_cast<std::size_t> (blockSize);
            for (phase += blockSize; phase >= hop; phase -= hop)
                ++analyses;
        }
        const auto middle = threadCpuSeconds();
        for (int i = 0; i < analyses; ++i)
            transforms.run();
        const auto end = threadCpuSeconds();

        detectorSeconds += middle - start;
        fftSeconds += end - middle;
    }

    const auto audioSeconds = static_cast<double> (state.iterations()) * blocksPerSlice * blockSize / sampleRate;
    state.counters["detector_core_percent"] = 100.0 * detectorSeconds / audioSeconds;
    state.counters["ffts_core_percent"] = 100.0 * fftSeconds / audioSeconds;
    state.counters["ratio"] = detectorSeconds / fftSeconds;
}

BENCHMARK (wholePlugin)->ArgNames ({ "block", "srange" })->ArgsProduct ({ { 64, 512 }, { 0, 1 } })->MinTime (2.0);
BENCHMARK (detectorAlone)->ArgNames ({ "block" })->Args ({ 64 })->Args ({ 512 })->MinTime (2.0);
BENCHMARK (fftsAlone)->ArgNames ({ "block" })->Args ({ 64 })->MinTime (2.0);
BENCHMARK (detectorBesideItsFfts)->ArgNames ({ "block" })->Args ({ 64 })->MinTime (2.0);

} // namespace
