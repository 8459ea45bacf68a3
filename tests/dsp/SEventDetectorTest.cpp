#include "product/processor/dsp/SEventDetector.h"
#include "product/processor/dsp/SampleFunctions.h"

#include "TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>

using namespace zelk;
using kestra_test::append;

namespace
{
constexpr double rate44 = 44100.0;
constexpr int frame1024 = 1024;

std::unique_ptr<SEventDetector> makeDetector (double rate = rate44, int frameSize = frame1024)
{
    auto detector = std::make_unique<SEventDetector>();
    detector->setSampleRate (rate);
    detector->setFrameSize (frameSize);
    return detector;
}

// The thresholds the processor sets from its default parameters: -86 dB,
// bright/dark 35, tone/noise 45, each "off" value max (on - 0.1, on / 2).
void setProductDefaults (SEventDetector& d)
{
    const auto off = [] (float on)
    { return std::max (on - 0.1f, 0.5f * on); };
    d.levelOn = dbToGain (-86.0f);
    d.levelOff = off (d.levelOn);
    d.brightOn = 0.35f;
    d.brightOff = off (d.brightOn);
    d.noiseOn = 0.45f;
    d.noiseOff = off (d.noiseOn);
}

// Thresholds that every value passes, to watch one gate on its own.
constexpr float alwaysOpen = -1000.0f;

void openAllBut (SEventDetector& d)
{
    d.levelOn = d.levelOff = alwaysOpen;
    d.noiseOn = d.noiseOff = alwaysOpen;
    d.brightOn = d.brightOff = alwaysOpen;
}

std::vector<float> run (SEventDetector& d, const std::vector<float>& x, int blockSize = 512)
{
    std::vector<float> out (x.size(), -1.0f);
    for (std::size_t i = 0; i < x.size(); i += (std::size_t) blockSize)
    {
        const auto n = (int) std::min ((std::size_t) blockSize, x.size() - i);
        d.process (x.data() + i, out.data() + i, n);
    }
    return out;
}

// The share of samples in start..end at which the gate is open.
double openShare (const std::vector<float>& gate, int start, int end)
{
    return (double) std::count (gate.begin() + start, gate.begin() + end, 1.0f) / (double) (end - start);
}

// A sine whose frequency steps between segments without a phase jump (a jump
// would splash broadband energy into the brightness measure).
std::vector<float> steppedSine (const std::vector<std::pair<double, int>>& segments, double rate, float amplitude)
{
    std::vector<float> x;
    double phase = 0.0;
    for (const auto& [frequency, length] : segments)
        for (int i = 0; i < length; ++i)
        {
            x.push_back (amplitude * (float) std::sin (phase));
            phase += 2.0 * kestra_test::pi * frequency / rate;
        }
    return x;
}

// Samples after a change of input before every frame holds only the new input
// and its analysis has ramped in.
int settle (const SEventDetector& d)
{
    return d.getFrameSize() + 2 * d.getHop();
}
} // namespace

TEST (SEventDetector, NoiseBurstsOpenTheGateAtEveryUsualRate)
{
    struct Case
    {
        double rate;
        int frameSize;
    };
    for (const auto c : { Case { 44100.0, 1024 }, Case { 48000.0, 1024 }, Case { 96000.0, 2048 }, Case { 192000.0, 4096 } })
    {
        auto d = makeDetector (c.rate, c.frameSize);
        setProductDefaults (*d);
        const auto burst = (int) (0.15 * c.rate);
        const auto gap = (int) (0.2 * c.rate);
        const auto signal = kestra_test::noiseBursts (3, burst, gap, 0.05f, c.rate);
        const auto gate = run (*d, signal.samples);

        for (const auto& b : signal.bursts)
        {
            EXPECT_GT (openShare (gate, b.start + settle (*d), b.end), 0.95) << c.rate;
            EXPECT_EQ (openShare (gate, b.end + settle (*d), b.end + gap), 0.0) << c.rate;
        }
        EXPECT_EQ (openShare (gate, 0, signal.bursts[0].start), 0.0) << c.rate;
    }
}

