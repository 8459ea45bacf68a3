// The product processor as a host and the framework meet it: buses and
// layouts, the 13 host parameters, and the state hooks.

#include "ProcessorTestSupport.h"

#include "framework/state/StateIds.h"
#include "product/processor/ProductRanges.h"
#include "product/processor/ProductStateIds.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using namespace processor_test;
using P = KestraAudioProcessor;

// Builds a BusesLayout from channel counts, one bus per entry in order: 0 becomes a disabled bus
// and any other n the canonical set for n channels, so layoutOf ({ 2 }, { 2, 1, 0 }) gives a
// stereo input plus stereo, mono and disabled outputs.
juce::AudioProcessor::BusesLayout layoutOf (std::initializer_list<int> inputs, std::initializer_list<int> outputs)
{
    juce::AudioProcessor::BusesLayout layout;
    for (auto n : inputs)
        layout.inputBuses.add (n == 0 ? juce::AudioChannelSet::disabled() : juce::AudioChannelSet::canonicalChannelSet (n));
    for (auto n : outputs)
        layout.outputBuses.add (n == 0 ? juce::AudioChannelSet::disabled() : juce::AudioChannelSet::canonicalChannelSet (n));
    return layout;
}

// makeProcessor (false) gives one input and one output bus; makeProcessor (true) gives three
// output buses, and the two extra ones default to stereo but start disabled.
TEST (KestraBuses, ExtraOutputsOnlyWhereTheyAreRouted)
{
    // This test executable is no host that routes extra outputs.
    auto plain = makeProcessor (false);
    EXPECT_FALSE (plain->hasAuxOutputs());
    EXPECT_EQ (plain->getBusCount (true), 1);
    EXPECT_EQ (plain->getBusCount (false), 1);

    auto aax = makeProcessor (true);
    ASSERT_TRUE (aax->hasAuxOutputs());
    // ASSERT rather than EXPECT because the loops below index output buses 0 to 2 and would reach
    // past a shorter list.
    ASSERT_EQ (aax->getBusCount (false), 3);
    const char* names[] = { "Output", "NOS", "S" };
    for (int bus = 0; bus < 3; ++bus)
        EXPECT_EQ (aax->getBus (false, bus)->getName(), juce::String (names[bus]));
    for (int bus = 1; bus < 3; ++bus)
    {
        EXPECT_EQ (aax->getBus (false, bus)->getDefaultLayout(), juce::AudioChannelSet::stereo());
        EXPECT_FALSE (aax->getBus (false, bus)->isEnabled()) << "inactive until the host switches it on";
    }
    // Only the main output counts here: buses 1 and 2 are disabled, so the total is the main bus's
    // two stereo channels.
    EXPECT_EQ (aax->getTotalNumOutputChannels(), 2);

    // Nothing adds or removes buses later.
    EXPECT_FALSE (aax->addBus (false));
    // removeBus must also fail, so the bus count checked next is still the three declared at
    // construction.
    EXPECT_FALSE (aax->removeBus (false));
    EXPECT_FALSE (plain->addBus (false));
    EXPECT_EQ (aax->getBusCount (false), 3);
}

TEST (KestraBuses, LayoutsAcceptedAndRefused)
{
    struct LayoutCase
    {
        juce::AudioProcessor::BusesLayout layout;
        bool accepted;
        const char* what;
    };
    // Every accepted case keeps the input and the main output the same width (1 and 1, or 2 and
    // 2); extra outputs may be mono, stereo or off, so { 2 }, { 2, 1, 1 } passes while { 2 }, { 2,
    // 3, 2 } fails on its three-channel bus.
    const LayoutCase cases[] = {
        { layoutOf ({ 1 }, { 1 }), true, "mono" },
        { layoutOf ({ 2 }, { 2 }), true, "stereo" },
        { layoutOf ({ 1 }, { 2 }), false, "mono in, stereo out" },
        { layoutOf ({ 2 }, { 1 }), false, "stereo in, mono out" },
        { layoutOf ({ 6 }, { 6 }), false, "surround" },
        { layoutOf ({ 0 }, { 0 }), false, "nothing" },
        { layoutOf ({ 2 }, { 2, 2, 2 }), true, "both extra outputs stereo" },
        { layoutOf ({ 2 }, { 2, 1, 1 }), true, "stereo, the extra outputs mono" },
        { layoutOf ({ 1 }, { 1, 1, 0 }), true, "mono, one extra output mono, one off" },
        { layoutOf ({ 1 }, { 2, 2, 2 }), false, "extra outputs, mono in, stereo out" },
        { layoutOf ({ 2 }, { 2, 3, 2 }), false, "an extra output of three channels" },
        { layoutOf ({ 2 }, { 2, 2, 6 }), false, "an extra output of six channels" },
    };

    // Asked as a host asks: the layout must also have the processor's bus count.
    auto plain = makeProcessor (false);
    auto aax = makeProcessor (true);
    for (const auto& c : cases)
    {
        // A layout with one output bus goes to the plain processor and any other to aax, because a
        // layout is only judged against a processor with the same bus count.
        auto& processor = c.layout.outputBuses.size() == 1 ? *plain : *aax;
        EXPECT_EQ (processor.checkBusesLayoutSupported (c.layout), c.accepted) << c.what;
    }
    // The three-output layout that aax accepts is refused here only because the plain processor
    // declares a single output bus.
    EXPECT_FALSE (plain->checkBusesLayoutSupported (layoutOf ({ 2 }, { 2, 2, 2 }))) << "no extra outputs declared";
}

