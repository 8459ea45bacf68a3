#pragma once

// No file handle left for the life of the object: the process may go on using
// the files it has open, and every new one fails with EMFILE ("Too many open
// files"), as in a host that has run out of them. Unlike a read-only folder,
// the tests' root user cannot get past it.

#include <sys/resource.h>

#include <fcntl.h>
#include <unistd.h>

namespace kestra_test
{
class ScopedNoFreeFileHandles
{
public:
    ScopedNoFreeFileHandles()
    {
        getrlimit (RLIMIT_NOFILE, &saved);

        // A new file takes the lowest free number; with the soft limit there,
        // none is left below it.
        const auto lowestFree = ::open ("/dev/null", O_RDONLY | O_CLOEXEC);
        if (lowestFree < 0)
            return;

        ::close (lowestFree);
        auto limited = saved;
        limited.rlim_cur = static_cast<rlim_t> (lowestFree);
        limitSet = setrlimit (RLIMIT_NOFILE, &limited) == 0;
    }

    ~ScopedNoFreeFileHandles()
    {
        if (limitSet)
            setrlimit (RLIMIT_NOFILE, &saved);
    }

    ScopedNoFreeFileHandles (const ScopedNoFreeFileHandles&) = delete;
    ScopedNoFreeFileHandles& operator= (const ScopedNoFreeFileHandles&) = delete;

private:
    rlimit saved {};
    bool limitSet = false;
};
} // namespace kestra_test
