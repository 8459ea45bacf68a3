// PluginProcessor: the state chunk, preset files and the start-up state.

#include "framework/state/PluginProcessor.h"

#include "framework/state/DataFolder.h"
#include "framework/state/EditorTiming.h"
#include "framework/state/GlobalSettings.h"
#include "framework/state/HostParam.h"
#include "framework/state/StateChunk.h"
#include "framework/state/StateIds.h"
#include "platform/BoundedXml.h"
#include "platform/OptionalMessageManagerLock.h"
#include "platform/RegistryStore.h"
#include "platform/SafeFileWrite.h"

namespace zelk
{
namespace
{
/** Clears a flag when the scope ends, whatever path it leaves by. */
class ScopedFlagReset
{
public:
    explicit ScopedFlagReset (std::atomic<bool>& flagToReset) noexcept
        : flag (flagToReset) {}
    ~ScopedFlagReset() { flag.store (false); }
    ScopedFlagReset (const ScopedFlagReset&) = delete;
    ScopedFlagReset& operator= (const ScopedFlagReset&) = delete;

private:
    std::atomic<bool>& flag;
};
/** Puts back the merging thread when the scope ends, whatever path it leaves by. */
class ScopedMergeEnd
{
public:
    ScopedMergeEnd (std::atomic<juce::Thread::ThreadID>& threadToReset, juce::Thread::ThreadID previousThread) noexcept
        : thread (threadToReset), previous (previousThread) {}
    ~ScopedMergeEnd() { thread.store (previous); }
    ScopedMergeEnd (const ScopedMergeEnd&) = delete;
    ScopedMergeEnd& operator= (const ScopedMergeEnd&) = delete;

private:
    std::atomic<juce::Thread::ThreadID>& thread;
    const juce::Thread::ThreadID previous;
};

/** The presets folder is swept as deep as the preset menus list it. */
constexpr int presetsSweepDepth = 6;

/** Removes what writers killed while writing (a host that crashed or was
    killed during a save) left in the folders the plug-in writes: the
    settings file's folder, the registry store's, the presets folder with its
    subfolders, and the folder of the last export. */
void removeLeftoversOfKilledWriters (const juce::String& lastExportFolder)
{
    const auto settings = getSettingsFileLocation();
    platform::removeAbandonedTemporaryFiles (settings.getParentDirectory(), 0, { settings.getFileName() });

    const auto store = platform::RegistryStore::getStoreFile();
    platform::removeAbandonedTemporaryFiles (store.getParentDirectory(), 0, { store.getFileName() });

    if (const auto presets = getPresetsFolder(); presets != juce::File())
        platform::removeAbandonedTemporaryFiles (presets, presetsSweepDepth);

    if (juce::File::isAbsolutePath (lastExportFolder))
        platform::removeAbandonedTemporaryFiles (juce::File (lastExportFolder), 0);
}
} // namespace

//==============================================================================
void PluginProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    juce::ValueTree copy;
    {
        // Any thread: the live tree is read in step with the message thread,
        // and only what is saved is copied (not the visual data, which the
        // timer replaces on every tick).
        const ScopedStateAccess access { *this };
        copy = copyWithoutTransientState (state);
        addPendingHostChanges (copy);
    }

    prepareStateForSave (copy);
    setStateRootProperties (copy);
    writeStateChunk (copy, stateAsXml, destination);
}

void PluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    const auto parsed = readStateChunk (data, (std::size_t) sizeInBytes);

    // Any thread: the merge runs in step with the message thread. Hosts drop
    // gesture calls made while they restore a state; none may open.
    const ScopedStateAccess access { *this };
    const ScopedHostStateRestore restoring { *this };
    loadState (parsed);
}

bool PluginProcessor::loadState (juce::ValueTree parsedState)
{
    if (! parsedState.isValid()
        || parsedState.getType() != StateIds::plugindata
        || ! checkStateMagic (parsedState)
        || ! canLoadState (parsedState))
        return false;

    const ScopedStateAccess access { *this };

    const bool presetLoad = loadingPreset.load();
    auto* bypassParameter = getBypassParameter();
    const bool hostBypass = bypassParameter != nullptr && bypassParameter->getValue() != 0.0f;

    prepareStateForSave (parsedState);
    removeTransientState (parsedState); // no editor events, global settings or visual data from outside
    removeNonFiniteValues (parsedState);

    auto base = defaultState.isValid() ? defaultState.createCopy() : juce::ValueTree (StateIds::plugindata);
    mergeStateTree (base, parsedState, nullptr);

    if (presetLoad && bypassParameter != nullptr)
    {
        // A preset never switches bypass, neither now nor when its load is
        // undone or redone: the live tree catches up with the host first (no
        // undo), and the laid-over state carries the same value, so the merge
        // records no bypass change at all.
        if (params.hasProperty (StateIds::bypass) && (bool) params[StateIds::bypass] != hostBypass)
            params.setProperty (StateIds::bypass, hostBypass, nullptr);

        base.getOrCreateChildWithName (StateIds::params, nullptr).setProperty (StateIds::bypass, hostBypass, nullptr);
    }

    aboutToLoadState (base);

    if (presetLoad)
        undoManager.beginNewTransaction(); // the load is an undo step of its own

    // What the host queued before the load is replaced by the load, also
    // where a loaded value equals what the tree held (the merge then tells no
    // slot): every slot takes the loaded value and the host hears it.
    // The slots tell the host after the merge, with the state lock released
    // (see ScopedStateAccess): on the message thread the host is called at
    // once.
    dropPendingHostChanges();
    {
        const auto previous = mergingThread.exchange (juce::Thread::getCurrentThreadId());
        const ScopedMergeEnd mergeEnd { mergingThread, previous };
        mergeStateTree (state, base, &undoManager);
        stateLoaded();
    }
    resyncHostParamsFromTree();

    if (presetLoad)
        params.setProperty (StateIds::presetundotimestamp, EditorTiming::currentUndoTransactionTime (undoManager), nullptr);
    else
        undoManager.clearUndoHistory();

    return true;
}

