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
#include <optional>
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

/** A passing fault that keeps a good file from being opened or read: one
    call failing with an error, or the process out of descriptors. */
struct PassingFileFault
{
    std::string what;
    bool outOfDescriptors = false;
    ScopedFileCallFailure::Call call = ScopedFileCallFailure::Call::open;
    int error = 0;
};

/** The faults with which opening or reading a file can fail for a moment. */
inline std::vector<PassingFileFault> passingFileFaults()
{
    using Call = ScopedFileCallFailure::Call;
    std::vector<PassingFileFault> faults;

    for (const auto call : { Call::open, Call::read })
        for (const int error : call == Call::open ? std::vector<int> { EMFILE, ENFILE, EIO, EINTR, ENOMEM, EACCES } : std::vector<int> { EIO, ENOMEM })
            faults.push_back ({ std::string (call == Call::open ? "opening" : "reading") + " fails with " + std::strerror (error), false, call, error });

    faults.push_back ({ "the process is out of descriptors", true });
    return faults;
}

/** The fault, on the file, for the life of the object. (Nothing here is
    destroyed through a virtual call while the process is out of
    descriptors: the sanitiser's check of such a call needs one.) */
class ScopedPassingFileFault
{
public:
    ScopedPassingFileFault (const juce::File& file, const PassingFileFault& fault)
    {
        if (fault.outOfDescriptors)
            outOfDescriptors.emplace();
        else
            failure.emplace (file, fault.call, fault.error);
    }

private:
    std::optional<ScopedFileCallFailure> failure;
    std::optional<ScopedOutOfDescriptors> outOfDescriptors;
};
} // namespace kestra_test
