#include "framework/state/PluginProcessor.h"

#include "framework/state/EditorTiming.h"
#include "framework/state/GlobalSettings.h"
#include "framework/state/HostParam.h"
#include "framework/state/ReferencePitch.h"
#include "framework/state/StateChunk.h"
#include "framework/state/StateIds.h"
#include "platform/OptionalMessageManagerLock.h"

#include <boost/container/flat_set.hpp>
#include <boost/container/options.hpp>
#include <boost/container/vector.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

namespace zelk
{
namespace
{
/** Room in the gesture set from construction; the product uses 13 parameters. */
constexpr std::size_t gestureSetCapacity = 32;
/** Open gestures end once the changes have rested this long, in seconds of timer time. */
constexpr double gestureRestSeconds = 0.1;
/** Absorbs the rounding of the summed timer intervals, so that a rest of
    exactly 0.1 s counts; three 33 ms ticks (0.099 s) still do not. */
constexpr double gestureRestTolerance = 1.0e-9;

/** Reference pitch A4 in Hz accepted from "tuning". */
constexpr double minTuningHz = 400.0;
constexpr double maxTuningHz = 500.0;

/** Sorted vectors growing by 8/5 when they must grow; they have room for
    every slot (the gesture set for 32) from construction, so in practice
    they never do. */
using GrowthOptions = boost::container::vector_options_t<boost::container::growth_factor<boost::container::growth_factor_60>>;
template <typename T>
using FlatSet = boost::container::flat_set<T, std::less<T>, boost::container::vector<T, void, GrowthOptions>>;

[[nodiscard]] float plainFromProperty (const juce::var& stored) noexcept
{
    const auto number = static_cast<double> (stored);

    if (! std::isfinite (number) || std::abs (number) > static_cast<double> (std::numeric_limits<float>::max()))
        return 0.0f;

    return static_cast<float> (number);
}

/** Counts a tick out when it ends, whatever path it leaves by. */
class ScopedTickEnd
{
public:
    explicit ScopedTickEnd (std::atomic<int>& countToDecrease) noexcept
        : count (countToDecrease) {}
    ~ScopedTickEnd() { --count; }
    ScopedTickEnd (const ScopedTickEnd&) = delete;
    ScopedTickEnd& operator= (const ScopedTickEnd&) = delete;

private:
    std::atomic<int>& count;
};
} // namespace

//==============================================================================
//==============================================================================
/** The gesture and pending-change sets with their locks. Also the poster of
    the asynchronous push: triggering it from the audio thread writes nothing
    and creates no message of its own (JUCE reuses one per updater), and
    cancelling it keeps a post in flight from running. */
struct PluginProcessor::HostParamSync final : private juce::AsyncUpdater
{
    HostParamSync (PluginProcessor& ownerToUse, std::size_t numSlots)
        : owner (ownerToUse)
    {
        gestureParams.reserve (gestureSetCapacity);
        pendingParams.reserve (numSlots);
        pushList.reserve (numSlots);
    }

    ~HostParamSync() override { cancelPendingUpdate(); }

    void post() { triggerAsyncUpdate(); }
    void cancel() { cancelPendingUpdate(); }

    PluginProcessor& owner;

    juce::CriticalSection gestureLock;
    FlatSet<int> gestureParams; // indices whose change gesture is open

