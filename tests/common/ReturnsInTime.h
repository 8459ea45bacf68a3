#pragma once

// Deadlines for work that must return and, were it to hang, would otherwise
// hold the whole test run (a parser that loops for ever, a plug-in load that
// never comes back). A deadline here is generous and only ever decides
// whether the work came back at all: it measures nothing. No JUCE here: the
// host tests use it too.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace kestra_test
{
/** A deadline for work that hangs only when something is broken. */
inline constexpr std::chrono::seconds hangDeadline { 120 };

/** Runs the work on a thread of its own and waits for it at most until the
    deadline: true when it returned in time. Work that hangs is left running
    on its thread, so that the test fails now instead of stalling the run; the
    work therefore owns whatever it uses (capture by value, or shared
    pointers). */
template <typename Work>
[[nodiscard]] bool returnsWithin (std::chrono::seconds deadline, Work work)
{
    auto task = std::make_shared<std::packaged_task<void()>> (std::move (work));
    auto done = task->get_future();
    std::thread ([task]
        { (*task)(); })
        .detach();

    if (done.wait_for (deadline) != std::future_status::ready)
        return false;

    done.get(); // an exception of the work's own reaches the test
    return true;
}

/** For work that must run on the calling thread (a plug-in loaded on the
    message thread): when the scope has not ended by the deadline, the
    process ends with a failure that names the work, since nothing can
    return control to the test. */
class ScopedHangWatch
{
public:
    ScopedHangWatch (std::string whatIsWatched, std::chrono::seconds deadline = hangDeadline)
        : what (std::move (whatIsWatched)), watcher ([this, deadline]
                                                { watch (deadline); })
    {
    }

    ~ScopedHangWatch()
    {
        {
            const std::scoped_lock lock (mutex);
            finished = true;
        }
        changed.notify_all();
        watcher.join();
    }

    ScopedHangWatch (const ScopedHangWatch&) = delete;
    ScopedHangWatch& operator= (const ScopedHangWatch&) = delete;

private:
    void watch (std::chrono::seconds deadline)
    {
        std::unique_lock lock (mutex);

        if (changed.wait_for (lock, deadline, [this]
                { return finished; }))
            return;

        std::fprintf (stderr, "Failure: %s did not return within %lld s\n", what.c_str(), (long long) deadline.count());
        std::fflush (stderr);
        std::_Exit (EXIT_FAILURE);
    }

    const std::string what;
    std::mutex mutex;
    std::condition_variable changed;
    bool finished = false;
    std::thread watcher; // last: it reads the members above
};
} // namespace kestra_test
