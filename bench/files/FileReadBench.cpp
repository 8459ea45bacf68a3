// What reading files from outside costs as they grow: a host's state chunk
// (setStateInformation), a preset file (loadPresetFile, through the bounded
// file read) and the settings file (read as the first instance opens it),
// each holding one value made of character references, the form in which
// JUCE writes every character beyond ASCII of an attribute. Reported as time
// per MiB, which stays flat when the read is linear. Beside them, in the same
// run: the text alone turned into a juce::String (one pass over it, the floor
// of any reader), and JUCE's own XML parser on the same state, which appends
// reference by reference and so grows with the square of the size; it runs at
// small sizes only.

#include "framework/state/GlobalSettings.h"
#include "framework/state/StateChunk.h"
#include "product/processor/KestraAudioProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{
constexpr std::int64_t kibibyte = 1 << 10;
constexpr std::int64_t mebibyte = 1 << 20;
/** One reference of the value: four bytes for one character. */
const std::string reference = "&lt;";

/** The text with a value of references put in as the attribute `attribute`
    of the first element that starts with `element`, padded with plain
    letters so that the whole text has exactly `size` bytes. */
std::string withReferenceValue (const std::string& text, const std::string& element, std::size_t size, const std::string& attribute = "x")
{
    const auto tag = "<" + element;
    const auto at = text.find (tag);
    if (at == std::string::npos)
        std::abort();

    const std::string before = text.substr (0, at + tag.size()) + " " + attribute + "=\"";
    const std::string after = "\"" + text.substr (at + tag.size());
    const auto room = size - before.size() - after.size();

    std::string value;
    value.reserve (room);
    while (value.size() + reference.size() <= room)
        value += reference;
    value.append (room - value.size(), 'a');

    return before + value + after;
}

/** The product's own state chunk, as it writes it. */
const std::string& writtenState()
{
    static const auto text = []
    {
        KestraAudioProcessor processor;
        juce::MemoryBlock chunk;
        processor.getStateInformation (chunk);
        return std::string (static_cast<const char*> (chunk.getData()), chunk.getSize());
    }();

    return text;
}

/** A settings file as the plug-in writes it, with one more value. */
std::string settingsText (std::size_t size)
{
    const std::string file = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PROPERTIES>\r\n"
                             "  <VALUE name=\"guiscale\" val=\"120\"/>\r\n"
                             "  <VALUE name=\"guicolorscheme\"/>\r\n"
                             "</PROPERTIES>\r\n";
    return withReferenceValue (file, "VALUE name=\"guicolorscheme\"", size, "val");
}

/** The product's processor with its preset-file load at hand, as the
    editor's preset menu reaches it. */
struct PresetLoadingProcessor : KestraAudioProcessor
{
    using KestraAudioProcessor::loadPresetFile;
};

/** Seconds per MiB of text, and bytes per second. */
void reportPerMebibyte (benchmark::State& state, std::size_t bytes)
{
    state.SetBytesProcessed ((std::int64_t) state.iterations() * (std::int64_t) bytes);
    state.counters["s_per_MiB"] = benchmark::Counter ((double) bytes / (double) mebibyte, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void stateChunk (benchmark::State& state)
{
    const auto text = withReferenceValue (writtenState(), "params", (std::size_t) state.range (0));
    KestraAudioProcessor processor;

    for (auto _ : state)
        processor.setStateInformation (text.data(), (int) text.size());

    // The value arrived whole: the read did not refuse the state.
    const auto value = processor.params.getProperty ("x").toString();
    if (value.length() < (int) (text.size() / 2) / (int) reference.size())
        state.SkipWithError ("the state was not loaded");

    reportPerMebibyte (state, text.size());
}

void presetFile (benchmark::State& state)
{
    const auto text = withReferenceValue (writtenState(), "params", (std::size_t) state.range (0));
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("references", ".ksrapreset");
    if (! file.replaceWithData (text.data(), text.size()))
        std::abort();

    PresetLoadingProcessor processor;

    for (auto _ : state)
        processor.loadPresetFile (file);

    if (processor.params.getProperty ("progname").toString() != file.getFileNameWithoutExtension())
        state.SkipWithError ("the preset was not loaded");

    file.deleteFile();
    reportPerMebibyte (state, text.size());
}

void settingsFile (benchmark::State& state)
{
    const auto text = settingsText ((std::size_t) state.range (0));
    const auto location = zelk::getSettingsFileLocation();
    if (! location.getParentDirectory().createDirectory() || ! location.replaceWithData (text.data(), text.size()))
        std::abort();

    for (auto _ : state)
    {
        const auto file = zelk::getSettingsFile();
        benchmark::DoNotOptimize (file.get());

        if (file->getValue ("guicolorscheme").isEmpty())
        {
            state.SkipWithError ("the settings file was not read");
            break;
        }
    }

    location.deleteFile();
    reportPerMebibyte (state, text.size());
}

/** The floor: the bytes turned into the text that every reader walks. */
void textAlone (benchmark::State& state)
{
    const auto text = withReferenceValue (writtenState(), "params", (std::size_t) state.range (0));

    for (auto _ : state)
    {
        const auto decoded = juce::String::createStringFromData (text.data(), (int) text.size());
        benchmark::DoNotOptimize (decoded.toRawUTF8());
    }

    reportPerMebibyte (state, text.size());
}

/** JUCE's parser on the same state, as the state reader used it before. */
void juceParser (benchmark::State& state)
{
    const auto text = juce::String::fromUTF8 (withReferenceValue (writtenState(), "params", (std::size_t) state.range (0)).c_str());

    for (auto _ : state)
    {
        const auto xml = juce::XmlDocument::parse (text);
        benchmark::DoNotOptimize (xml.get());
    }

    reportPerMebibyte (state, (std::size_t) text.getNumBytesAsUTF8());
}

constexpr std::int64_t smallSizes[] = { 64 * kibibyte, 128 * kibibyte, 256 * kibibyte };
constexpr std::int64_t stateSizes[] = { mebibyte, 4 * mebibyte, (std::int64_t) zelk::maxStateBytes };

void withSizes (benchmark::internal::Benchmark* b, bool large)
{
    b->ArgName ("bytes")->Unit (benchmark::kMillisecond)->MinTime (1.0);
    for (const auto size : smallSizes)
        b->Arg (size);
    if (large)
        for (const auto size : stateSizes)
            b->Arg (size);
}

BENCHMARK (stateChunk)->Apply ([] (auto* b)
    { withSizes (b, true); });
BENCHMARK (presetFile)->Apply ([] (auto* b)
    { withSizes (b, true); });
// The settings file's bound is 256 KiB: measured within it.
BENCHMARK (settingsFile)->ArgName ("bytes")->Unit (benchmark::kMillisecond)->MinTime (1.0)->Arg (16 * kibibyte)->Arg (64 * kibibyte)->Arg (256 * kibibyte);
BENCHMARK (textAlone)->Apply ([] (auto* b)
    { withSizes (b, true); });
BENCHMARK (juceParser)->Apply ([] (auto* b)
    { withSizes (b, false); });
} // namespace

