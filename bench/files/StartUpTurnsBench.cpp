// What a start of the plug-in costs the host's thread while another process
// holds the settings file's lock (a host stopped in the middle of its turn),
// beside a start with the lock free: a first start (the defaults, the "Init"
// preset and its flag, saved at once) and a start over the user's settings.
// The lock is held through a descriptor of its own, as another process holds
// it. The instance's end, whose last save waits for the lock within its
// bound, is not timed: the lock is free by then.

#include "framework/state/GlobalSettings.h"
#include "platform/ExclusiveFileLock.h"
#include "product/processor/KestraAudioProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/file.h>
#include <unistd.h>

namespace
{
/** The lock, held as another process holds it, for the life of the object. */
class HeldElsewhere
{
public:
    explicit HeldElsewhere (const juce::File& lockFile)
        : descriptor (::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0644))
    {
        if (descriptor >= 0)
            (void) ::flock (descriptor, LOCK_EX);
    }

    ~HeldElsewhere()
    {
        if (descriptor >= 0)
            ::close (descriptor);
    }

    HeldElsewhere (const HeldElsewhere&) = delete;
    HeldElsewhere& operator= (const HeldElsewhere&) = delete;

private:
    int descriptor = -1;
};

void startUp (benchmark::State& state)
{
    const bool firstStart = state.range (0) != 0;
    const bool lockHeld = state.range (1) != 0;
    const auto location = zelk::getSettingsFileLocation();
    const auto makersFolder = location.getParentDirectory().getParentDirectory();

    // The user's settings and "Init", as a first start leaves them.
    makersFolder.deleteRecursively();
    std::make_unique<KestraAudioProcessor>().reset();

    for (auto _ : state)
    {
        state.PauseTiming();
        if (firstStart)
            makersFolder.deleteRecursively();
        location.getParentDirectory().createDirectory();
        std::optional<HeldElsewhere> otherHost;
        if (lockHeld)
            otherHost.emplace (zelk::platform::lockFileFor (location));
        state.ResumeTiming();

        auto processor = std::make_unique<KestraAudioProcessor>();

        state.PauseTiming();
        otherHost.reset();
        processor.reset();
        state.ResumeTiming();
    }
}
BENCHMARK (startUp)->ArgNames ({ "first", "held" })->ArgsProduct ({ { 1, 0 }, { 0, 1 } })->Unit (benchmark::kMillisecond);
} // namespace