TEST (SEventDetector, ASineNeverOpensTheGateAndSilenceStaysClean)
{
    auto d = makeDetector();
    setProductDefaults (*d);

    const auto tone = kestra_test::sine (2 * 44100, 220.0, rate44, 0.5f);
    const auto onset = std::vector<float> (tone.begin(), tone.begin() + 4410);
    const auto steady = std::vector<float> (tone.begin() + 4410, tone.end());
    const auto onsetGate = run (*d, onset);
    EXPECT_EQ (openShare (onsetGate, 0, (int) onsetGate.size()), 0.0);

    // The frames that still hold the silence before the tone have no period;
    // once it fills them, the noisiness meter (which follows while the level
    // gate is open) reads low.
    d->noisinessMeter.readAndRestart();
    const auto steadyGate = run (*d, steady);
    EXPECT_EQ (openShare (steadyGate, 0, (int) steadyGate.size()), 0.0);
    EXPECT_LT (d->noisinessMeter.readAndRestart(), 0.3f);
    EXPECT_GT (d->levelMeter.readAndRestart(), 0.3f);

    // Nor does the tone's end into silence.
    const auto fade = run (*d, kestra_test::silence (44100));
    EXPECT_EQ (openShare (fade, 0, (int) fade.size()), 0.0);

    // Silence alone: no NaN anywhere, meters at 0.
    auto quiet = makeDetector();
    setProductDefaults (*quiet);
    const auto silentGate = run (*quiet, kestra_test::silence (44100));
    EXPECT_EQ (silentGate, std::vector<float> (44100, 0.0f));
    EXPECT_EQ (quiet->levelMeter.readAndRestart(), 0.0f);
    EXPECT_EQ (quiet->noisinessMeter.readAndRestart(), 0.0f);
    EXPECT_EQ (quiet->brightnessMeter.readAndRestart(), 0.0f);
}

TEST (SEventDetector, LevelGateHysteresis)
{
    auto d = makeDetector();
    openAllBut (*d);
    d->levelOn = 0.1f;
    d->levelOff = 0.05f;

    // RMS 0.2 (above on), 0.075 (between), 0.02 (below off).
    constexpr int length = 11025;
    std::vector<float> x;
    for (const auto rms : { 0.2f, 0.075f, 0.02f, 0.075f, 0.2f })
        append (x, kestra_test::whiteNoise (length, rms, (std::uint64_t) (rms * 1000.0f)));

    const auto gate = run (*d, x);
    const auto steady = [&] (int segment)
    { return openShare (gate, segment * length + settle (*d), (segment + 1) * length); };
    EXPECT_EQ (steady (0), 1.0);
    EXPECT_EQ (steady (1), 1.0) << "between the thresholds an open gate stays open";
    EXPECT_EQ (steady (2), 0.0);
    EXPECT_EQ (steady (3), 0.0) << "between the thresholds a closed gate stays closed";
    EXPECT_EQ (steady (4), 1.0);
}

TEST (SEventDetector, BrightnessGateHysteresis)
{
    auto d = makeDetector();
    openAllBut (*d);
    d->brightOn = 0.4f;
    d->brightOff = 0.3f;

    // Brightness is the centroid over 12 kHz: 0.5, 0.35 (between), 0.2.
    constexpr int length = 11025;
    const auto x = steppedSine ({ { 6000.0, length }, { 4200.0, length }, { 2400.0, length }, { 4200.0, length }, { 6000.0, length } }, rate44, 0.3f);

    const auto gate = run (*d, x);
    const auto steady = [&] (int segment)
    { return openShare (gate, segment * length + settle (*d), (segment + 1) * length); };
    EXPECT_EQ (steady (0), 1.0);
    EXPECT_EQ (steady (1), 1.0);
    EXPECT_EQ (steady (2), 0.0);
    EXPECT_EQ (steady (3), 0.0);
    EXPECT_EQ (steady (4), 1.0);

    // With expertBrightness off, the meter follows only where the other gates
    // are open: here they are forced open, so it sees the 0.5 of the first tone.
    EXPECT_NEAR (d->brightnessMeter.readAndRestart(), 0.5f, 0.02f);
}

