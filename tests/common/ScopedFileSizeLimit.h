#pragma once

// A full disk for the life of the object: no file of this process grows past
// the limit, and a write beyond it fails with EFBIG (the signal SIGXFSZ, which
// would end the process, is ignored meanwhile). Unlike a read-only folder,
// the tests' root user cannot write past it.

#include <sys/resource.h>

#include <csignal>

namespace kestra_test
{
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit (rlim_t maxBytes)
    {
        getrlimit (RLIMIT_FSIZE, &saved);
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);

        // Only the soft limit: it goes back up to the hard one afterwards.
        auto limited = saved;
        limited.rlim_cur = maxBytes;
        setrlimit (RLIMIT_FSIZE, &limited);
    }

    ~ScopedFileSizeLimit()
    {
        setrlimit (RLIMIT_FSIZE, &saved);
        std::signal (SIGXFSZ, previousHandler);
    }

    ScopedFileSizeLimit (const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator= (const ScopedFileSizeLimit&) = delete;

private:
    rlimit saved {};
    void (*previousHandler) (int) = SIG_DFL;
};
} // namespace kestra_test