// One expected host parameter: its slot index, long name, short name, the property it is stored
// under in params, and its default in plain units.
struct ParamCase
{
    int index;
    const char* name;
    const char* shortName;
    // Held by reference, so each case points at the named Identifier from StateIds or
    // ProductStateIds rather than at a copy of it.
    const juce::Identifier& property;
    double plainDefault;
};

TEST (KestraParameters, NamesPropertiesAndDefaults)
{
    namespace ids = ProductStateIds;
    const ParamCase cases[] = {
        { P::bypassParam, "bypass", "bypass", zelk::StateIds::bypass, 0.0 },
        { P::sRangeParam, "S-Range enabled", "srange", ids::srangeenabled, 0.0 },
        { P::levelNonSParam, "level non-S", "levnonS", ids::level_nons, 0.0 },
        { P::levelSParam, "level S", "levelS", ids::level_s, 0.0 },
        { P::soloNonSParam, "solo non-S", "solononS", ids::solo_nons, 0.0 },
        { P::soloSParam, "solo S", "soloS", ids::solo_s, 0.0 },
        { P::windowParam, "window", "window", ids::window_ms, 10.0 },
        { P::crossfadeParam, "crossfade", "xfade", ids::xfade_duration, 5.0 },
        { P::brightDarkParam, "bright | dark detect ", "bridarde", ids::brightness_threshold, 35.0 },
        { P::quietLoudParam, "quiet | loud detect", "quiloude", ids::level_threshold, -86.0 },
        { P::toneNoiseParam, "tone | noise detect", "tonoisdet", ids::pitch_threshold, 45.0 },
        { P::sMaxParam, "S-Max", "smax", ids::smax, 0.0 },
        { P::sMinParam, "S-Min", "smin", ids::smin, -60.0 },
    };

    auto processor = makeProcessor (false);
    // The table below has 13 entries, one per host parameter, so this count ties the table to the
    // whole parameter list.
    ASSERT_EQ (processor->getParameters().size(), P::numHostParams);
    // The bypass parameter the host sees is the first host parameter, at index 0.
    EXPECT_EQ (processor->getBypassParameter(), processor->getParameters()[0]);
    EXPECT_EQ (processor->getProgramName (0), "Init");

    for (const auto& c : cases)
    {
        auto& parameter = slot (*processor, c.index);
        EXPECT_EQ (parameter.getName (0), juce::String (c.name));
        EXPECT_EQ (parameter.getName (100), juce::String (c.name));
        // A host with little room gets the short name, cut to fit, where the long one does not fit.
        const juce::String name (c.name);
        // Worked example: "S-Range enabled" has 15 characters, more than 8, so getName (8) must
        // give "srange"; "tone | noise detect" gives "tonoisdet" cut to "tonoisde"; "window" has 6
        // characters and keeps its long name.
        EXPECT_EQ (parameter.getName (8), name.length() > 8 ? juce::String (c.shortName).substring (0, 8) : name) << c.name;
        EXPECT_EQ (parameter.getPropertyId(), c.property) << c.name;
        EXPECT_FLOAT_EQ (parameter.getPlainValue(), static_cast<float> (c.plainDefault)) << c.name;
        // The parameter's default is normalised: the plain default passed through the range's
        // toNormalised.
        EXPECT_FLOAT_EQ (parameter.getDefaultValue(), parameter.getRange().toNormalised (static_cast<float> (c.plainDefault))) << c.name;
        // The params tree holds the plain value, not the normalised one the host sees.
        EXPECT_EQ (static_cast<double> (processor->params[c.property]), c.plainDefault) << c.name;
    }

    // The switches are stored as booleans.
    EXPECT_TRUE (processor->params[zelk::StateIds::bypass].isBool());
    EXPECT_TRUE (processor->params[ProductStateIds::srangeenabled].isBool());
    EXPECT_TRUE (slot (*processor, P::bypassParam).isBoolean());

    // The level range reads minus infinity at its minimum.
    EXPECT_EQ (slot (*processor, P::levelSParam).getText (0.0f, 0), juce::String::fromUTF8 ("-\xe2\x88\x9e"));
    EXPECT_EQ (slot (*processor, P::levelSParam).getLabel(), "dB");
    EXPECT_EQ (slot (*processor, P::windowParam).getLabel(), "ms");
}