TEST (SEventDetector, NoiseGateHysteresis)
{
    constexpr int length = 22050;
    const auto tone = kestra_test::sine (5 * length, 220.0, rate44, 0.3f);
    const auto noise = kestra_test::whiteNoise (5 * length, 1.0f, 11);

    // Three kinds of frames: pure noise (A), the tone with noise (B), the tone (C).
    const auto mix = [&] (int segment, float toneGain, float noiseRms)
    {
        std::vector<float> x ((std::size_t) length);
        for (int i = 0; i < length; ++i)
        {
            const auto j = (std::size_t) (segment * length + i);
            x[(std::size_t) i] = toneGain * tone[j] + noiseRms * noise[j];
        }
        return x;
    };
    const auto a = [&] (int s)
    { return mix (s, 0.0f, 0.1f); };
    const auto b = [&] (int s)
    { return mix (s, 1.0f, 0.12f); };
    const auto c = [&] (int s)
    { return mix (s, 1.0f, 0.0f); };

    // The band of noisiness each kind gives, read from the meter once per hop
    // (the level gate is forced open, so the meter follows every sample).
    struct Band
    {
        float low = 2.0f, high = -1.0f;
    };
    const auto measure = [&] (const std::vector<float>& x)
    {
        auto m = makeDetector();
        openAllBut (*m);
        Band band;
        std::vector<float> out ((std::size_t) m->getHop());
        for (int i = 0; i + m->getHop() <= length; i += m->getHop())
        {
            m->process (x.data() + i, out.data(), m->getHop());
            const auto peak = m->noisinessMeter.readAndRestart();
            if (i >= settle (*m))
            {
                band.low = std::min (band.low, peak);
                band.high = std::max (band.high, peak);
            }
        }
        return band;
    };
    const auto bandA = measure (a (0)), bandB = measure (b (1)), bandC = measure (c (2));
    const auto on = bandB.high + 0.03f;
    const auto off = bandB.low - 0.03f;
    ASSERT_GT (bandA.low, on + 0.02f) << "noise must be clearly noisier than the mix";
    ASSERT_LT (bandC.high, off - 0.02f) << "the tone must be clearly more tonal than the mix";

    auto d = makeDetector();
    openAllBut (*d);
    d->noiseOn = on;
    d->noiseOff = off;

    std::vector<float> x;
    append (x, a (0));
    append (x, b (1));
    append (x, c (2));
    append (x, b (3));
    append (x, a (4));
    const auto gate = run (*d, x);
    const auto steady = [&] (int segment)
    { return openShare (gate, segment * length + settle (*d), (segment + 1) * length); };
    EXPECT_EQ (steady (0), 1.0);
    EXPECT_EQ (steady (1), 1.0);
    EXPECT_EQ (steady (2), 0.0);
    EXPECT_EQ (steady (3), 0.0);
    EXPECT_EQ (steady (4), 1.0);
}

TEST (SEventDetector, MetersHoldThePeakUntilRestarted)
{
    auto d = makeDetector();
    setProductDefaults (*d);
    const auto loud = kestra_test::whiteNoise (8820, 0.1f, 1);
    const auto quiet = kestra_test::whiteNoise (8820, 0.01f, 2);

    run (*d, loud);
    run (*d, quiet);
    // No read in between: the loud block's peak is kept.
    EXPECT_NEAR (d->levelMeter.readAndRestart(), 0.1f, 0.01f);
    EXPECT_GT (d->noisinessMeter.readAndRestart(), 0.8f);
    const auto brightness = d->brightnessMeter.readAndRestart(); // noise: a centroid near 6 kHz
    EXPECT_GT (brightness, 0.45f);
    EXPECT_LT (brightness, 0.6f);

    // After the restart only what follows counts.
    run (*d, quiet);
    EXPECT_NEAR (d->levelMeter.readAndRestart(), 0.01f, 0.002f);
    d->noisinessMeter.readAndRestart();
    d->brightnessMeter.readAndRestart();

    // A closed level gate keeps the noisiness and brightness meters at 0.
    d->levelOn = d->levelOff = 1.0f;
    run (*d, loud);
    EXPECT_NEAR (d->levelMeter.readAndRestart(), 0.1f, 0.01f);
    EXPECT_EQ (d->noisinessMeter.readAndRestart(), 0.0f);
    EXPECT_EQ (d->brightnessMeter.readAndRestart(), 0.0f);
}

TEST (SEventDetector, TheLevelIsTheRmsOfTheWholeLastFrame)
{
    // A square wave of amplitude a has an RMS of exactly a over any frame of
    // even length. The level must follow a change of amplitude once a whole
    // frame has passed, whatever the block size and however often the ring
    // has wrapped, and never keep a stale part of the frame.
    struct Case
    {
        int frameSize, blockSize;
    };
    for (const auto c : { Case { 1024, 37 }, Case { 1024, 1 }, Case { 1024, 4096 }, Case { 8, 3 }, Case { 64, 16 } })
    {
        auto d = makeDetector (rate44, c.frameSize);
        openAllBut (*d);
        const auto square = [] (int count, float amplitude)
        {
            std::vector<float> x ((std::size_t) count);
            for (std::size_t i = 0; i < x.size(); ++i)
                x[i] = (i % 2) == 0 ? amplitude : -amplitude;
            return x;
        };

        for (const float amplitude : { 0.25f, 0.05f, 0.5f })
        {
            // Ten frames of it (and at least half a second), then one more
            // block, read on its own.
            run (*d, square (std::max (10 * c.frameSize, 22050), amplitude), c.blockSize);
            d->levelMeter.readAndRestart();
            run (*d, square (c.blockSize, amplitude), c.blockSize);
            EXPECT_NEAR (d->levelMeter.readAndRestart(), amplitude, amplitude * 1e-6f)
                << "frame " << c.frameSize << ", blocks of " << c.blockSize;
        }
    }
}

