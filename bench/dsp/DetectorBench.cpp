// The detector's cost: one analysis beside its FFTs alone (measured in the
// same run, slice by slice), and the whole detector plus gate shaping
// as CPU seconds per second of audio.

#include "platform/AlignedBuffer.h"
#include "platform/FloatingPointMode.h"
#include "product/processor/dsp/SEventDetector.h"
#include "product/processor/dsp/SampleFunctions.h"
#include "tests/dsp/ProcessingChain.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <memory>
#include <vector>

using namespace zelk;
using zelk::platform::AlignedBuffer;

namespace
{
double threadCpuSeconds() noexcept
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1e-9 * (double) t.tv_nsec;
}

std::vector<float> noise (std::size_t n, float amplitude, std::uint64_t seed)
{
    std::vector<float> x (n);
    for (auto& v : x)
    {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        v = amplitude * (float) ((double) (seed >> 11) * (2.0 / 9007199254740992.0) - 1.0);
    }
    return x;
}

// A voice stand-in: a 220 Hz tone with 80 ms noise bursts every 300 ms.
std::vector<float> voiceLike (double rate, double seconds)
{
    const auto n = (std::size_t) (rate * seconds);
    auto x = noise (n, 0.17f, 42);
    const auto burst = (std::size_t) (0.08 * rate);
    const auto period = (std::size_t) (0.3 * rate);
    for (std::size_t i = 0; i < n; ++i)
    {
        const auto tone = 0.2f * (float) std::sin (2.0 * 3.14159265358979 * 220.0 * (double) i / rate);
        x[i] = (i % period) < burst ? x[i] + 0.02f * tone : tone;
    }
    return x;
}

// The transforms of one analysis: a forward and an inverse of the frame
// zero-padded to 2 F, on the same plans as the analysis (RealFft keeps one
// choice per size for the process). Beside them, the transforms of the
// first design on FFTW_ESTIMATE plans: an F-point forward for the spectrum,
// and a forward and an inverse of 2 F for the autocorrelation.
struct AnalysisFfts
{
    enum class Kind
    {
        asTheAnalysis,
        firstDesign
    };

    explicit AnalysisFfts (int f, Kind kindToRun = Kind::asTheAnalysis)
        : kind (kindToRun), frame ((std::size_t) f), padded (2 * (std::size_t) f), spectrum ((std::size_t) f + 2), wide (2 * (std::size_t) f + 2)
    {
        const auto x = noise ((std::size_t) f, 0.1f, 7);
        std::copy (x.begin(), x.end(), frame.begin());
        std::copy (x.begin(), x.end(), padded.begin());

        if (kind == Kind::asTheAnalysis)
        {
            fft.setSize (2 * f);
            return;
        }

        auto* spec = reinterpret_cast<fftwf_complex*> (spectrum.data());
        auto* wideSpec = reinterpret_cast<fftwf_complex*> (wide.data());
        forwardF = fftwf_plan_dft_r2c_1d (f, frame.data(), spec, FFTW_ESTIMATE);
        forward2F = fftwf_plan_dft_r2c_1d (2 * f, padded.data(), wideSpec, FFTW_ESTIMATE);
        inverse2F = fftwf_plan_dft_c2r_1d (2 * f, wideSpec, padded.data(), FFTW_ESTIMATE | FFTW_DESTROY_INPUT);
    }

    ~AnalysisFfts()
    {
        for (auto* plan : { forwardF, forward2F, inverse2F })
            if (plan != nullptr)
                fftwf_destroy_plan (plan);
    }

    void run() noexcept
    {
        if (kind == Kind::asTheAnalysis)
        {
            fft.forward (padded.data(), wide.data());
            fft.inverse (wide.data(), padded.data());
        }
        else
        {
            fftwf_execute (forwardF);
            fftwf_execute (forward2F);
            fftwf_execute (inverse2F);
        }
        benchmark::DoNotOptimize (padded.data());
    }

    // Thread CPU seconds per run, over about 0.2 s.
    double secondsPerRun()
    {
        long runs = 0;
        const auto start = threadCpuSeconds();
        auto now = start;
        do
        {
            for (int i = 0; i < 100; ++i)
                run();
            runs += 100;
            now = threadCpuSeconds();
        } while (now - start < 0.2);
        return (now - start) / (double) runs;
    }

