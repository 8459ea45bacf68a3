#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <type_traits>
#include <vector>

namespace zelk
{
/** The dry path of one channel: the input delayed by the plug-in's latency,
    with zeros for the first `delay` samples after a restart. Audio thread. */
template <typename SampleType>
struct DryDelayLine
{
    /** A new delay (0 .. BypassCrossfade::maxDelaySamples) restarts the line;
        its ring is sized by the next allocateRing. */
    void setDelay (int newDelay) noexcept;
    /** Makes the ring at least the smallest power of two not below `delay`
        or `reserve`, whichever is larger; it never shrinks. The only call
        here that allocates, and only when the ring is too small. */
    void allocateRing (int reserve);
    /** Zeros for the next `delay` samples; the ring keeps its size. */
    void restart() noexcept;
    /** Delays n samples in place (allocateRing must have run since setDelay). */
    void run (SampleType* samples, int numSamples) noexcept;
    /** As run, for a block whose delayed output nobody needs: the samples
        (null: silence) go into the ring, nothing comes out. */
    void push (const SampleType* samples, int numSamples) noexcept;

    int delay = 0; // samples
    int mask = 0; // ring size - 1
    int prerollLeft = 0; // samples still to output as 0 after a restart
    int writePos = 0;
    std::vector<SampleType> ring;
};

/** Crossfades between the processed signal and the input delayed by the
    latency when the bypass parameter switches, over 50 ms, and stops the
    processing while bypassed. Turning bypass off restarts the processing at
    once but keeps the delayed input on the output until the processing has run
    for the latency (its output is valid only from then on), then fades back.

    Audio thread, except prepare (host thread, no audio running). The product
    reads getGain and getFadeSamplesLeft from its fade-finished hook. */
class BypassCrossfade
{
public:
    /** A non-owning reference to a callable taking no arguments (the inner
        pass, the fade-finished hook); never allocates. */
    class Callback
    {
    public:
        template <typename Callable, typename = std::enable_if_t<! std::is_same_v<std::decay_t<Callable>, Callback>>>
        Callback (Callable& callable) noexcept // implicit: callers pass their lambdas
            : object (&callable), invoke (&callThrough<Callable>)
        {
        }

        void operator()() const { invoke (object); }

    private:
        template <typename Callable>
        static void callThrough (void* callable)
        {
            (*static_cast<Callable*> (callable))();
        }

        void* object;
        void (*invoke) (void*);
    };

    /** The widest buffer with a dry path: a stereo main output and two stereo
        extra outputs. Further channels get silence as their dry signal. */
    static constexpr int maxChannels = 6;
    /** Length of every fade, in seconds. */
    static constexpr float fadeTimeSeconds = 0.05f;
    /** The longest dry delay, in samples (about 22 s at 48 kHz); a larger
        latency is delayed by this much. */
    static constexpr int maxDelaySamples = 1 << 20;

    BypassCrossfade() = default;

    /** Starts in the processing or the bypassed state without a fade, restarts
        the dry delays and sizes the dry copies for blocks of `blockSize`
        samples. Host thread, with no audio running. */
    void prepare (double sampleRate, int blockSize, bool bypassed);

    /** The dry path's delay in samples (the plug-in's reported latency). A change
        restarts the dry delays; their rings are resized by allocateRings or, on
        the audio thread, by the next block. */
    void setLatency (int samples) noexcept;

    /** The largest latency the plug-in can report until the next prepare,
        in samples: allocateRings makes room for it, so that a latency that
        grows while playing never allocates on the audio thread. */
    void reserveLatency (int samples) noexcept;

    /** Sizes the dry delay rings of one sample type for the current and the
        reserved latency, so that the next blocks need not (host thread, at
        prepare). */
    void allocateRings (bool forDoublePrecision);

    /** The bypass state wanted from this block on. */
    void setBypassed (bool shouldBeBypassed) noexcept { bypassed = shouldBeBypassed; }

    /** One block of at most the prepared size. `innerPass` processes the block
        in place (it does not run while bypassed); `fadeFinished` runs once when
        a fade has reached its end. */
    void process (juce::AudioBuffer<float>& buffer, Callback innerPass, Callback fadeFinished);
    void process (juce::AudioBuffer<double>& buffer, Callback innerPass, Callback fadeFinished);

    /** True while process runs: the callback from inside it is the inner pass. */
    [[nodiscard]] bool isBusy() const noexcept { return busy; }
    /** Weight of the processed signal (the dry signal gets 1 - gain). */
    [[nodiscard]] double getGain() const noexcept { return gain; }
    /** Samples of the current fade still to run; 0 when no fade runs. */
    [[nodiscard]] double getFadeSamplesLeft() const noexcept { return fadeSamplesLeft; }
    [[nodiscard]] bool isBypassed() const noexcept { return bypassed; }
    /** Fade length in samples at the prepared rate. */
    [[nodiscard]] double getFadeLength() const noexcept { return fadeLength; }
    [[nodiscard]] int getLatency() const noexcept { return latency; }

private:
    template <typename SampleType>
    void processBlock (juce::AudioBuffer<SampleType>& buffer,
        juce::AudioBuffer<SampleType>& dry,
        std::array<DryDelayLine<SampleType>, maxChannels>& lines,
        Callback innerPass,
        Callback fadeFinished);

    bool busy = false;
    double sampleRate = 44100.0;
    int blockSize = 0;
    bool bypassed = false;
    int latency = 0; // samples
    int reservedLatency = 0; // samples: the rings have room for this delay
    int samplesSinceRestart = 0; // processed since the last restart, saturating
    float fadeTime = fadeTimeSeconds;
    double gain = 1.0;
    double targetGain = 1.0;
    double gainStep = 0.0; // per sample
    double fadeSamplesLeft = 0.0;
    double fadeLength = 1024.0; // samples

    juce::AudioBuffer<float> dryFloat;
    juce::AudioBuffer<double> dryDouble;
    std::array<DryDelayLine<float>, maxChannels> dryLinesFloat;
    std::array<DryDelayLine<double>, maxChannels> dryLinesDouble;
};
} // namespace zelk
