/*
 * Sets up the plug-in's audio processor. It adds auxiliary output buses on some hosts, binds
 * thirteen host parameters from a fixed table, sets up the three waveform histories and listens to
 * a global expert-settings flag. Before a state or preset reaches the live tree, each stored host
 * parameter is clamped or reset, and the user's waveform zoom is kept when a preset loads. Every
 * process call, bypassed or not, brings the latency up to date before the base class processes the
 * block. An editor exists only when a factory was registered when the module loaded.
 */
#include "product/processor/KestraAudioProcessor.h"

#include "framework/state/HostParam.h"
#include "framework/state/PredefinedRanges.h"
#include "framework/state/StateIds.h"
#include "framework/state/TextFunctions.h"
#include "platform/HostCheck.h"
#include "platform/OptionalMessageManagerLock.h"
#include "product/processor/ProductRanges.h"
#include "product/processor/ProductStateIds.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
namespace ids = ProductStateIds;
using zelk::StateIds::bypass;

/** One host parameter: its index, names, property, range and plain default. */
struct HostParamDefinition
{
    // The processor's own parameter index. The row's position in the table is the binding order,
    // which is a separate thing.
    int index;
    const char* name;
    const char* shortName;
    const juce::Identifier& property;
    const zelk::ParameterRange& range;
};

// In the order the parameters are bound (the host knows them by index).
const HostParamDefinition& hostParamDefinition (int bindingPosition)
{
    using P = KestraAudioProcessor;
    using namespace ProductRanges;
    // The table is built on first use. bindingPosition must lie in 0..numHostParams−1, because the
    // index is not checked.
    static const HostParamDefinition definitions[] = {
        { P::bypassParam, "bypass", "bypass", bypass, zelk::pr::onOff },
        { P::levelNonSParam, "level non-S", "levnonS", ids::level_nons, levelRange },
        { P::levelSParam, "level S", "levelS", ids::level_s, levelRange },
        { P::soloNonSParam, "solo non-S", "solononS", ids::solo_nons, zelk::pr::onOff },
        { P::soloSParam, "solo S", "soloS", ids::solo_s, zelk::pr::onOff },
        { P::windowParam, "window", "window", ids::window_ms, windowRange },
        { P::crossfadeParam, "crossfade", "xfade", ids::xfade_duration, crossfadeRange },
        { P::quietLoudParam, "quiet | loud detect", "quiloude", ids::level_threshold, quietLoudRange },
        { P::brightDarkParam, "bright | dark detect ", "bridarde", ids::brightness_threshold, brightDarkRange },
        { P::toneNoiseParam, "tone | noise detect", "tonoisdet", ids::pitch_threshold, toneNoiseRange },
        { P::sMaxParam, "S-Max", "smax", ids::smax, sMaxRange },
        { P::sMinParam, "S-Min", "smin", ids::smin, sMinRange },
        { P::sRangeParam, "S-Range enabled", "srange", ids::srangeenabled, zelk::pr::onOff },
    };
    // A missing or extra row stops the build, so every host parameter has exactly one definition.
    static_assert (std::size (definitions) == KestraAudioProcessor::numHostParams);
    return definitions[bindingPosition];
}

const juce::String initialPresetName { "Init" };
const juce::String initialPresetDescription { "Click to edit this preset description." };
// canLoadState compares a state's version with this one.
const juce::String productVersion { JucePlugin_VersionString };
constexpr double defaultWaveformZoom = 1.0;

// Indexed by the output bus count minus one while buses are added: with only the main bus the
// first new bus is "NOS", and the second is "S".
const char* const auxOutputNames[] = { "NOS", "S" };
constexpr int numAuxOutputs = 2;
constexpr int maxAuxChannels = 2;

bool isAuxOutputHost (juce::PluginHostType::HostType type)
{
    // Hosts known to route a plug-in's extra outputs to tracks of their own.
    static constexpr juce::PluginHostType::HostType hosts[] = {
        juce::PluginHostType::AbletonLive6,
        juce::PluginHostType::AbletonLive7,
        juce::PluginHostType::AbletonLive8,
        juce::PluginHostType::AbletonLive9,
        juce::PluginHostType::AbletonLive10,
        juce::PluginHostType::AbletonLive11,
        juce::PluginHostType::AbletonLiveGeneric,
        juce::PluginHostType::BitwigStudio,
        juce::PluginHostType::Reaper,
    };
    return std::find (std::begin (hosts), std::end (hosts), type) != std::end (hosts);
}
} // namespace

//==============================================================================
KestraAudioProcessor::KestraAudioProcessor()
    : zelk::PluginProcessor (numHostParams)
{
    // declareAuxOutputs reads hostType, so it has to be set first.
    hostType = juce::PluginHostType().type;
    declareAuxOutputs();

    stateAsXml = true;
    // Keeps the undo history large: up to 100000000 units, while always keeping at least 1000
    // transactions.
    undoManager.setMaxNumberOfStoredUnits (100000000, 1000);

    createParameters();

    inputHistory = std::make_unique<zelk::WaveformHistory>();
    gateHistory = std::make_unique<zelk::WaveformHistory>();
    peakHistory = std::make_unique<zelk::WaveformHistory>();
    // All three histories get the same length, view span, fallback rate and points per view.
    for (auto* history : { inputHistory.get(), gateHistory.get(), peakHistory.get() })
        history->setup (historySeconds, constructionViewSeconds, fallbackSampleRate, historyPointsPerView);

    // Before start-up completes: from then on the timer may copy into it.
    windowPoints.reserve (windowPointCapacity);

    initialiseState();
}