TEST (SEventDetector, TheLevelTakesInTheNewestSamplesAtOnce)
{
    // Silence, then one hop of full scale that ends on an analysis: that
    // analysis already sees all of it (44 of the frame's 1024 samples): over
    // the next hop the level ramps to sqrt (44 / 1024), which the next
    // analysis keeps.
    auto d = makeDetector();
    openAllBut (*d);
    const int hop = d->getHop();
    ASSERT_EQ (hop, 44);
    run (*d, kestra_test::silence (30 * hop), hop);
    run (*d, std::vector<float> ((std::size_t) hop, 1.0f), hop);
    d->levelMeter.readAndRestart();
    run (*d, kestra_test::silence (hop), hop);
    EXPECT_NEAR (d->levelMeter.readAndRestart(), std::sqrt (44.0f / 1024.0f), 1e-4f);
}

TEST (SEventDetector, ExpertBrightnessMetersEverySample)
{
    // A 3 kHz tone passes the level gate but not the noise gate.
    const auto tone = kestra_test::sine (22050, 3000.0, rate44, 0.3f);

    // (1500 whole cycles: blocks of it join without a phase jump.)
    auto d = makeDetector();
    setProductDefaults (*d);
    run (*d, tone);
    EXPECT_EQ (d->brightnessMeter.readAndRestart(), 0.0f);

    // The window's side lobes lift the centroid a little above the tone.
    d->expertBrightness = true;
    run (*d, tone);
    EXPECT_NEAR (d->brightnessMeter.readAndRestart(), 0.26f, 0.015f);
}

TEST (SEventDetector, GateIsBitIdenticalForEveryBlockSize)
{
    // A tone with noise bursts, so all three gates move.
    const auto signal = kestra_test::noiseBursts (6, 3500, 6600, 0.1f, rate44, 0.02f);

    for (const int phase : { 0, 17, -20 })
    {
        const auto gateFor = [&] (int blockSize)
        {
            auto d = makeDetector();
            setProductDefaults (*d);
            d->framePhase = phase;
            return run (*d, signal.samples, blockSize);
        };

        const auto reference = gateFor (1);
        ASSERT_GT (openShare (reference, 0, (int) reference.size()), 0.1) << "the fixture must open the gate";
        for (const int blockSize : { 7, 43, 44, 45, 64, 512, 1024 })
            EXPECT_EQ (gateFor (blockSize), reference) << "block size " << blockSize << ", phase " << phase;
    }
}

TEST (SEventDetector, StretchesWithoutAGateChangeGiveWhatSampleBySampleGives)
{
    // Blocks of one sample go through the gates sample by sample; longer
    // blocks take whole stretches at once where no gate changes. The gate
    // and the meters, read every 192 samples, must be the same, with the
    // thresholds at the product's defaults (the gates move with the bursts)
    // and with a level gate set to switch in the middle of the ramps, in the
    // expert view and outside it.
    const auto signal = kestra_test::noiseBursts (6, 3500, 6600, 0.1f, rate44, 0.02f);
    constexpr int readEvery = 192;
    struct Reading
    {
        std::vector<float> gate, level, noisiness, brightness;
        bool operator== (const Reading& other) const
        {
            return gate == other.gate && level == other.level && noisiness == other.noisiness && brightness == other.brightness;
        }
    };

    for (const bool expert : { false, true })
        for (const float levelOn : { dbToGain (-86.0f), 0.05f })
        {
            const auto readingFor = [&] (int blockSize)
            {
                auto d = makeDetector();
                setProductDefaults (*d);
                d->levelOn = levelOn;
                d->levelOff = 0.8f * levelOn;
                d->expertBrightness = expert;
                Reading reading;
                reading.gate.resize (signal.samples.size());
                for (std::size_t i = 0; i < signal.samples.size(); i += (std::size_t) blockSize)
                {
                    const auto n = (int) std::min ((std::size_t) blockSize, signal.samples.size() - i);
                    d->process (signal.samples.data() + i, reading.gate.data() + i, n);
                    if ((i + (std::size_t) n) % readEvery == 0)
                    {
                        reading.level.push_back (d->levelMeter.readAndRestart());
                        reading.noisiness.push_back (d->noisinessMeter.readAndRestart());
                        reading.brightness.push_back (d->brightnessMeter.readAndRestart());
                    }
                }
                return reading;
            };

            const auto reference = readingFor (1);
            ASSERT_GT (openShare (reference.gate, 0, (int) reference.gate.size()), 0.02) << "the fixture must open the gate";
            ASSERT_LT (openShare (reference.gate, 0, (int) reference.gate.size()), 0.9);
            for (const int blockSize : { 64, 192 })
                EXPECT_TRUE (readingFor (blockSize) == reference) << "block size " << blockSize << ", expert " << expert << ", level on " << levelOn;
        }
}