// A host's text entry has no key for minus infinity: a level typed as "-inf"
// or "-1e40" is the bottom of the range, not 0 dB at the other end.
TEST (KestraParameters, HostTextsReadInfinitiesAsTheEndsOfTheRange)
{
    // The class of result each text must give, so one table serves parameters with different
    // ranges.
    enum class Reading
    {
        bottom,
        top,
        noNumber, // read as 0, limited to the range
        minus12
    };
    const struct
    {
        juce::String text;
        Reading reading;
    } texts[] = {
        { "-inf", Reading::bottom },
        { "-INF", Reading::bottom },
        { "-Infinity", Reading::bottom },
        { "-1e40", Reading::bottom },
        { "-1e400", Reading::bottom },
        { juce::String::fromUTF8 ("-\xe2\x88\x9e"), Reading::bottom },
        { "inf", Reading::top },
        { "+Infinity", Reading::top },
        { "1e40", Reading::top },
        { "nan", Reading::noNumber },
        { "abc", Reading::noNumber },
        { "", Reading::noNumber },
        { "-12", Reading::minus12 },
        { "-12 dB", Reading::minus12 },
        { "-12,0", Reading::minus12 },
    };
    // The parameters whose values are read as numbers with possibly infinite ends: the two levels,
    // the three detector thresholds, and S-Max and S-Min.
    const int parameters[] = { P::levelNonSParam, P::levelSParam, P::quietLoudParam, P::brightDarkParam, P::toneNoiseParam, P::sMaxParam, P::sMinParam };

    auto processor = makeProcessor (false);

    for (const auto index : parameters)
    {
        auto& parameter = slot (*processor, index);
        const auto& range = parameter.getRange();
        // Clamps a plain value into the range before normalising it; std::min and std::max order
        // the ends, so the clamp holds whichever end is larger, and a plain 0 outside a range
        // becomes its nearer end.
        const auto normalisedOf = [&range] (float plain)
        { return range.toNormalised (std::clamp (plain, std::min (range.min, range.max), std::max (range.min, range.max))); };

        for (const auto& t : texts)
        {
            // Infinities must land exactly on normalised 0 or 1, while the non-number texts and
            // the three forms of -12 (bare, with " dB", with ",0") go through the same clamping as
            // any plain value.
            const auto expected = t.reading == Reading::bottom     ? 0.0f
                                  : t.reading == Reading::top      ? 1.0f
                                  : t.reading == Reading::noNumber ? normalisedOf (0.0f)
                                                                   : normalisedOf (-12.0f);
            EXPECT_NEAR (parameter.getValueForText (t.text), expected, 1.0e-6f) << parameter.getName (0) << ": \"" << t.text << "\"";
        }

        // Every text the host is shown reads back to the value it names: the
        // host then shows a text of that same value ("5.0" may come back as
        // "5", "-60" at the bottom of a level as "-∞").
        constexpr int steps = 1000;
        // 1001 evenly spaced normalised values from 0 to 1, both ends included.
        for (int i = 0; i <= steps; ++i)
        {
            const auto text = parameter.getText (static_cast<float> (i) / steps, 0);
            // The check compares what the two texts name, through range.textToValue, not the
            // strings themselves, since the same value may be written in more than one way.
            const auto back = parameter.getText (parameter.getValueForText (text), 0);
            EXPECT_NEAR (range.textToValue (back), range.textToValue (text), 1.0e-4f) << parameter.getName (0) << ": " << text << " came back as " << back;
        }
    }
}

// A state chunk as the host would hand it back.
juce::MemoryBlock chunk (const juce::String& paramsAttributes, const juce::String& rootAttributes = "magic=\"Kestra\" version=\"0.9.0\"")
{
    // A minimal state: a plugindata root with the given attributes around one empty params element
    // with the given attributes; by default the root names version 0.9.0.
    const auto xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plugindata " + rootAttributes + "><params " + paramsAttributes + "/></plugindata>";
    // The block's size is the UTF-8 byte count, not the character count, so non-ASCII text is
    // handed over whole.
    return { xml.toRawUTF8(), xml.getNumBytesAsUTF8() };
}

