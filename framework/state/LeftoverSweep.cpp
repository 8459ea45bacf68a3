#include "framework/state/LeftoverSweep.h"

#include "framework/state/DataFolder.h"
#include "framework/state/GlobalSettings.h"
#include "platform/ModuleLifetime.h"
#include "platform/RegistryStore.h"
#include "platform/SafeFileWrite.h"

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace zelk
{
namespace
{
/** The presets folder is swept as deep as the preset menus list it. */
constexpr int presetsSweepDepth = 6;
/** The worker's name as the system shows it (15 bytes at most). */
constexpr const char* workerName = "Kestra sweep";

struct SweptFolder
{
    juce::File folder;
    int depth = 0;
    juce::StringArray earlierTargetNames; // the files whose JUCE temporary files lie there
};

/** What a sweep's worker and the instances share. The worker holds it up
    to its last step, so it outlives an instance that gave up waiting. */
struct SweepRun
{
    std::atomic<bool> stopRequested { false };
    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false; // under mutex: the sweep is done, the worker about to return
};

/** The process's sweep, under `mutex`: its worker, and the instances counted in. */
struct Sweeper
{
    std::mutex mutex;
    int instances = 0;
    std::thread worker; // joinable from its start until joined or left to end on its own
    std::shared_ptr<SweepRun> run; // the worker's, while it is joinable
    /** Workers that have not reached their last step, those left to end on
        their own included. Written by the workers without the mutex. */
    std::atomic<int> liveWorkers { 0 };
};

/** Never destroyed: an instance that a host leaks may still go after the
    module's statics. */
Sweeper& sweeper()
{
    static auto* const process = new Sweeper();
    return *process;
}

bool hasFinished (SweepRun& run)
{
    const std::scoped_lock lock (run.mutex);
    return run.finished;
}

/** Stops the worker, if there is one, and waits for it at most
    maxStopWaitMs; one still held then is left to end on its own, with the
    module kept for it. Under the sweeper's mutex. */
void stopWorker (Sweeper& process)
{
    if (! process.worker.joinable())
        return;

    auto& run = *process.run;
    run.stopRequested = true;
    bool finished = false;
    {
        std::unique_lock lock (run.mutex);
        finished = run.ended.wait_for (lock, std::chrono::milliseconds (LeftoverSweep::maxStopWaitMs), [&run]
            { return run.finished; });
    }

    if (finished)
    {
        process.worker.join(); // past its last step: at once
    }
    else
    {
        platform::keepModuleLoadedForTheProcess();
        process.worker.detach();
    }

    process.run.reset();
}

/** At the module's unload (or the process's end): a sweep still under way
    (a host that never released its last instance) goes before the code. */
struct StopAtUnload
{
    StopAtUnload() = default;
    StopAtUnload (const StopAtUnload&) = delete;
    StopAtUnload& operator= (const StopAtUnload&) = delete;

    ~StopAtUnload()
    {
        auto& process = sweeper();
        const std::scoped_lock lock (process.mutex);
        stopWorker (process);
    }
};

const StopAtUnload stopAtUnload;

std::vector<SweptFolder> ownedFolders()
{
    std::vector<SweptFolder> folders;

    if (const auto settings = getSettingsFileLocation(); settings != juce::File())
        folders.push_back ({ settings.getParentDirectory(), 0, { settings.getFileName() } });

    if (const auto store = platform::RegistryStore::getStoreFile(); store != juce::File())
        folders.push_back ({ store.getParentDirectory(), 0, { store.getFileName() } });

    if (const auto presets = getPresetsFolder(); presets != juce::File())
        folders.push_back ({ presets, presetsSweepDepth, {} });

    return folders;
}

/** The worker's work. */
void sweep (const std::vector<SweptFolder>& folders, const std::atomic<bool>& stopRequested)
{
    for (const auto& swept : folders)
        if (! stopRequested.load())
            platform::removeAbandonedTemporaryFiles (swept.folder, swept.depth, swept.earlierTargetNames, &stopRequested);
}
} // namespace

//==============================================================================
LeftoverSweep::LeftoverSweep()
{
    auto& process = sweeper();
    const std::scoped_lock lock (process.mutex);
    ++process.instances;
}

LeftoverSweep::~LeftoverSweep()
{
    auto& process = sweeper();
    const std::scoped_lock lock (process.mutex);

    if (--process.instances == 0)
        stopWorker (process);
}

void LeftoverSweep::start()
{
    auto folders = ownedFolders();
    auto& process = sweeper();
    const std::scoped_lock lock (process.mutex);

    if (process.worker.joinable() && hasFinished (*process.run))
    {
        process.worker.join();
        process.run.reset();
    }

    // One under way, or one left held in the system (where a new one would
    // be held too).
    if (process.liveWorkers.load() > 0)
        return;

    ++process.liveWorkers;

    try
    {
        auto run = std::make_shared<SweepRun>();

        process.worker = std::thread ([run, folders = std::move (folders), &liveWorkers = process.liveWorkers]
            {
                pthread_setname_np (pthread_self(), workerName);

                // Whatever memory the host has left, the sweep is worth no more.
                try
                {
                    sweep (folders, run->stopRequested);
                }
                catch (const std::bad_alloc&)
                {
                }
                catch (const std::length_error&)
                {
                }

                {
                    const std::scoped_lock finishing (run->mutex);
                    run->finished = true;
                }
                run->ended.notify_all();
                --liveWorkers; });

        process.run = std::move (run);
    }
    catch (const std::system_error&)
    {
        // No thread to be had now: the next first instance sweeps.
        --process.liveWorkers;
    }
    catch (const std::bad_alloc&)
    {
        --process.liveWorkers;
    }
}

bool LeftoverSweep::isRunning()
{
    return sweeper().liveWorkers.load() > 0;
}

juce::File LeftoverSweep::getNoteFolder()
{
    const auto settings = getSettingsFileLocation();
    return settings == juce::File() ? juce::File() : settings.getParentDirectory();
}
} // namespace zelk