    juce::CriticalSection pendingLock;
    FlatSet<HostParam*> pendingParams; // set by the host since the last push
    std::vector<HostParam*> pushList; // the push in progress (message thread)

private:
    void handleAsyncUpdate() override
    {
        const juce::ScopedLock lock (owner.stateLock);

        // During a preset load the values stay queued; the first tick after it writes them.
        if (! owner.loadingPreset.load() && ! owner.timerStopped.load())
            owner.writePendingHostChanges();
    }
};

//==============================================================================
PluginProcessor::PluginProcessor (int numHostParams)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , hostParamSync (std::make_unique<HostParamSync> (*this, static_cast<std::size_t> (std::max (0, numHostParams))))
{
    createAudioPath();

    state = juce::ValueTree (StateIds::plugindata);
    state.addListener (this);

    createStateTree();

    hostParams.reserve (static_cast<std::size_t> (std::max (0, numHostParams)));

    for (int slot = 0; slot < numHostParams; ++slot)
    {
        auto* param = new HostParam (slot);
        addParameter (param); // JUCE owns it from here on
        hostParams.push_back (param);
    }

    // The timer starts when start-up is done (initialiseState): a tick needs
    // the whole object, and until then a host thread may still be building it.
}

PluginProcessor::~PluginProcessor()
{
    // The timer and a posted push read nearly every member: stop both before
    // anything goes. It waits for a tick still calling the host, so it comes
    // before the state lock (that tick may still be waiting for it).
    stopProcessorTimer();

    // Hosts hear the gestures end with the state lock released.
    endAllGestures();

    // Destroyed on a host thread, the trees must not be taken apart while the
    // message thread delivers a settings broadcast into them.
    const ScopedStateAccess access { *this };

    for (auto* param : hostParams)
        param->unbind();

    state.removeListener (this);
    globalSettings.reset();
}

void PluginProcessor::stopProcessorTimer()
{
    {
        // Waits for a tick or posted call in progress on the message thread
        // to leave the state lock: both run under it and look at timerStopped
        // first.
        const ScopedStateAccess access { *this };
        timerStopped = true;
        stopTimer();
        hostParamSync->cancel();

        // The settings file's broadcasts are the message thread's last way into the tree.
        if (globalSettings != nullptr)
            globalSettings->stopFollowingFile();
    }

    // A tick calls the host after it has released the state lock: wait for
    // that too, holding no lock (the message thread may be about to start a
    // tick, which then finds the processor stopped). On the message thread
    // no tick runs beside this one; a tick further up its stack is not
    // waited for.
    if (juce::MessageManager::existsAndIsCurrentThread())
        return;

    // Never without end: a tick may be inside a host call that waits for
    // this very thread. JUCE's VST3 client (patched) destroys the processor
    // only in step with the message thread, where no tick is under way, so
    // there this finds none; an owner that destroys it beside a tick that
    // the host holds past the bound loses the tick's frame under it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (platform::OptionalMessageManagerLock::defaultMaxWaitMs);

    while (ticksInProgress.load() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    jassert (ticksInProgress.load() == 0);
}

//==============================================================================
void PluginProcessor::createStateTree()
{
    guiEvents = juce::ValueTree (StateIds::guievents);
    state.appendChild (guiEvents, nullptr);
    params = juce::ValueTree (StateIds::params);
    state.appendChild (params, nullptr);

    params.setProperty (StateIds::wrappertype, static_cast<int> (wrapperType), nullptr);
    params.setProperty (StateIds::presetdesc, juce::String(), nullptr);

    globalParams = juce::ValueTree (StateIds::globalparams);
    state.appendChild (globalParams, nullptr);

    // The defaults go into the settings file that every instance shares, and
    // which the others read on the message thread: written in step with it.
    const platform::OptionalMessageManagerLock lock;

    // Copies the settings file into "globalparams"; "tuning" takes effect at
    // once, "guirate" when the timer starts. The file's later changes reach
    // this tree once start-up is done (the end of initialiseState).
    globalSettings = std::make_unique<GlobalSettings> (state);

    // Defaults only for keys the file did not have: a stored value, of any
    // type, is never overwritten. Where the file has no room for them, they
    // stay unsaved rather than push out the user's values.
    const std::pair<const juce::Identifier&, juce::var> globalDefaults[] = {
        { StateIds::tooltips, true },
        { StateIds::cycleallpresets, false },
        { StateIds::guiscale, 120.0 },
        { StateIds::tuning, 440.0 },
        { StateIds::guicolorscheme, "bright" },
        { StateIds::guirate, 30.0 },
    };

    for (const auto& [key, value] : globalDefaults)
        globalSettings->fillInDefault (key, value);

    applyTuning();
}

//==============================================================================
const juce::String PluginProcessor::getName() const
{
    return JucePlugin_Name;
}

int PluginProcessor::getNumPrograms()
{
    return wrapperType == wrapperType_AudioUnit ? 0 : 1;
}

const juce::String PluginProcessor::getProgramName (int)
{
    const ScopedStateAccess access { *this };
    return params[StateIds::progname].toString().replaceCharacter ('\\', '|');
}

void PluginProcessor::changeProgramName (int, const juce::String& newName)
{
    const ScopedStateAccess access { *this };
    params.setProperty (StateIds::progname, newName.replaceCharacter ('|', '\\'), nullptr);
}

bool PluginProcessor::isEditorOpen() const
{
    return static_cast<int> (params[StateIds::editorsopen]) > 0;
}

//==============================================================================
void PluginProcessor::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree == globalParams)
    {
        if (property == StateIds::tuning)
            applyTuning();
        else if (property == StateIds::guirate)
            applyGuiRate();
    }
    else if (tree == params && property == StateIds::progname)
    {
        programChanged = true;
    }
}

