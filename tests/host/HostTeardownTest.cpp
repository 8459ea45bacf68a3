// A host tears the plug-in down on a thread of its own while the plug-in's
// message thread (JUCE's own on Linux while no editor is attached to the
// host's run loop) may be inside the edit controller: the processor's timer
// reports a latency change through it to the host's component handler. Once
// the host has let go of its handler, nothing reaches it any more; and the
// teardown, the component's last release included, never waits for ever,
// even for a message thread that is waiting inside the host for the very
// thread that tears down.
//
// The instances here are made straight from the module's factory, as a host
// other than JUCE's makes them, so that the test holds the component handler
// (JUCE's host keeps its own to itself).

#include "tests/host/FactoryInstance.h"
#include "tests/host/HeldByTheTest.h"
#include "tests/host/HostedKestra.h"
#include "tests/host/StateOutcome.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace hosttest
{
namespace
{
using Steinberg::int32;
using Steinberg::kResultOk;
using Steinberg::tresult;

/** Far longer than the plug-in's timer needs to report, or its teardown
    to give up waiting for a message thread held in the host, even under a
    sanitizer on a busy machine; reached only when something is wrong. */
constexpr auto failureTimeout = std::chrono::seconds (60);

/** The host's side of the controller. It hears each call the plug-in makes
    into it (restartComponent on the plug-in's message thread, the edits),
    counts the references the plug-in holds on it and every call that comes
    once the plug-in has released it, and on a latency change can hold the
    calling thread, as a host does whose handler waits for its UI thread. */
class ComponentHandler final : public HeldByTheTest<Steinberg::Vst::IComponentHandler>
{
public:
    enum class OnLatency
    {
        returnAtOnce,
        holdUntilReleased
    };

    explicit ComponentHandler (OnLatency onLatency)
        : hold (onLatency == OnLatency::holdUntilReleased) {}

    Steinberg::uint32 PLUGIN_API addRef() override
    {
        ++references;
        everReferenced = true;
        return 1;
    }

    Steinberg::uint32 PLUGIN_API release() override
    {
        --references;
        return 1;
    }

    tresult PLUGIN_API beginEdit (Steinberg::Vst::ParamID) override { return heard(); }
    tresult PLUGIN_API performEdit (Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue) override { return heard(); }
    tresult PLUGIN_API endEdit (Steinberg::Vst::ParamID) override { return heard(); }

    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        heard();

        if ((flags & Steinberg::Vst::kLatencyChanged) == 0)
            return kResultOk;

        if (hold)
        {
            std::unique_lock<std::mutex> guard (mutex);
            held = true;
            changed.notify_all();
            changed.wait (guard, [this]
                { return released; });
        }

        latencyReports.fetch_add (1);
        return kResultOk;
    }

    /** Spins until the plug-in has reported this many latency changes in
        all; false if it never does. */
    [[nodiscard]] bool waitForLatencyReports (int count) const
    {
        const auto end = std::chrono::steady_clock::now() + failureTimeout;

        while (latencyReports.load() < count)
        {
            if (std::chrono::steady_clock::now() > end)
                return false;

            std::this_thread::yield();
        }

        return true;
    }

    /** Waits until the message thread is held in here; false if it never comes. */
    [[nodiscard]] bool waitUntilHeld()
    {
        std::unique_lock<std::mutex> guard (mutex);
        return changed.wait_for (guard, failureTimeout, [this]
            { return held; });
    }

    void releaseHeldThread()
    {
        {
            const std::lock_guard<std::mutex> guard (mutex);
            released = true;
        }
        changed.notify_all();
    }

    /** The references the plug-in holds on this handler. */
    [[nodiscard]] int referencesHeld() const noexcept { return references.load(); }

    /** Calls that came after the plug-in had released the handler: calls
        into a host object that the host may have freed by then. */
    [[nodiscard]] int callsAfterRelease() const noexcept { return lateCalls.load(); }

private:
    tresult heard() noexcept
    {
        if (everReferenced.load() && references.load() == 0)
            ++lateCalls;

        return kResultOk;
    }

    const bool hold;
    std::atomic<int> references { 0 }, lateCalls { 0 }, latencyReports { 0 };
    std::atomic<bool> everReferenced { false };
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false, released = false; // under mutex
};

/** Runs the call on a thread of its own, as a host's UI thread, and waits
    for it within the failure time-out; true when it returned. The thread is
    joined in any case, once the caller has done what may let it go. */
class HostUiThread
{
public:
    explicit HostUiThread (std::function<void()> call)
        : thread ([this, call = std::move (call)]
            {
                call();
                const std::lock_guard<std::mutex> guard (mutex);
                done = true;
                finished.notify_all(); })
    {
    }

    ~HostUiThread() { thread.join(); }

    HostUiThread (const HostUiThread&) = delete;
    HostUiThread& operator= (const HostUiThread&) = delete;

    [[nodiscard]] bool returnsInTime()
    {
        std::unique_lock<std::mutex> guard (mutex);
        return finished.wait_for (guard, failureTimeout, [this]
            { return done; });
    }

private:
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false; // under mutex
    std::thread thread;
};
} // namespace