// Hands the chunk to setStateInformation as a host does, with its size narrowed to int.
void restore (KestraAudioProcessor& processor, const juce::MemoryBlock& data)
{
    processor.setStateInformation (data.getData(), static_cast<int> (data.getSize()));
}

TEST (KestraState, NewerStatesAreRefused)
{
    struct VersionCase
    {
        const char* root;
        bool accepted;
    };
    // Versions up to 1.1.3 and a missing version are read; 1.1.4 and 2.0.0 are refused, and a
    // refused chunk leaves the default window of 10 ms.
    const VersionCase cases[] = {
        { "magic=\"Kestra\" version=\"1.1.4\"", false },
        { "magic=\"Kestra\" version=\"2.0.0\"", false },
        { "magic=\"Kestra\" version=\"1.1.3\"", true },
        { "magic=\"Kestra\" version=\"0.9.0\"", true },
        { "magic=\"Kestra\"", true },
    };

    for (const auto& c : cases)
    {
        // A fresh processor for each case, so a refused chunk is measured against the default and
        // not against the 15 ms an earlier case set.
        auto processor = makeProcessor (false);
        restore (*processor, chunk ("window_ms=\"15.0\"", c.root));
        EXPECT_EQ (static_cast<double> (processor->params[ProductStateIds::window_ms]), c.accepted ? 15.0 : 10.0) << c.root;
    }
}

TEST (KestraState, SavedStatesCarryNoPresetDescription)
{
    auto processor = makeProcessor (false);
    // No undo manager is passed, so this write leaves no undo step.
    processor->params.setProperty (zelk::StateIds::presetdesc, "soft and close", nullptr);

    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    const auto xml = juce::parseXML (saved.toString());
    ASSERT_NE (xml, nullptr);
    const auto* savedParams = xml->getChildByName ("params");
    ASSERT_NE (savedParams, nullptr);
    // The saved params keep values such as the zoom and the levels but drop presetdesc; there is
    // no timestamp attribute and no vd element either.
    EXPECT_FALSE (savedParams->hasAttribute ("presetdesc"));
    EXPECT_TRUE (savedParams->hasAttribute ("waveformzoom"));
    EXPECT_TRUE (savedParams->hasAttribute ("level_s"));
    EXPECT_FALSE (savedParams->hasAttribute ("timestamp"));
    EXPECT_EQ (xml->getChildByName ("vd"), nullptr);

    // A state restored from the host brings no description either.
    restore (*processor, chunk ("presetdesc=\"from elsewhere\""));
    // Checked as not equal to the chunk's text, so the test holds whatever description the
    // processor keeps after the restore.
    EXPECT_NE (processor->params[zelk::StateIds::presetdesc].toString(), "from elsewhere");
}

TEST (KestraState, TheHostBringsItsZoomAPresetKeepsTheCurrentOne)
{
    auto processor = makeProcessor (false);
    restore (*processor, chunk ("waveformzoom=\"2.5\""));
    EXPECT_EQ (static_cast<double> (processor->params[ProductStateIds::waveformzoom]), 2.5);

    // The preset file holds a full state chunk with both a zoom and a level, so the test can tell
    // which of the two a preset load takes.
    const auto preset = juce::File::createTempFile ("ksrapreset");
    const auto presetChunk = chunk ("waveformzoom=\"4.0\" level_s=\"-6.0\"");
    ASSERT_TRUE (preset.replaceWithData (presetChunk.getData(), presetChunk.getSize()));

    // Cleared so that canUndo afterwards can only come from the preset load.
    processor->undoManager.clearUndoHistory();
    juce::ValueTree event ("loadprogram");
    event.setProperty (zelk::StateIds::filepath, preset.getFullPathName(), nullptr);
    // The checks follow straight after this append, so the "loadprogram" event is handled within
    // appendChild by whatever listens to guiEvents, reading the file named by filepath.
    processor->guiEvents.appendChild (event, nullptr);

    EXPECT_EQ (static_cast<double> (processor->params[ProductStateIds::level_s]), -6.0) << "the preset was loaded";
    EXPECT_EQ (static_cast<double> (processor->params[ProductStateIds::waveformzoom]), 2.5) << "the zoom stayed";
    EXPECT_TRUE (processor->undoManager.canUndo()) << "one undoable step";
    preset.deleteFile();
}
} // namespace