TEST (SEventDetector, AnAnalysisTakesEffectAfterTheSampleThatCompletesTheHop)
{
    // Only the level gate, set to open the moment the level leaves its
    // initial -100: the first analysis shows in the sample after it ran.
    for (const int blockSize : { 1, 7, 43, 44, 45, 1024 })
    {
        auto d = makeDetector();
        openAllBut (*d);
        d->levelOn = -99.99f;
        const auto gate = run (*d, kestra_test::whiteNoise (2048, 0.1f), blockSize);
        const auto firstOpen = std::find (gate.begin(), gate.end(), 1.0f) - gate.begin();
        EXPECT_EQ (firstOpen, d->getHop()) << "block size " << blockSize;
    }
}

TEST (SEventDetector, NotReadyOrOddSettingsNeverHangOrCrash)
{
    const auto noise = kestra_test::whiteNoise (4096, 0.1f);
    std::vector<float> out (noise.size(), -1.0f);

    // Before the first frame size: not ready, zeros.
    SEventDetector fresh;
    EXPECT_FALSE (fresh.isReady());
    fresh.process (noise.data(), out.data(), (int) noise.size());
    EXPECT_EQ (out, std::vector<float> (noise.size(), 0.0f));

    struct Case
    {
        int requested, expected;
    };
    for (const auto c : { Case { 1000, 1024 }, Case { 1, SEventDetector::minFrameSize }, Case { INT_MAX, SEventDetector::maxFrameSize }, Case { 0, 0 }, Case { -5, 0 } })
    {
        auto d = makeDetector (rate44, c.requested);
        EXPECT_EQ (d->getFrameSize(), c.expected) << c.requested;
        d->process (noise.data(), out.data(), (int) noise.size());
        if (c.expected == 0)
        {
            EXPECT_EQ (out, std::vector<float> (noise.size(), 0.0f));
        }
    }

    auto d = makeDetector();
    setProductDefaults (*d);
    for (const int phase : { INT_MAX, INT_MIN, 5 * d->getHop(), -1 })
    {
        d->framePhase = phase;
        d->process (noise.data(), out.data(), (int) noise.size());
        EXPECT_TRUE (std::all_of (out.begin(), out.end(), [] (float v)
            { return v == 0.0f || v == 1.0f; }));
    }

    struct RateCase
    {
        double rate;
        int hop;
    };
    for (const auto c : { RateCase { std::nan (""), 44 }, RateCase { 0.0, 44 }, RateCase { -48000.0, 44 }, RateCase { 500.0, 1 }, RateCase { 48000.0, 48 }, RateCase { 1e300, 1 << 20 } })
    {
        auto r = makeDetector (c.rate);
        EXPECT_EQ (r->getHop(), c.hop) << c.rate;
        r->process (noise.data(), out.data(), 256);
    }
}

TEST (SEventDetector, RecoversFromNonFiniteInput)
{
    auto d = makeDetector();
    setProductDefaults (*d);

    auto x = kestra_test::whiteNoise (4096, 0.05f);
    x[100] = std::numeric_limits<float>::quiet_NaN();
    x[900] = std::numeric_limits<float>::infinity();
    x[1800] = -std::numeric_limits<float>::infinity();
    x[2500] = 1e30f;
    const auto dirty = run (*d, x);
    EXPECT_TRUE (std::all_of (dirty.begin(), dirty.end(), [] (float v)
        { return v == 0.0f || v == 1.0f; }));
    EXPECT_TRUE (std::isfinite (d->levelMeter.readAndRestart()));
    EXPECT_TRUE (std::isfinite (d->noisinessMeter.readAndRestart()));
    EXPECT_TRUE (std::isfinite (d->brightnessMeter.readAndRestart()));

    // Once the bad samples have left the frame, noise opens the gate again.
    const auto clean = run (*d, kestra_test::whiteNoise (8192, 0.05f, 4));
    EXPECT_GT (openShare (clean, settle (*d), 8192), 0.95);
}