void PluginProcessor::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    // Only the live queue carries events: a "guievents" node anywhere else
    // (say, inside a loaded state) is plain data.
    if (parent != guiEvents)
        return;

    const ScopedStateAccess access { *this };

    // Events that arrive on a thread while it merges a state come from that
    // state, not from an editor; an editor's event on the message thread
    // meanwhile is handled (after the merge: the state lock).
    if (! isRestoringOnThisThread())
        handleGuiEvent (child);

    guiEvents.removeChild (child, nullptr);
}

void PluginProcessor::applyTuning()
{
    const auto stored = static_cast<double> (globalParams[StateIds::tuning]);

    // Written so that NaN (and text without a number, which reads as 0) gives the minimum.
    const auto clamped = stored >= minTuningHz ? std::min (stored, maxTuningHz) : minTuningHz;
    const auto a4 = static_cast<double> (static_cast<float> (clamped));

    referencePitchA4.store (a4);
    referencePitchLog2.store (std::log2 (a4));
}

void PluginProcessor::applyGuiRate()
{
    // Before start-up is done the timer does not run; it starts with the
    // "guirate" of that moment.
    if (! initialised.load() || timerStopped.load())
        return;

    // The editor timer reads "guirate" the same way.
    startTimer (EditorTiming::timerIntervalFromGuiRate (globalParams[StateIds::guirate]));
}

//==============================================================================
void PluginProcessor::handleGuiEvent (juce::ValueTree event)
{
    const auto path = event[StateIds::filepath].toString();
    const auto isExport = event.hasType (StateIds::exportprogram);

    // Events name a full path; anything else is refused before it could be
    // taken relative to whatever the host's working folder is.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
    {
        if (isExport)
            event.setProperty (StateIds::error, "No full path was given", nullptr);
        return;
    }

    if (isExport)
    {
        juce::MemoryBlock chunk;
        getStateInformation (chunk);

        // The editor that sent the event reads why the write failed from the
        // node once its append returns, and tells the user.
        if (const auto written = writeExportFile (juce::File (path), chunk); written.failed())
            event.setProperty (StateIds::error, written.getErrorMessage(), nullptr);
    }
    else if (event.hasType (StateIds::loadprogram))
    {
        loadPresetFile (juce::File (path));
    }
}

void PluginProcessor::prepare (double, int) {}
void PluginProcessor::process (juce::AudioBuffer<double>&, juce::MidiBuffer&) {}
void PluginProcessor::process (juce::AudioBuffer<float>&, juce::MidiBuffer&) {}
void PluginProcessor::bypassFadeFinished() {}

