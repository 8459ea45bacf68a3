#pragma once

// Another process writing the plug-in's files (tests/writerchild), started
// in the test's private HOME: a writer killed in the middle of a save, and
// hosts saving at the same time as the test. Suites that use it are given
// the child's path (tests/CMakeLists.txt).

#include <juce_core/juce_core.h>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <unistd.h>

namespace kestra_test
{
/** The child, started with these arguments (see tests/writerchild). */
inline std::unique_ptr<juce::ChildProcess> startWriterChild (const juce::StringArray& arguments)
{
    auto child = std::make_unique<juce::ChildProcess>();
    juce::StringArray command { KESTRA_TEST_WRITER_CHILD };
    command.addArray (arguments);

    if (! child->start (command, 0))
        return nullptr;

    return child;
}

/** Another process holding the lock of a shared file (platform/ExclusiveFileLock.h)
    for the life of the object or until release, as a host stopped in the
    middle of its turn. The lock file's folder must exist. */
class ScopedLockInAnotherProcess
{
public:
    /** Returns once the other process holds the lock (looked for until
        `timeoutMs` has passed: see isHeld). */
    explicit ScopedLockInAnotherProcess (const juce::File& lockFile, double timeoutMs = 20000.0)
        : child (startWriterChild ({ "hold-lock", lockFile.getFullPathName() }))
    {
        const auto giveUpAt = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

        while (child != nullptr && child->isRunning() && juce::Time::getMillisecondCounterHiRes() < giveUpAt)
        {
            // Taken once a try of this process's own finds it taken.
            const int descriptor = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
            held = descriptor >= 0 && ::flock (descriptor, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;

            if (descriptor >= 0)
                ::close (descriptor);

            if (held)
                return;

            juce::Thread::sleep (1);
        }
    }

    ~ScopedLockInAnotherProcess() { release(); }

    ScopedLockInAnotherProcess (const ScopedLockInAnotherProcess&) = delete;
    ScopedLockInAnotherProcess& operator= (const ScopedLockInAnotherProcess&) = delete;

    [[nodiscard]] bool isHeld() const noexcept { return held; }

    /** The other process dies, and the lock is free. */
    void release()
    {
        if (child != nullptr)
        {
            child->kill();
            child->waitForProcessToFinish (20000);
            child.reset();
        }

        held = false;
    }

private:
    std::unique_ptr<juce::ChildProcess> child;
    bool held = false;
};

/** The temporary file of a writer caught in the middle of writing into
    `folder`: the first ".kestra-<pid>-*.tmp" file but `known` that holds
    bytes, once one does (it is looked for until `timeoutMs` has passed). */
inline juce::File waitForTemporaryFileIn (const juce::File& folder, const juce::Array<juce::File>& known = {}, double timeoutMs = 20000.0)
{
    const auto giveUpAt = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    for (;;)
    {
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, ".kestra-*-*.tmp"))
            if (! known.contains (file) && file.getSize() > 0)
                return file;

        if (juce::Time::getMillisecondCounterHiRes() >= giveUpAt)
            return {};

        juce::Thread::sleep (1);
    }
}

/** A writer of `file` killed in the middle of the write, as a host killed
    during a save: its temporary file, left with half the bytes. The
    process is gone (and reaped) when this returns. The writer writes as
    the child's `mode` says: "stall" as every file is written, "stall-export"
    as an export is (its temporary file noted). */
inline juce::File temporaryFileOfAKilledWriter (const juce::File& file, int numBytes = 4096, const char* mode = "stall")
{
    const auto folder = file.getParentDirectory();
    const auto before = folder.findChildFiles (juce::File::findFiles, false, ".kestra-*-*.tmp");
    const auto child = startWriterChild ({ mode, file.getFullPathName(), juce::String (numBytes) });

    if (child == nullptr)
        return {};

    const auto temporary = waitForTemporaryFileIn (folder, before);
    child->kill();
    child->waitForProcessToFinish (20000);
    return temporary;
}

/** The process id in a temporary file's name ".kestra-<pid>-<hex>.tmp". */
inline int writerOf (const juce::File& temporary)
{
    return temporary.getFileName().fromFirstOccurrenceOf ("-", false, false).upToFirstOccurrenceOf ("-", false, false).getIntValue();
}

/** Sets the file's modification time that many seconds back, as if it had
    lain there that long. */
inline bool setRested (const juce::File& file, int seconds)
{
    return file.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::seconds (seconds));
}
} // namespace kestra_test