KestraAudioProcessor::~KestraAudioProcessor()
{
    // A host may destroy the plug-in on its own thread while the message
    // thread is inside a tick that reads the histories, the meters and the
    // visual data: this waits for such a tick and keeps any other from
    // starting, before a member goes (juce::Timer's stopTimer does neither).
    stopProcessorTimer();
}

void KestraAudioProcessor::declareAuxOutputs()
{
    // The aux outputs are declared only for AAX or for hosts that route extra outputs; every other
    // host sees just the main bus.
    const auto loadedAsAax = wrapperType == wrapperType_AAX
                             || juce::PluginHostType::getPluginLoadedAs() == wrapperType_AAX;
    const auto routesAuxOutputs = isAuxOutputHost (hostType) || zelk::platform::isReaperHost();

    if (! loadedAsAax && ! routesAuxOutputs)
        return;

    // canAddBus allows new buses only while this flag is set, which limits buses to this one call.
    addingAuxOutputs = true;
    auto declared = true;
    for (int i = 0; i < numAuxOutputs && declared; ++i)
        declared = addBus (false);
    addingAuxOutputs = false;

    // The loop stops at the first failed addBus. Success also needs exactly one main and two aux
    // output buses.
    auxOutputsDeclared = declared && getBusCount (false) == 1 + numAuxOutputs;
}

void KestraAudioProcessor::createParameters()
{
    paramsData.setTree (params, nullptr);

    // A state that already has a "vd" child keeps it; otherwise an empty one is added, so
    // visualData always has a tree.
    auto visual = state.getChildWithName (zelk::StateIds::vd);
    if (! visual.isValid())
    {
        visual = juce::ValueTree (zelk::StateIds::vd);
        state.appendChild (visual, nullptr);
    }
    visualData.setTree (visual, nullptr);

    params.setProperty (zelk::StateIds::progname, initialPresetName, nullptr);
    params.setProperty (zelk::StateIds::presetdesc, initialPresetDescription, nullptr);

    for (int position = 0; position < numHostParams; ++position)
    {
        const auto& definition = hostParamDefinition (position);
        // Defaults are clamped, so a range whose default lies outside its bounds still starts
        // inside them.
        const auto plainDefault = ProductRanges::clampToRange (definition.range, definition.range.defaultValue);

        // The switches are stored as booleans, everything else as doubles.
        if (definition.index == bypassParam || definition.index == sRangeParam)
            params.setProperty (definition.property, plainDefault != 0.0f, nullptr);
        else
            params.setProperty (definition.property, static_cast<double> (plainDefault), nullptr);

        bindHostParam (params, definition.property, &definition.range, definition.name, definition.shortName, definition.index);
    }

    params.setProperty (zelk::StateIds::timestamp, 0.0, nullptr);
    params.setProperty (ProductStateIds::waveformzoom, defaultWaveformZoom, nullptr);

    // The audio thread reads a copy, never the tree. The settings file's
    // broadcasts reach "globalparams" on the message thread: a host thread
    // that builds the plug-in attaches the listener under the lock.
    const zelk::platform::OptionalMessageManagerLock lock;
    globalData.setTree (globalParams, nullptr);
    // An unset (void) value counts as false. The atomic lets the audio thread read the flag
    // without touching the tree.
    globalData.watchProperty (ProductStateIds::expertsettings, [this] (const juce::var& value)
        { expertSettings.store (! value.isVoid() && static_cast<bool> (value), std::memory_order_relaxed); });
}

//==============================================================================
juce::AudioProcessorParameter* KestraAudioProcessor::getBypassParameter() const
{
    // Null before any parameter is bound. The table binds bypass first.
    return hostParams.empty() ? nullptr : hostParams.front();
}

namespace
{
// Set once while the module loads, before any instance exists.
std::atomic<KestraAudioProcessor::EditorFactory> editorFactory { nullptr };
} // namespace

void KestraAudioProcessor::setEditorFactory (EditorFactory factory) noexcept
{
    editorFactory.store (factory);
}

juce::AudioProcessorEditor* KestraAudioProcessor::createEditor()
{
    const auto factory = editorFactory.load();
    // Without a registered factory the editor is null, and the host display is refreshed anyway.
    auto* editor = factory != nullptr ? factory (*this) : nullptr;
    updateHostDisplay();
    return editor;
}

bool KestraAudioProcessor::hasEditor() const
{
    return editorFactory.load() != nullptr;
}