//==============================================================================
void PluginProcessor::timerCallback()
{
    // Counted for the whole tick, host calls included: stopProcessorTimer
    // waits for the count, so no tick is still calling the host when the
    // processor goes. (A count, not a lock: a tick may run inside a state
    // lock scope on the message thread, as a tree listener's.)
    ++ticksInProgress;
    const ScopedTickEnd tickEnd { ticksInProgress };

    int latencyToReport = -1;
    bool reportProgramChange = false;
    bool endGestures = false;

    {
        // Until start-up is done the derived object may still be under
        // construction on a host thread; once stopped it is being destroyed.
        const juce::ScopedLock lock (stateLock);

        if (! initialised.load() || timerStopped.load())
            return;

        if (const auto latency = audioLatency.load(); latency >= 0 && latency != getLatencySamples())
            latencyToReport = latency;

        onTimer();

        if (! loadingPreset.load())
        {
            endGestures = gesturesHaveRested();
            reportProgramChange = programChanged.exchange (false);
        }

        timerTime.store (timerTime.load() + getTimerInterval() * 0.001);
    }

    // What reaches the host goes out with the state lock released. On the
    // message thread JUCE's clients call the host at once (restartComponent
    // for the latency and the program), and a host may then re-activate the
    // plug-in on another thread and wait for it: that thread's prepareToPlay
    // or state call takes the state lock.
    if (latencyToReport >= 0)
        setLatencySamples (latencyToReport);

    if (endGestures)
        endAllGestures();

    if (reportProgramChange)
        updateHostDisplay (ChangeDetails().withProgramChanged (true));
}

void PluginProcessor::onTimer()
{
    if (loadingPreset.load())
        return;

    pushHostParameterChangesToPluginData (false);
}

//==============================================================================
HostParam* PluginProcessor::bindHostParam (juce::ValueTree tree,
    const juce::Identifier& property,
    const ParameterRange* range,
    const juce::String& name,
    const juce::String& shortName,
    int index)
{
    if (index < 0 || index >= static_cast<int> (hostParams.size()))
        return nullptr;

    auto* param = hostParams[static_cast<std::size_t> (index)];
    const auto plainDefault = plainFromProperty (tree[property]);
    param->bind (this, std::move (tree), property, range, name, shortName, index, plainDefault);
    return param;
}

void PluginProcessor::notifyHostParameterChanged (int index, float normalisedValue)
{
    if (index < 0 || index >= static_cast<int> (hostParams.size()))
        return;

    // A merge in progress on this thread: the slot holds the value already,
    // and the host hears it from the resync that follows, once the state
    // lock is released.
    if (mergingThread.load() == juce::Thread::getCurrentThreadId())
        return;

    auto* param = hostParams[static_cast<std::size_t> (index)];

    if (! std::isfinite (normalisedValue))
        normalisedValue = param->getDefaultValue();

    normalisedValue = juce::jlimit (0.0f, 1.0f, normalisedValue);

    // No gestures during start-up, preset-file loads and host state restores:
    // the host hears the new values alone.
    if (initialised.load() && ! loadingPreset.load() && ! isRestoringOnThisThread())
    {
        {
            const juce::ScopedLock lock (hostParamSync->gestureLock);

            if (hostParamSync->gestureParams.insert (index).second)
                param->beginChangeGesture();
        }

        lastHostChangeTime.store (timerTime.load());
    }

    // The value already lives in the slot; the host learns of it through the
    // slot's listeners (the plug-in client among them).
    param->sendValueChangedMessageToListeners (normalisedValue);
}

bool PluginProcessor::anyMouseButtonDown() noexcept
{
    return juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown();
}

bool PluginProcessor::gesturesHaveRested() const noexcept
{
    // A held button keeps every gesture open, however long it is held.
    if (anyMouseButtonDown())
        return false;

    return timerTime.load() - lastHostChangeTime.load() >= gestureRestSeconds - gestureRestTolerance;
}

void PluginProcessor::endAllGestures() noexcept
{
    const juce::ScopedLock lock (hostParamSync->gestureLock);

    for (const auto index : hostParamSync->gestureParams)
        if (index < static_cast<int> (hostParams.size()))
            hostParams[static_cast<std::size_t> (index)]->endChangeGesture();

    hostParamSync->gestureParams.clear();
}

