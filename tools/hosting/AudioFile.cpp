/*
 * Reads an audio file into an in-memory float buffer and writes a float buffer out as a WAV file.
 * Both functions report failure by returning false and putting a readable reason in error. The
 * reader accepts any format that JUCE's basic formats can open. It checks the rate, the channel
 * count and the length before it allocates anything. The writer replaces any existing file and
 * hands ownership of its output stream to the WAV writer.
 */
#include "tools/hosting/AudioFile.h"

#include <cmath>
#include <memory>

namespace kestrahost
{
namespace
{
// Upper bound on duration. It is compared against length in samples times the file's own rate, so
// it holds at any sample rate.
constexpr double maxFileSeconds = 3600.0;
// Only mono and stereo files are accepted, matching what the renderer takes as input.
constexpr int maxChannels = 2;
} // namespace

bool readAudioFile (const juce::File& file, AudioFileData& result, juce::String& error)
{
    if (! file.existsAsFile())
    {
        error = "no such file: " + file.getFullPathName();
        return false;
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
    {
        error = "not an audio file that can be read: " + file.getFullPathName();
        return false;
    }

    const auto rate = reader->sampleRate;
    const auto channels = static_cast<int> (reader->numChannels);
    const auto length = reader->lengthInSamples;

    // Rejects NaN, infinite, zero and negative rates. Without this, the duration check below would
    // compare against a meaningless product.
    if (! std::isfinite (rate) || rate <= 0.0)
    {
        error = "the file gives no valid sample rate";
        return false;
    }

    if (channels < 1 || channels > maxChannels)
    {
        error = "the file has " + juce::String (channels) + " channels; mono or stereo only";
        return false;
    }

    if (length <= 0)
    {
        error = "the file holds no samples";
        return false;
    }

    // Compared in double so the product cannot overflow. At 48000 Hz the limit is 3600 × 48000 =
    // 172,800,000 samples.
    if (static_cast<double> (length) > maxFileSeconds * rate)
    {
        error = "the file is longer than an hour";
        return false;
    }

    // The result is only touched once every check has passed. If the read below fails, it is left
    // sized, with the rate already set.
    result.sampleRate = rate;
    result.samples.setSize (channels, static_cast<int> (length));

    // Both "use channel" flags are true, so a stereo buffer receives both channels and a mono
    // buffer receives the single one.
    if (! reader->read (&result.samples, 0, static_cast<int> (length), 0, true, true))
    {
        error = "reading the samples failed";
        return false;
    }

    return true;
}

bool writeWavFile (const juce::File& file,
    const juce::AudioBuffer<float>& samples,
    double sampleRate,
    int bitsPerSample,
    juce::String& error)
{
    // Any other bit depth is refused before a file or folder is touched.
    if (bitsPerSample != 16 && bitsPerSample != 24 && bitsPerSample != 32)
    {
        error = "WAV files are written with 16, 24 or 32 bits";
        return false;
    }

    // Returns success when the folder already exists, so only a real creation failure stops the
    // write.
    if (! file.getParentDirectory().createDirectory())
    {
        error = "cannot create the folder " + file.getParentDirectory().getFullPathName();
        return false;
    }

    // Deleted first so that a shorter new file does not leave stale bytes from the old one after
    // its end.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);

    if (! stream->openedOk())
    {
        error = "cannot write " + file.getFullPathName();
        return false;
    }

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(),
        sampleRate,
        static_cast<unsigned int> (samples.getNumChannels()),
        bitsPerSample,
        {},
        0));

    if (writer == nullptr)
    {
        error = "cannot write a WAV file with these settings";
        return false;
    }

    // Released only once the writer exists. The writer now owns the stream, and keeping the
    // unique_ptr would delete the stream twice.
    stream.release(); // the writer owns the stream now

    if (! writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples()))
    {
        error = "writing " + file.getFullPathName() + " failed";
        return false;
    }

    return true;
}
} // namespace kestrahost
