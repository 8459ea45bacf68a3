#pragma once

// Opening or reading one file fails for the life of the object, as the system
// fails it (out of descriptors, an I/O error, no permission), through the
// calls with which the plug-in reads files from outside. A chmod would not
// do: the tests run as root. Every other file is opened and read as ever.

#include "platform/FileReadCalls.h"
#include "tests/common/ScopedOutOfDescriptors.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace kestra_test
{
class ScopedFileCallFailure final : public zelk::platform::FileReadCalls
{
public:
    enum class Call
    {
        open,
        read
    };

    static constexpr int always = -1;

    /** The call fails with `error` the first `times` times it is made for
        the file (always, by default). */
    ScopedFileCallFailure (const juce::File& file, Call callToFail, int error, int times = always)
        : path (file.getFullPathName().toStdString()), call (callToFail), errorNumber (error), failuresLeft (times)
    {
        zelk::platform::setFileReadCallsForTesting (this);
    }

    ~ScopedFileCallFailure() override { zelk::platform::setFileReadCallsForTesting (nullptr); }

    ScopedFileCallFailure (const ScopedFileCallFailure&) = delete;
    ScopedFileCallFailure& operator= (const ScopedFileCallFailure&) = delete;

    /** How often the call failed so far. */
    int failures() const noexcept { return failed.load(); }

    int open (const char* pathToOpen, int flags) noexcept override
    {
        const bool isTheFile = path == pathToOpen;

        if (isTheFile && call == Call::open && takeFailure())
            return fail();

        const int descriptor = ::open (pathToOpen, flags);

        // A descriptor of the file's number that another file now holds is
        // no longer the file's.
        if (isTheFile)
            fileDescriptor = descriptor;
        else if (descriptor >= 0 && descriptor == fileDescriptor.load())
            fileDescriptor = -1;

        return descriptor;
    }

    ssize_t read (int descriptor, void* buffer, std::size_t numBytes) noexcept override
    {
        if (call == Call::read && descriptor >= 0 && descriptor == fileDescriptor.load() && takeFailure())
            return fail();

        return ::read (descriptor, buffer, numBytes);
    }

private:
    bool takeFailure() noexcept
    {
        if (failuresLeft.load() == always)
            return true;

        for (auto left = failuresLeft.load(); left > 0;)
            if (failuresLeft.compare_exchange_weak (left, left - 1))
                return true;

        return false;
    }

    int fail() noexcept
    {
        ++failed;
        errno = errorNumber;
        return -1;
    }

    const std::string path;
    const Call call;
    const int errorNumber;
    std::atomic<int> failuresLeft;
    std::atomic<int> failed { 0 };
    std::atomic<int> fileDescriptor { -1 };
};

/** A passing fault that keeps a good file from being opened or read: it
    lasts as long as the object that `begin` returns. */
struct PassingFileFault
{
    std::string what;
    std::function<std::shared_ptr<void>()> begin;
};

/** The faults with which opening or reading the file can fail for a moment,
    the process running out of descriptors among them. */
inline std::vector<PassingFileFault> passingFileFaults (const juce::File& file)
{
    using Call = ScopedFileCallFailure::Call;
    std::vector<PassingFileFault> faults;

    const auto add = [&] (Call call, int error)
    {
        const auto what = std::string (call == Call::open ? "opening" : "reading") + " fails with " + std::strerror (error);
        faults.push_back ({ what, [file, call, error]
            { return std::shared_ptr<void> (std::make_shared<ScopedFileCallFailure> (file, call, error)); } });
    };

    for (const int error : { EMFILE, ENFILE, EIO, EINTR, ENOMEM, EACCES })
        add (Call::open, error);

    for (const int error : { EIO, ENOMEM })
        add (Call::read, error);

    faults.push_back ({ "the process is out of descriptors", []
        { return std::shared_ptr<void> (std::make_shared<ScopedOutOfDescriptors>()); } });

    return faults;
}
} // namespace kestra_test