bool KestraAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto inputs = layouts.getMainInputChannels();
    const auto outputs = layouts.getMainOutputChannels();
    // The main input and output must match and be mono or stereo. For example, mono in with stereo
    // out is rejected.
    if (inputs != outputs || (outputs != 1 && outputs != 2))
        return false;

    // Aux buses are checked only when all three output buses are present; each may carry at most
    // two channels.
    if (layouts.outputBuses.size() == 1 + numAuxOutputs)
        for (int bus = 1; bus <= numAuxOutputs; ++bus)
            if (layouts.outputBuses.getReference (bus).size() > maxAuxChannels)
                return false;

    return true;
}

bool KestraAudioProcessor::canAddBus (bool isInput) const
{
    // Only outputs can be added, only during declareAuxOutputs, and only up to three output buses
    // in all.
    return ! isInput && addingAuxOutputs && getBusCount (false) < 1 + numAuxOutputs;
}

bool KestraAudioProcessor::canRemoveBus (bool) const
{
    // Buses can never be removed, so the declared aux outputs stay.
    return false;
}

bool KestraAudioProcessor::canApplyBusCountChange (bool isInput, bool isAdding, BusProperties& outProperties)
{
    if (! isAdding || ! canAddBus (isInput))
        return false;

    // Named from the current output bus count, before the new bus is counted.
    outProperties.busName = auxOutputNames[getBusCount (false) - 1];
    outProperties.defaultLayout = juce::AudioChannelSet::stereo();
    // Aux buses start off, so the host has to activate them.
    outProperties.isActivatedByDefault = false;
    return true;
}

//==============================================================================
void KestraAudioProcessor::handleGuiEvent (juce::ValueTree event)
{
    zelk::PluginProcessor::handleGuiEvent (event);
}

void KestraAudioProcessor::prepareStateForSave (juce::ValueTree& stateToSave)
{
    zelk::PluginProcessor::prepareStateForSave (stateToSave);

    // The preset description is not stored in saved state.
    auto savedParams = stateToSave.getChildWithName (zelk::StateIds::params);
    if (savedParams.isValid())
        savedParams.removeProperty (zelk::StateIds::presetdesc, nullptr);
}

void KestraAudioProcessor::aboutToLoadState (juce::ValueTree& newState)
{
    // A state chunk or preset may hold any value: what reaches the live tree,
    // and so the host, the editor and the DSP, lies inside each range, and a
    // value that is no finite number takes the parameter's default.
    auto loadedParams = newState.getChildWithName (zelk::StateIds::params);
    for (const auto* slot : hostParams)
    {
        const auto& property = slot->getPropertyId();
        if (! loadedParams.isValid() || ! loadedParams.hasProperty (property))
            continue;

        const auto stored = static_cast<double> (loadedParams[property]);
        const auto& range = slot->getRange();
        // min and max are taken so that a range with min above max clamps as well.
        const auto lo = static_cast<double> (std::min (range.min, range.max));
        const auto hi = static_cast<double> (std::max (range.min, range.max));
        // Worked example: for the range 0..1, a stored 5 becomes 1, and NaN or infinity becomes
        // the parameter's plain default.
        const auto safe = std::isfinite (stored) ? std::clamp (stored, lo, hi) : static_cast<double> (slot->getPlainDefault());
        // The loaded tree is rewritten only when the value actually changed.
        if (safe != stored || ! std::isfinite (stored))
            loadedParams.setProperty (property, safe, nullptr);
    }

    // This reads the live params, so it is the zoom in use before the load, and a non-finite zoom
    // falls back to 1.0.
    const auto zoom = static_cast<double> (params.getProperty (ProductStateIds::waveformzoom, defaultWaveformZoom));
    savedWaveformZoom = std::isfinite (zoom) ? static_cast<float> (zoom) : static_cast<float> (defaultWaveformZoom);
}

void KestraAudioProcessor::stateLoaded()
{
    // A preset keeps the zoom the user has; a host restore brings its own.
    if (loadingPreset.load())
        params.setProperty (ProductStateIds::waveformzoom, static_cast<double> (savedWaveformZoom), &undoManager);
}

bool KestraAudioProcessor::canLoadState (const juce::ValueTree& parsedState)
{
    const auto version = parsedState.getProperty (zelk::StateIds::version).toString();
    return zelk::parseVersionNumber (version) <= zelk::parseVersionNumber (productVersion);
}

//==============================================================================
void KestraAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // The latency is updated before any processing on every entry point, float or double, bypassed
    // or not.
    keepLatencyCurrent();
    zelk::PluginProcessor::processBlock (buffer, midi);
}

void KestraAudioProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi)
{
    keepLatencyCurrent();
    zelk::PluginProcessor::processBlock (buffer, midi);
}

void KestraAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    keepLatencyCurrent();
    zelk::PluginProcessor::processBlockBypassed (buffer, midi);
}

void KestraAudioProcessor::processBlockBypassed (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi)
{
    keepLatencyCurrent();
    zelk::PluginProcessor::processBlockBypassed (buffer, midi);
}

//==============================================================================
// The factory that JUCE's plug-in client calls for every instance; the
// client records its own wrapper type.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // Each call makes a new instance, which is owned by the caller.
    return new KestraAudioProcessor();
}
