#pragma once

// Writing files fails for the life of the object as a disk fails it, through
// the calls with which the plug-in writes every file and takes its turn with
// other processes (platform/FileWriteCalls.h): a disk that takes part of a
// write and then is full, an I/O error of a dying or network disk, a flush or
// close that reports a lost write, a rename that fails; or a call answers as
// a file system without modes, flushes or locks does, or as a lock file of
// another account. The tests' root user cannot bring these about otherwise.
// Every call not named by the fault goes to the system as ever.

#include "platform/FileWriteCalls.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kestra_test
{
/** One way a write fails. */
struct FileWriteFault
{
    enum class Call
    {
        open, // the temporary file cannot be created
        shortWrite, // a write takes half of what it is given, the next fails
        write,
        changeMode, // fchmod of the written file
        sync, // the file's flush
        close,
        rename,
        folderSync, // the folder's flush, after the file is in place
        lockOpen, // a lock file cannot be opened for writing (it may be for reading)
        lock // flock of a lock file
    };

    std::string what;
    Call call = Call::write;
    int error = EIO;
};

/** The faults of a write, each of which fails the save but the last (the
    file is in place by then). */
inline std::vector<FileWriteFault> fileWriteFaults()
{
    using Call = FileWriteFault::Call;
    return {
        { "creating the temporary file fails with ENOSPC", Call::open, ENOSPC },
        { "a short write, then ENOSPC", Call::shortWrite, ENOSPC },
        { "a write fails with EIO", Call::write, EIO },
        { "the flush fails with EIO", Call::sync, EIO },
        { "the flush fails with ENOSPC", Call::sync, ENOSPC },
        { "closing fails with EIO", Call::close, EIO },
        { "the rename fails with EIO", Call::rename, EIO },
        { "the rename fails with EXDEV", Call::rename, EXDEV },
        { "the rename fails with EACCES", Call::rename, EACCES },
    };
}

/** What file systems without modes, flushes or locks answer, and a lock
    file of another account (root's, left by a host run with sudo): none of
    these fails a save. */
inline std::vector<FileWriteFault> fileSystemAnswersThatFailNoSave()
{
    using Call = FileWriteFault::Call;
    return {
        { "fchmod answers ENOSYS (FAT through FUSE)", Call::changeMode, ENOSYS },
        { "fchmod answers EPERM", Call::changeMode, EPERM },
        { "fchmod answers EOPNOTSUPP", Call::changeMode, EOPNOTSUPP },
        { "the flush answers EINVAL", Call::sync, EINVAL },
        { "the flush answers EOPNOTSUPP", Call::sync, EOPNOTSUPP },
        { "flock answers ENOSYS", Call::lock, ENOSYS },
        { "flock answers ENOLCK", Call::lock, ENOLCK },
        { "the lock file is another account's", Call::lockOpen, EACCES },
    };
}

/** The fault, for the life of the object. */
class ScopedFileWriteFault final : public zelk::platform::FileWriteCalls
{
public:
    explicit ScopedFileWriteFault (const FileWriteFault& faultToMake)
        : fault (faultToMake)
    {
        zelk::platform::setFileWriteCallsForTesting (this);
    }

    ~ScopedFileWriteFault() override { zelk::platform::setFileWriteCallsForTesting (nullptr); }

    ScopedFileWriteFault (const ScopedFileWriteFault&) = delete;
    ScopedFileWriteFault& operator= (const ScopedFileWriteFault&) = delete;

    /** How often a call failed so far. */
    int failures() const noexcept { return failed.load(); }

    int open (const char* path, int flags, mode_t mode) noexcept override
    {
        const bool isFolder = (flags & O_DIRECTORY) != 0;
        if (isLockFile (path))
            return is (Call::lockOpen) && (flags & O_ACCMODE) != O_RDONLY ? fail() : ::open (path, flags, mode);

        if (! isFolder && is (Call::open))
            return fail();

        const int descriptor = ::open (path, flags, mode);

        if (isFolder)
            folderDescriptor = descriptor;
        else
            halfWritten = false;

        return descriptor;
    }

    ssize_t write (int descriptor, const void* data, std::size_t numBytes) noexcept override
    {
        if (is (Call::write))
            return fail();

        if (is (Call::shortWrite))
        {
            if (halfWritten || numBytes < 2)
                return fail();

            halfWritten = true;
            return ::write (descriptor, data, numBytes / 2);
        }

        return ::write (descriptor, data, numBytes);
    }

    int fchmod (int descriptor, mode_t mode) noexcept override
    {
        return is (Call::changeMode) ? fail() : ::fchmod (descriptor, mode);
    }

    int fsync (int descriptor) noexcept override
    {
        const bool isFolder = descriptor == folderDescriptor.load();

        if ((isFolder && is (Call::folderSync)) || (! isFolder && is (Call::sync)))
            return fail();

        return ::fsync (descriptor);
    }

    int close (int descriptor) noexcept override
    {
        const bool isFolder = descriptor == folderDescriptor.load();

        if (isFolder)
            folderDescriptor = -1;

        // Closed either way, as close(2) does.
        const int result = ::close (descriptor);

        if (! isFolder && is (Call::close))
            return fail();

        return result;
    }

    int rename (const char* from, const char* to) noexcept override
    {
        if (is (Call::rename))
            return fail();

        return std::rename (from, to);
    }

    int flock (int descriptor, int operation) noexcept override
    {
        return is (Call::lock) ? fail() : ::flock (descriptor, operation);
    }

private:
    using Call = FileWriteFault::Call;

    bool is (Call call) const noexcept { return fault.call == call; }

    /** The lock files of shared files, ".<name>.lock". */
    static bool isLockFile (const char* path) noexcept
    {
        const std::string_view name { path };
        constexpr std::string_view suffix { ".lock" };
        return name.size() >= suffix.size() && name.substr (name.size() - suffix.size()) == suffix;
    }

    int fail() noexcept
    {
        ++failed;
        errno = fault.error;
        return -1;
    }

    const FileWriteFault fault;
    std::atomic<int> failed { 0 };
    std::atomic<int> folderDescriptor { -1 };
    std::atomic<bool> halfWritten { false };
};
} // namespace kestra_test