//==============================================================================
void PluginProcessor::queueHostParameterChange (HostParam& param) noexcept
{
    const juce::ScopedLock lock (hostParamSync->pendingLock);
    hostParamSync->pendingParams.insert (&param);
}

void PluginProcessor::pushHostParameterChangesToPluginData (bool asynchronous)
{
    // Only the message thread writes the tree: a call from any other thread
    // (the audio thread's offline push) is posted, whatever it asked for.
    if (asynchronous || ! juce::MessageManager::existsAndIsCurrentThread())
        hostParamSync->post();
    else
        writePendingHostChanges();
}

void PluginProcessor::addPendingHostChanges (juce::ValueTree& stateToSave)
{
    auto saved = stateToSave.getChildWithName (StateIds::params);
    if (! saved.isValid())
        return;

    // The audio thread takes the pending lock for every host change: under it
    // the queued slots are only copied (into room made beforehand), and the
    // copy is written, which allocates, once the lock is released. The queue
    // holds each slot at most once, so the room is never outgrown.
    std::vector<std::pair<const HostParam*, float>> queued;
    queued.reserve (hostParams.size());

    {
        const juce::ScopedLock lock (hostParamSync->pendingLock);

        for (const auto* param : hostParamSync->pendingParams)
            queued.emplace_back (param, param->getPlainValue());
    }

    // As the push would write them: the plain value as a double.
    for (const auto& [param, plainValue] : queued)
        if (param->tree == params)
            saved.setProperty (param->propertyId, static_cast<double> (plainValue), nullptr);
}

void PluginProcessor::dropPendingHostChanges()
{
    const juce::ScopedLock lock (hostParamSync->pendingLock);
    hostParamSync->pendingParams.clear();
}

void PluginProcessor::resyncHostParamsFromTree()
{
    hostValuesAfterUnlock.reserve (hostValuesAfterUnlock.size() + hostParams.size());

    for (auto* param : hostParams)
    {
        if (param->processor.load() == nullptr || ! param->tree.isValid())
            continue;

        param->value.store (param->readPlainFromTree(), std::memory_order_relaxed);
        hostValuesAfterUnlock.emplace_back (param, param->getValue());
    }
}

//==============================================================================
PluginProcessor::ScopedStateAccess::ScopedStateAccess (PluginProcessor& p)
    : processor (p)
{
    messageManagerLock.emplace();
    processor.stateLock.enter();
    ++processor.stateAccessDepth;
}

PluginProcessor::ScopedStateAccess::~ScopedStateAccess()
{
    std::vector<std::pair<HostParam*, float>> hostValues;

    if (--processor.stateAccessDepth == 0)
        hostValues.swap (processor.hostValuesAfterUnlock);

    processor.stateLock.exit();
    messageManagerLock.reset();

    // As a load tells the host: the values alone, no gestures (hosts drop
    // gesture calls made during a state restore).
    for (const auto& [param, normalisedValue] : hostValues)
        param->sendValueChangedMessageToListeners (normalisedValue);
}

void PluginProcessor::writePendingHostChanges()
{
    auto& sync = *hostParamSync;

    {
        const juce::ScopedLock lock (sync.pendingLock);

        if (! sync.pushList.empty() || sync.pendingParams.empty())
            return;

        sync.pushList.assign (sync.pendingParams.begin(), sync.pendingParams.end());
        sync.pendingParams.clear();
    }

    for (auto* param : sync.pushList)
    {
        if (! param->tree.isValid())
            continue;

        // Without undo and with the slot's echo guard up: the host's own
        // change goes back to no one, the widgets bound to it follow.
        param->writingBack = true;
        param->tree.setProperty (param->propertyId, static_cast<double> (param->getPlainValue()), nullptr);
        param->writingBack = false;
    }

    const juce::ScopedLock lock (sync.pendingLock);
    sync.pushList.clear();
}
} // namespace zelk
