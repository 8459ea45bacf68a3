#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace kestrahost
{
/** A short voice-like test signal, so that a newcomer can hear what the
    plug-in does without a recording of their own: a sustained vowel (a
    220 Hz harmonic tone with a gentle vibrato and two formants) in which
    five hissing noise bursts (white noise high-passed at 4 kHz, like an "s")
    take the voice's place, as unvoiced consonants do. The same seed gives the
    same samples at a rate. */
class VoiceDemo
{
public:
    /** One noise burst, in seconds from the start. */
    struct Burst
    {
        double start;
        double length;
    };

    static constexpr double lengthSeconds = 4.0;
    static constexpr double toneHz = 220.0;

    /** The bursts, in time order. */
    [[nodiscard]] static const std::vector<Burst>& getBursts();

    /** The whole signal at the rate, identical on every channel. */
    [[nodiscard]] static juce::AudioBuffer<float> render (double sampleRate, int numChannels);
};
} // namespace kestrahost
