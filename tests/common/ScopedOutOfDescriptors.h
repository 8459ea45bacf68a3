#pragma once

// A process out of file descriptors for the life of the object, as a large
// session on a default limit has it for a moment: every call that would make
// a new descriptor fails with EMFILE. The soft limit goes down to the lowest
// descriptor free, which binds the tests' root user too.

#include <sys/resource.h>

#include <fcntl.h>
#include <unistd.h>

namespace kestra_test
{
class ScopedOutOfDescriptors
{
public:
    ScopedOutOfDescriptors()
    {
        getrlimit (RLIMIT_NOFILE, &saved);

        // The kernel hands out the lowest free descriptor: none below the
        // limit is left once the limit is that one.
        const int lowestFree = ::open ("/dev/null", O_RDONLY | O_CLOEXEC);
        if (lowestFree < 0)
            return;
        ::close (lowestFree);

        auto limited = saved;
        limited.rlim_cur = (rlim_t) lowestFree;
        setrlimit (RLIMIT_NOFILE, &limited);
    }

    ~ScopedOutOfDescriptors() { setrlimit (RLIMIT_NOFILE, &saved); }

    ScopedOutOfDescriptors (const ScopedOutOfDescriptors&) = delete;
    ScopedOutOfDescriptors& operator= (const ScopedOutOfDescriptors&) = delete;

private:
    rlimit saved {};
};
} // namespace kestra_test
