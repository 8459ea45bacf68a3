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

#include <new>
#include <stdexcept>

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

    try
    {
        return layOverLiveState (std::move (parsedState));
    }
    catch (const std::bad_alloc&)
    {
        // Within the bounds a load takes a few times the state's size at
        // most: only a host whose memory has run out comes here, and the
        // exception must not unwind through the host's call. What was merged
        // so far stays, and the host parameters follow it.
    }
    catch (const std::length_error&)
    {
    }

    resyncHostParamsFromTree();
    return false;
}

bool PluginProcessor::layOverLiveState (juce::ValueTree parsedState)
{
    const bool presetLoad = loadingPreset.load();
    auto* bypassParameter = getBypassParameter();
    const bool hostBypass = bypassParameter != nullptr && bypassParameter->getValue() != 0.0f;

    prepareStateForSave (parsedState);
    removeTransientState (parsedState); // no editor events, global settings or visual data from outside
    removeNonFiniteValues (parsedState);

    auto base = defaultState.isValid() ? defaultState.createCopy() : juce::ValueTree (StateIds::plugindata);
    mergeStateTree (base, parsedState, nullptr);

    // A preset never switches bypass, neither now nor when its load is
    // undone or redone: the laid-over state carries the host's value, and
    // the live tree catches up with the host first (no undo), so the merge
    // records no bypass change at all.
    const bool keepHostBypass = presetLoad && bypassParameter != nullptr;

    if (keepHostBypass)
        base.getOrCreateChildWithName (StateIds::params, nullptr).setProperty (StateIds::bypass, hostBypass, nullptr);

    aboutToLoadState (base);

    // What the instance saves from now on is the laid-over state: it must
    // read back. The default state's values beside a state at the bounds, or
    // what XML text writes longer than it was read (a letter beyond ASCII or
    // a tab as a reference, a binary stream's block as base64), can take it
    // past what the reader accepts; the next project load would refuse it
    // and lose every value. Such a state is refused now, whole.
    if (! readsBackWhenSaved (base))
        return false;

    if (keepHostBypass && params.hasProperty (StateIds::bypass) && (bool) params[StateIds::bypass] != hostBypass)
        params.setProperty (StateIds::bypass, hostBypass, nullptr);

    if (presetLoad)
        undoManager.beginNewTransaction(); // the load is an undo step of its own

    // What the instance saves now and this load does not hold (what an
    // earlier load brought that neither this one nor the default state
    // knows) goes first, in the same undo step: so a load sets every saved
    // property and node, and nothing of earlier loads piles up in the saved
    // state. What is never saved (the visual data, the global settings, the
    // per-instance values) is not touched.
    auto savedNow = copyWithoutTransientState (state);
    prepareStateForSave (savedNow);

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
        removeStateNotLaidOver (state, savedNow, base, &undoManager);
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

bool PluginProcessor::readsBackWhenSaved (const juce::ValueTree& laidOver)
{
    auto saved = laidOver.createCopy();
    prepareStateForSave (saved);
    setStateRootProperties (saved);

    juce::MemoryBlock chunk;
    writeStateChunk (saved, stateAsXml, chunk);
    return readStateChunk (chunk.getData(), chunk.getSize()).isValid();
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
    // The buffer takes the file's size, at most the bound: only a host whose
    // memory has run out fails it, and that failure stays here (this runs
    // inside the constructor for the "Init" preset).
    platform::FileReading reading;

    try
    {
        reading = platform::readBoundedFile (file, maxStateBytes);
    }
    catch (const std::bad_alloc&)
    {
        return;
    }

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

    // Once per process (its first instance, or the first after all had
    // gone), on a worker of its own: the host's thread goes on at once.
    if (globalSettings->openedTheFile())
        leftoverSweep.start();

    // The "Init" preset is written once per settings file: a user who deletes
    // it does not get it back. The flag follows the write, so a data folder
    // that cannot be written now is tried again by a later instance, and it
    // reaches the disk at once: a host killed before the settings file's
    // delay ran out would otherwise bring back an "Init" that the user
    // deletes later. A settings file that cannot be read now may hold the
    // flag: nothing is written or marked until an instance can read it.
    const auto initFile = getInitPresetFile();
    const auto markInitPresetCreated = [this]
    {
        {
            const platform::OptionalMessageManagerLock lock;
            globalParams.setProperty (StateIds::initpresetcreated, true, nullptr);
        }
        globalSettings->saveFileNow();
    };

    if (initFile != juce::File() && globalSettings->fileWasRead() && ! (bool) globalSetting (StateIds::initpresetcreated))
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