void PluginProcessor::prepareStateForSave (juce::ValueTree& stateToSave)
{
    if (auto saved = stateToSave.getChildWithName (StateIds::params); saved.isValid())
        for (const auto* property : { &StateIds::wrappertype, &StateIds::samplerate, &StateIds::numinch, &StateIds::numoutch, &StateIds::editorsopen, &StateIds::timestamp })
            saved.removeProperty (*property, nullptr);

    if (stateAsXml)
        convertNumericStrings (stateToSave);
}

//==============================================================================
void PluginProcessor::loadPresetFile (const juce::File& file)
{
    const ScopedStateAccess access { *this };

    if (loadingPreset.exchange (true))
        return; // a load inside a load is ignored

    const ScopedFlagReset endOfLoad { loadingPreset };

    // Within the state's bound and never blocking: a preset that is a pipe,
    // a device or a link to one (/dev/zero never ends) is refused at once.
    const auto reading = platform::readBoundedFile (file, maxStateBytes);

    if (reading.outcome != platform::FileReading::Outcome::read)
        return;

    if (! loadState (readStateChunk (reading.bytes.data(), reading.bytes.size())))
        return; // refused: the name stays with the state that is still loaded

    params.setProperty (StateIds::progname, presetNameForFile (file, getPresetsFolder()), &undoManager);
    undoManager.beginNewTransaction(); // later edits are not part of the load's step
}

//==============================================================================
void PluginProcessor::initialiseState()
{
    // The state as the constructors built it: the built-in default state.
    juce::MemoryBlock constructedChunk;
    getStateInformation (constructedChunk);

    defaultState = readStateChunk (constructedChunk.getData(), constructedChunk.getSize());

    if (! defaultState.isValid())
    {
        defaultState = state.createCopy();
        removeTransientState (defaultState);
    }

    prepareStateForSave (defaultState);

    // The global settings live in a file that every instance shares, which
    // the others read on the message thread: a host thread goes through them
    // in step with the message thread, as construction does with the defaults.
    const auto globalSetting = [this] (const juce::Identifier& key)
    {
        const platform::OptionalMessageManagerLock lock;
        return globalParams[key];
    };

    // Once per process (its first instance, or the first after all had gone).
    if (globalSettings->openedTheFile())
        removeLeftoversOfKilledWriters (globalSetting (StateIds::lastexportfolder).toString());

    // The "Init" preset is written once per settings file: a user who deletes
    // it does not get it back. The flag follows the write, so a data folder
    // that cannot be written now is tried again by a later instance, and it
    // reaches the disk at once: a host killed before the settings file's
    // delay ran out would otherwise bring back an "Init" that the user
    // deletes later.
    const auto initFile = getInitPresetFile();
    const auto markInitPresetCreated = [this]
    {
        {
            const platform::OptionalMessageManagerLock lock;
            globalParams.setProperty (StateIds::initpresetcreated, true, nullptr);
        }
        globalSettings->saveFileNow();
    };

    if (initFile != juce::File() && ! (bool) globalSetting (StateIds::initpresetcreated))
    {
        if (! initFile.exists())
        {
            if (writeStateFile (initFile, constructedChunk).wasOk())
                markInitPresetCreated();
        }
        else if (initFile.existsAsFile())
        {
            // Written, but its flag never reached the disk (a host killed
            // between the two writes): marked now.
            markInitPresetCreated();
        }
    }

    if (initFile != juce::File() && initFile.existsAsFile())
        loadPresetFile (initFile);
    else
        setStateInformation (constructedChunk.getData(), (int) constructedChunk.getSize());

    undoManager.clearUndoHistory();
    params.setProperty (StateIds::presetundotimestamp, EditorTiming::currentUndoTransactionTime (undoManager), nullptr);

    // The host's defaults are the values of the "Init" preset.
    for (auto* hostParam : hostParams)
        hostParam->setPlainDefault (hostParam->getPlainValue());

    if (wrapperType == wrapperType_AAX)
        updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withParameterInfoChanged (true));

    // Last: from here on the message thread runs this instance (timer ticks,
    // the settings file's broadcasts into "globalparams") while this host
    // thread may still be on its way out of the product's constructor; until
    // here the tree was this thread's alone. Nothing above opens a gesture,
    // so gestures start at the same point as ever. In step with the message
    // thread: the file's values are copied in once more (another instance
    // may have changed one since construction), and the timer starts with
    // the "guirate" they leave.
    const ScopedStateAccess access { *this };
    initialised = true;

    if (timerStopped.load())
        return;

    globalSettings->startFollowingFile();
    applyGuiRate();
}
} // namespace zelk