    Kind kind;
    zelk::platform::RealFft fft;
    AlignedBuffer<float> frame, padded, spectrum, wide;
    fftwf_plan forwardF = nullptr, forward2F = nullptr, inverse2F = nullptr;
};

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const auto middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

void analyseFrame (benchmark::State& state)
{
    // As inside the plug-in's processBlock: denormals flushed.
    const zelk::platform::ScopedFlushDenormals flushDenormals;
    const auto f = (int) state.range (0);
    const auto rate = f == 1024 ? 48000.0 : (f == 2048 ? 96000.0 : 192000.0);

    auto detector = std::make_unique<SEventDetector>();
    detector->setSampleRate (rate);
    detector->setFrameSize (f);
    // A frame of noise: the costliest case for the minimum search, which
    // finds many shallow minima and no good one to stop at.
    auto x = noise ((std::size_t) (0.1 * rate), 0.1f, 3);
    std::vector<float> out (x.size());
    detector->process (x.data(), out.data(), (int) x.size());

    AnalysisFfts ffts { f };
    AnalysisFfts earlier { f, AnalysisFfts::Kind::firstDesign };
    const auto earlierAlone = earlier.secondsPerRun();

    // Each iteration is a slice of analyses followed by as many runs of the
    // FFTs alone, so that both see the machine in the same state (its speed
    // drifts by tens of percent between processes and within one); the
    // figures are the medians over the slices, the ratio the median of the
    // slices' ratios.
    constexpr int slice = 32;
    std::vector<double> analyses, transforms, ratios;
    for (auto _ : state)
    {
        const auto start = threadCpuSeconds();
        for (int i = 0; i < slice; ++i)
        {
            detector->analyseFrame();
            benchmark::ClobberMemory();
        }
        const auto middle = threadCpuSeconds();
        for (int i = 0; i < slice; ++i)
            ffts.run();
        const auto end = threadCpuSeconds();

        analyses.push_back ((middle - start) / slice);
        transforms.push_back ((end - middle) / slice);
        ratios.push_back ((middle - start) / (end - middle));
    }

    state.counters["ffts_us"] = median (transforms) * 1e6;
    state.counters["first_design_ffts_us"] = earlierAlone * 1e6;
    state.counters["analysis_us"] = median (analyses) * 1e6;
    state.counters["ratio"] = median (ratios);
}

void analysisFftsAlone (benchmark::State& state)
{
    const zelk::platform::ScopedFlushDenormals flushDenormals;
    AnalysisFfts ffts { (int) state.range (0), state.range (1) != 0 ? AnalysisFfts::Kind::asTheAnalysis : AnalysisFfts::Kind::firstDesign };
    for (auto _ : state)
        ffts.run();
}

void detectorAndGateShaping (benchmark::State& state)
{
    const zelk::platform::ScopedFlushDenormals flushDenormals;
    constexpr double rate = 48000.0;
    constexpr double seconds = 60.0;
    constexpr int blockSize = 512;
    const auto signal = voiceLike (rate, seconds);
    auto chain = std::make_unique<kestra_test::ProcessingChain> (rate);
    std::vector<float> block (blockSize);

    const auto start = threadCpuSeconds();
    for (auto _ : state)
    {
        for (std::size_t i = 0; i + blockSize <= signal.size(); i += blockSize)
        {
            std::copy (signal.begin() + (long) i, signal.begin() + (long) i + blockSize, block.begin());
            chain->process (block.data(), blockSize);
        }
        benchmark::DoNotOptimize (block.data());
    }
    const auto cpu = (threadCpuSeconds() - start) / (double) state.iterations();
    state.counters["cpu_s_per_audio_s"] = cpu / seconds;
    state.counters["percent_of_core"] = 100.0 * cpu / seconds;
}
} // namespace

BENCHMARK (analyseFrame)->Arg (1024)->Arg (2048)->Arg (4096)->Unit (benchmark::kMicrosecond);
BENCHMARK (analysisFftsAlone)->ArgNames ({ "frame", "asTheAnalysis" })->ArgsProduct ({ { 1024, 2048, 4096 }, { 0, 1 } })->Unit (benchmark::kMicrosecond);
BENCHMARK (detectorAndGateShaping)->Unit (benchmark::kMillisecond)->MinTime (2.0);
