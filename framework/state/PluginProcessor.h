#pragma once

#include "framework/state/LeftoverSweep.h"
#include "platform/OptionalMessageManagerLock.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace zelk
{
class BlockSplitter;
class BypassCrossfade;
class GlobalSettings;
class HostParam;
class ParameterRange;

/** The framework's audio-processor base. Keeps the whole plug-in state in one
    ValueTree ("plugindata" with "guievents", "params" and "globalparams"), owns
    its undo manager and the instance's mirror of the global settings, bridges
    the host parameters to "params" properties in both directions, takes editor
    events through "guievents", and runs a message-thread timer.

    The product derives from it and overrides the framework virtuals.

    Threads: constructed and destroyed on a host thread (which may be the
    message thread); the timer, editor events and editor writes run on the
    message thread; host state calls on the host's thread; audio blocks on the
    audio thread, which never writes the tree. */
class PluginProcessor : public juce::AudioProcessor
    , public juce::ValueTree::Listener
    , public juce::Timer
{
public:
    /** Builds the state tree and `numHostParams` unbound host-parameter slots
        ("reserve0" ...). The timer starts, and the settings file's changes
        reach the tree, once start-up is done (initialiseState). */
    explicit PluginProcessor (int numHostParams);
    ~PluginProcessor() override;

    PluginProcessor (const PluginProcessor&) = delete;
    PluginProcessor& operator= (const PluginProcessor&) = delete;

    //==============================================================================
    // juce::AudioProcessor
    const juce::String getName() const override;
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    int getNumPrograms() override;
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    /** "progname" with '|' in place of every '\' (hosts show a flat name). */
    const juce::String getProgramName (int index) override;
    /** Stores the name with '\' in place of every '|', without undo. */
    void changeProgramName (int index, const juce::String& newName) override;

    //==============================================================================
    // juce::ValueTree::Listener (the processor listens to the root)
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;

    //==============================================================================
    // juce::Timer (message thread): does nothing until start-up is done, then
    // onTimer, then timerTime advances by the nominal interval. What the tick
    // tells the host (the latency, the end of rested gestures, a program
    // change) goes out after it has released the state lock.
    void timerCallback() final;

    //==============================================================================
    /** True while at least one editor is open ("params" "editorsopen" > 0). */
    [[nodiscard]] bool isEditorOpen() const;

    /** Binds slot `index` to the property: the property's current value becomes
        the slot's value and default. Returns the slot, or null when `index` is
        not a slot. Call after writing the property's default. */
    HostParam* bindHostParam (juce::ValueTree tree,
        const juce::Identifier& property,
        const ParameterRange* range,
        const juce::String& name,
        const juce::String& shortName,
        int index);

    /** Tells the host about a change made in the tree: opens a change gesture
        for the index unless one is open (after start-up, outside preset loads
        and host state restores) and sends the normalised value to the slot's
        listeners. Runs on the thread that wrote the tree. While that thread
        merges a loaded state it does nothing: the resync after the merge
        tells the host, once the state lock is released. */
    void notifyHostParameterChanged (int index, float normalisedValue);

    //==============================================================================
    // ---- audio block path (PluginProcessorAudio.cpp) ----
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) override;
    // ---- end of audio block path ----

    //==============================================================================
    // ---- state chunk, preset files, data folder (PluginProcessorState.cpp) ----
    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    // ---- end of state chunk ----

    //==============================================================================
    /** The state tree and its children. Written on the message thread (editors,
        timer, events) and on the host's thread (construction, state restore);
        never on the audio thread. */
    juce::UndoManager undoManager { 1, 1 }; // the product raises the limits
    juce::ValueTree state;
    juce::ValueTree guiEvents, globalParams, params;

protected:
    //==============================================================================
    // Framework virtuals, in slot order (those of the state chunk sit in its block).
    /** Message thread or host thread, never with audio running. */
    virtual void prepare (double sampleRate, int maximumBlockSize);
    /** Audio thread, for blocks of at most the prepared size, with clean samples. */
    virtual void process (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi);
    virtual void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    /** Message thread: a child just appended to the live "guievents". The
        node is removed afterwards whatever this does. The base handles
        "loadprogram" and "exportprogram" when "filepath" is an absolute path
        and ignores everything else; an export that writes nothing leaves the
        reason in the node's "error" for the editor that sent it. Overrides
        forward to the base. */
    virtual void handleGuiEvent (juce::ValueTree event);
    /** Audio thread: a bypass crossfade has run to its end. */
    virtual void bypassFadeFinished();
    /** Message thread, every tick once start-up is done. Overrides call the base first. */
    virtual void onTimer();

    //==============================================================================
    // ---- audio block path (PluginProcessorAudio.cpp) ----
    template <typename SampleType>
    void processBlockInternal (juce::AudioBuffer<SampleType>& buffer, juce::MidiBuffer& midi);

    /** The audio-path objects are complete types only in PluginProcessorAudio.cpp;
        it creates them (createAudioPath, called by the constructor) and frees them. */
    struct AudioPathDeleter
    {
        void operator() (BypassCrossfade*) const noexcept;
        void operator() (BlockSplitter*) const noexcept;
    };
    void createAudioPath();
    // ---- end of audio block path ----

    //==============================================================================
    // ---- state chunk, preset files, data folder (PluginProcessorState.cpp) ----
    /** Reads and applies a preset file; "progname" follows the file. */
    virtual void loadPresetFile (const juce::File& file);
    /** Strips the per-instance properties from a state about to be written or
        just read (changed in place). */
    virtual void prepareStateForSave (juce::ValueTree& stateToSave);
    /** The default state with the loaded state laid over it, before the merge. */
    virtual void aboutToLoadState (juce::ValueTree& newState) { juce::ignoreUnused (newState); }
    /** After the merge into the live state. */
    virtual void stateLoaded() {}
    /** After the "magic" check: false refuses the state (nothing changes). */
    [[nodiscard]] virtual bool canLoadState (const juce::ValueTree& parsedState)
    {
        juce::ignoreUnused (parsedState);
        return true;
    }

    /** Start-up: the built-in default state, the "Init" preset, the host
        parameters' defaults; last, the timer starts and the instance follows
        the settings file's changes. Called once at the end of the product's
        constructor, after the host parameters are bound: from its end the
        message thread may tick into the object. */
    void initialiseState();

    /** Lays a parsed state over the default state and merges it into the live
        state (through the undo manager); what the live state would save and
        the laid-over state lacks (extra nodes and properties that an earlier
        load brought) is removed first, so a later save holds this load and
        the defaults only. Returns false, with nothing changed, for a state
        that is refused: invalid, another root type, another "magic", refused
        by canLoadState, or one that would not read back once saved. A host
        restore clears the undo history; a preset load (loadingPreset) stays
        one undo step and keeps the host's bypass. Never throws. Thread of the
        caller (host or message thread). */
    bool loadState (juce::ValueTree parsedState);
    // ---- end of state chunk ----

    //==============================================================================
    /** While one of these lives (setStateInformation holds one around its
        merge), tree-to-host changes made on this thread update the slots'
        plain values and notify the host without opening change gestures:
        hosts drop gesture calls made during a state restore, and the later
        end would reach them unmatched. Only the restoring thread is marked,
        so an editor's gesture or event on the message thread meanwhile is
        kept. */
    class ScopedHostStateRestore
    {
    public:
        explicit ScopedHostStateRestore (PluginProcessor& p) noexcept
            : processor (p), previous (p.restoringThread.exchange (juce::Thread::getCurrentThreadId()))
        {
        }
        ~ScopedHostStateRestore() { processor.restoringThread.store (previous); }
        ScopedHostStateRestore (const ScopedHostStateRestore&) = delete;
        ScopedHostStateRestore& operator= (const ScopedHostStateRestore&) = delete;

    private:
        PluginProcessor& processor;
        const juce::Thread::ThreadID previous;
    };

    /** True while the calling thread restores a host state. */
    [[nodiscard]] bool isRestoringOnThisThread() const noexcept
    {
        return restoringThread.load() == juce::Thread::getCurrentThreadId();
    }

    /** The largest latency, in samples, that the product can report until the
        next prepare. Call from prepare: the bypass path's dry delays then
        have room for it from the first block, so a latency that grows while
        playing (a longer crossfade, S-Range switched on) allocates nothing
        on the audio thread. */
    void reserveLatencySamples (int samples) noexcept;

    /** The latency the audio path runs with from this block on, in samples:
        the bypass path's dry delays follow it at once. Audio thread (and
        prepare). The host is told on the message thread, at the next timer
        tick: JUCE's setLatencySamples on the audio thread would post a
        message, and a post into an empty message queue allocates. */
    void setAudioLatencySamples (int samples) noexcept;

    /** Stops the timer and cancels a posted push, for good: after it returns
        no tick and no posted call runs, "guirate" no longer restarts the
        timer, and the settings file's broadcasts no longer reach the tree, so
        the message thread writes nothing more into it. Waits for a tick in
        progress on the message thread, at most 2 s (the VST3 client destroys
        the processor in step with the message thread, so it finds none there).
        The base destructor calls it; a product
        whose onTimer or tree listeners reach its own members calls it first
        thing in its destructor, before those members go (juce::Timer's
        stopTimer neither waits for a tick nor stays stopped). Call it without
        holding the state lock. */
    void stopProcessorTimer();

    /** Host changes queued by HostParam::setValue are written into "params"
        without undo. Synchronous when called on the message thread with
        `asynchronous` false; otherwise (the audio thread's offline push, on
        any other thread whatever the argument) it only posts the same work to
        the message thread, so the audio thread never writes the tree. */
    void pushHostParameterChangesToPluginData (bool asynchronous);

    //==============================================================================
    // The other members, in the order of construction (after the public tree members).
    /** Counts the instance in for the sweep of killed writers' leftovers,
        which the first instance's start-up starts on a worker of its own and
        the last instance's end stops. */
    LeftoverSweep leftoverSweep;
    std::unique_ptr<GlobalSettings> globalSettings;

    // ---- audio block path (PluginProcessorAudio.cpp) ----
    std::unique_ptr<BypassCrossfade, AudioPathDeleter> bypassCrossfade;
    std::unique_ptr<BlockSplitter, AudioPathDeleter> blockSplitter;
    // ---- end of audio block path ----

    /** True once initialiseState has done the whole start-up (its last step).
        Written on the constructing thread, read on the message thread: until
        then the timer does not run (a tick called by hand does nothing),
        "guirate" starts nothing, and no change gesture opens. */
    std::atomic<bool> initialised { false };

    // ---- state chunk, preset files, data folder (PluginProcessorState.cpp) ----
    /** The built-in default state every loaded state is laid over; set once in initialiseState. */
    juce::ValueTree defaultState;
    /** True only inside loadPresetFile; read by the timer, the gesture
        notifications and the audio thread's offline push. */
    std::atomic<bool> loadingPreset { false };
    /** States and presets are written as XML text (the product sets it) rather than binary. */
    bool stateAsXml = false;
    // ---- end of state chunk ----

    /** A program-change notification for the host is pending (message thread
        and the thread that wrote "progname"). */
    std::atomic<bool> programChanged { false };
    /** The thread restoring a host state, null when none (see ScopedHostStateRestore). */
    std::atomic<juce::Thread::ThreadID> restoringThread { nullptr };
    /** The audio path's latency in samples (setAudioLatencySamples), -1
        until the product sets one: then the reported latency is used. */
    std::atomic<int> audioLatency { -1 };
    [[nodiscard]] int getAudioLatencySamples() const noexcept;

    /** Set by stopProcessorTimer: the processor is going away. */
    std::atomic<bool> timerStopped { false };

    /** The host-parameter slots in registration order (owned by JUCE's parameter tree). */
    std::vector<HostParam*> hostParams;

private:
    friend class HostParam;
    struct HostParamSync;
    class ScopedStateAccess;

    /** The live changes queued by the host, written into a state about to be
        saved (not into the live tree), so that a save holds what the host has
        set whether or not the timer has run since. Under the state lock. */
    void addPendingHostChanges (juce::ValueTree& stateToSave);
    /** A load replaces everything the host queued before it: the queue is
        emptied, and every bound slot takes the loaded value and tells the
        host, changed property or not. Under the state lock. */
    void dropPendingHostChanges();
    /** Under the state lock: every bound slot takes its property's value,
        and the value is kept for the host (hostValuesAfterUnlock). */
    void resyncHostParamsFromTree();

    /** loadState's work once the state has passed its checks: the default
        state with the parsed state laid over it replaces what the live state
        saves. False, with nothing changed, when that state would not read
        back once saved. Under the state lock. */
    bool layOverLiveState (juce::ValueTree parsedState);
    /** True when the laid-over state, saved as getStateInformation saves
        it, is read back by readStateChunk. */
    [[nodiscard]] bool readsBackWhenSaved (const juce::ValueTree& laidOver);

    void createStateTree();
    void applyTuning();
    void applyGuiRate();
    /** True when the open gestures may end: no mouse button is held and the
        changes have rested long enough. */
    [[nodiscard]] bool gesturesHaveRested() const noexcept;
    void endAllGestures() noexcept;
    void writePendingHostChanges();
    /** HostParam::setValue: queues the slot for the next push. Any thread; never allocates. */
    void queueHostParameterChange (HostParam& param) noexcept;
    [[nodiscard]] static bool anyMouseButtonDown() noexcept;

    /** Seconds of nominal timer intervals ticked so far: the clock of the
        gesture time-out. Advanced on the message thread, read wherever the tree
        is written. */
    std::atomic<double> timerTime { 0.0 };
    /** timerTime at the latest change that reached a gesture. */
    std::atomic<double> lastHostChangeTime { 0.0 };
    /** Gesture and pending-change sets with their locks, and the message
        poster of the asynchronous push. */
    std::unique_ptr<HostParamSync> hostParamSync;

    /** The message thread owns the state tree. Everything the processor
        itself does with the tree there (timer ticks, editor events, posted
        pushes) runs under this lock, and a host call from another thread
        (state calls, program names, prepareToPlay's writes, destruction)
        takes the message-manager lock (bounded) and then this one, so it runs
        in step with the message thread. Recursive; never taken on the audio
        thread. */
    juce::CriticalSection stateLock;

    /** Timer ticks between their start and their end, host calls included
        (those run with the state lock released), so that stopProcessorTimer
        can wait for a tick that is still calling the host. */
    std::atomic<int> ticksInProgress { 0 };

    /** ScopedStateAccess scopes open, on the thread that holds the state
        lock (changed only under it). */
    int stateAccessDepth = 0;
    /** Slot values a load has set, for the host once the outermost
        ScopedStateAccess has released the state lock: on the message thread
        JUCE's clients call the host at once. Under the state lock. */
    std::vector<std::pair<HostParam*, float>> hostValuesAfterUnlock;
    /** The thread merging a loaded state into the live tree, null when none:
        the slots it changes tell the host nothing until the resync. */
    std::atomic<juce::Thread::ThreadID> mergingThread { nullptr };
};

//==============================================================================
/** In step with the message thread: the message-manager lock (bounded, see
    platform::OptionalMessageManagerLock) and then the state lock. On the
    message thread only the state lock is taken. */
class PluginProcessor::ScopedStateAccess
{
public:
    explicit ScopedStateAccess (PluginProcessor& p);
    /** The outermost scope on a thread sends the slot values a load left for
        the host once both locks are released. */
    ~ScopedStateAccess();

    ScopedStateAccess (const ScopedStateAccess&) = delete;
    ScopedStateAccess& operator= (const ScopedStateAccess&) = delete;

private:
    PluginProcessor& processor;
    std::optional<platform::OptionalMessageManagerLock> messageManagerLock;
};
} // namespace zelk