// The teardown begins right after a latency report, while the timer may be
// reporting the next one. Hosts hand over a null handler first (that call is
// then the one that must wait for the call under way) or leave the handler to
// terminate. Under ThreadSanitizer a call that does not keep in step with the
// message thread races what that thread does inside the controller.
TEST (HostTeardown, AControllerTornDownRightAfterTheTimerReportedALatency)
{
    const HostedKestra moduleLoaded;
    ASSERT_TRUE (moduleLoaded.isLoaded());

    for (const auto order : { FactoryInstance::Order::nullHandlerFirst, FactoryInstance::Order::terminateAlone })
    {
        SCOPED_TRACE (order == FactoryInstance::Order::nullHandlerFirst ? "null handler first" : "terminate alone");
        ComponentHandler handler { ComponentHandler::OnLatency::returnAtOnce };

        {
            FactoryInstance instance { handler };
            ASSERT_TRUE (instance.isConnected());

            // The first report may come with the one of the program that
            // start-up loaded, in the same tick: the second comes alone. The
            // third may be under way as the teardown begins.
            instance.activate (44100.0);
            ASSERT_TRUE (handler.waitForLatencyReports (1));
            instance.activate (48000.0);
            ASSERT_TRUE (handler.waitForLatencyReports (2));
            instance.activate (44100.0);
            instance.tearDownController (order);
            EXPECT_EQ (handler.referencesHeld(), 0);
        }

        // The instance is gone, its timer with it: nothing came late.
        EXPECT_EQ (handler.callsAfterRelease(), 0);
    }
}

// The message thread waits inside the host's restartComponent for the very
// thread that tears the instance down, controller and component: the whole
// teardown returns once its budget for waiting has run out, and what is
// left of it runs on the message thread once the host lets that go. The held
// tick, let go, finds the handler gone; the plug-in lives on in the host.
TEST (HostTeardown, TheWholeTeardownEndsWhileTheMessageThreadIsHeldInTheHost)
{
    const HostedKestra moduleLoaded;
    ASSERT_TRUE (moduleLoaded.isLoaded());

    ComponentHandler handler { ComponentHandler::OnLatency::holdUntilReleased };
    auto instance = std::make_unique<FactoryInstance> (handler);
    ASSERT_TRUE (instance->isConnected());

    instance->activate (44100.0);
    ASSERT_TRUE (handler.waitUntilHeld());

    bool tornDownWhileHeld = false;
    {
        HostUiThread hostUiThread ([&]
            {
                instance->tearDownController (FactoryInstance::Order::nullHandlerFirst);
                instance.reset(); });

        tornDownWhileHeld = hostUiThread.returnsInTime();
        handler.releaseHeldThread();
    }

    EXPECT_TRUE (tornDownWhileHeld) << "the teardown waited for a message thread that was waiting for it";
    EXPECT_EQ (handler.referencesHeld(), 0);

    // The message thread is free again and runs the next instance, whose
    // report comes after whatever the held tick still did.
    ComponentHandler nextHandler { ComponentHandler::OnLatency::returnAtOnce };
    {
        FactoryInstance next { nextHandler };
        ASSERT_TRUE (next.isConnected());
        next.activate (44100.0);
        EXPECT_TRUE (nextHandler.waitForLatencyReports (1));
        next.tearDownController (FactoryInstance::Order::nullHandlerFirst);
    }

    EXPECT_EQ (handler.callsAfterRelease(), 0);
    EXPECT_EQ (nextHandler.callsAfterRelease(), 0);
}

// After terminate the controller has no processor, yet the host may still
// change the plug-in's parameters through the component (a restored project)
// and call the controller it has terminated; the processor's timer goes on
// ticking. The changes reach the processor, and the controller passes none of
// them to the host.
TEST (HostTeardown, ParametersChangedAfterTheControllerTerminatedReachTheProcessorAlone)
{
    constexpr int stored = -30;

    const HostedKestra moduleLoaded;
    ASSERT_TRUE (moduleLoaded.isLoaded());

    ComponentHandler handler { ComponentHandler::OnLatency::returnAtOnce };
    FactoryInstance instance { handler };
    ASSERT_TRUE (instance.isConnected());

    instance.activate (44100.0);
    ASSERT_TRUE (handler.waitForLatencyReports (1));

    Steinberg::Vst::ParameterInfo parameter {};
    ASSERT_EQ (instance.editController().getParameterInfo (0, parameter), kResultOk);

    instance.tearDownController (FactoryInstance::Order::terminateAlone);
    ASSERT_EQ (handler.referencesHeld(), 0);

    // A careless host's calls on the terminated controller find no parameter.
    EXPECT_NE (instance.editController().setParamNormalized (parameter.id, 0.25), kResultOk);
    Steinberg::Vst::String128 text {};
    EXPECT_NE (instance.editController().getParamStringByValue (parameter.id, 0.25, text), kResultOk);

    const auto chunk = instance.pluginChunk();
    ASSERT_GT (chunk.getSize(), 0u);
    EXPECT_EQ (instance.restorePluginChunk (chunkWithLevel (chunk, stored)), kResultOk);

    // A latency that the timer takes to the processor: ticks have run since
    // the restore, with every change it made.
    const auto before = instance.latencySamples();
    instance.activate (48000.0);
    const auto end = std::chrono::steady_clock::now() + failureTimeout;

    while (instance.latencySamples() == before && std::chrono::steady_clock::now() < end)
        std::this_thread::yield();

    EXPECT_NE (instance.latencySamples(), before);
    EXPECT_NEAR (levelInChunk (instance.pluginChunk()), stored, 0.01);
    EXPECT_EQ (handler.callsAfterRelease(), 0);
}
} // namespace hosttest
