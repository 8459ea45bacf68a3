#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace kestrahost
{
/** A whole audio file in memory. */
struct AudioFileData
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
};

/** Reads a WAV file (AIFF, FLAC and Ogg Vorbis work too) of one or two
    channels at any sample rate. False, with the reason in error, when the
    file cannot be read, holds more than two channels, no samples, or more
    than an hour at its rate. */
[[nodiscard]] bool readAudioFile (const juce::File& file, AudioFileData& result, juce::String& error);

/** Writes a WAV file: 16 or 24 bits as integers, 32 bits as IEEE float
    (which keeps every sample, peaks above full scale included). An existing
    file is replaced. */
[[nodiscard]] bool writeWavFile (const juce::File& file,
    const juce::AudioBuffer<float>& samples,
    double sampleRate,
    int bitsPerSample,
    juce::String& error);
} // namespace kestrahost
