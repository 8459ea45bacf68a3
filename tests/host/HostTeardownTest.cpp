// A host tears the plug-in's edit controller down on a thread of its own
// while the plug-in's message thread (JUCE's own on Linux while no editor is
// attached to the host's run loop) may be inside the controller: the
// processor's timer reports a latency change through it to the host's
// component handler. The teardown waits until the message thread is out of
// the controller, but never for ever.
//
// The instances here are made straight from the module's factory, as a host
// other than JUCE's makes them, so that the test holds the component handler
// (JUCE's host keeps its own to itself).

#include "tests/host/HeldByTheTest.h"
#include "tests/host/HostedKestra.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace hosttest
{
namespace
{
using Steinberg::int32;
using Steinberg::kResultOk;
using Steinberg::tresult;

const juce::String binaryInBundle { "Contents/x86_64-linux/Kestra.so" };
/** Far longer than the plug-in's timer needs to report, even under a
    sanitizer on a busy machine; reached only when something is wrong. */
constexpr auto failureTimeout = std::chrono::seconds (60);

/** The host's side of the controller. It hears each restartComponent, which
    the plug-in calls on its message thread, and on a latency change can hold
    that thread there, as a host does whose handler waits for its UI thread. */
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

    tresult PLUGIN_API beginEdit (Steinberg::Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit (Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit (Steinberg::Vst::ParamID) override { return kResultOk; }

    tresult PLUGIN_API restartComponent (int32 flags) override
    {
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

        // Relaxed: the test thread learns of the report without being
        // ordered after what the message thread did before it.
        latencyReports.fetch_add (1, std::memory_order_relaxed);
        return kResultOk;
    }

    /** Spins until the plug-in has reported this many latency changes in
        all; false if it never does. */
    [[nodiscard]] bool waitForLatencyReports (int count) const
    {
        const auto end = std::chrono::steady_clock::now() + failureTimeout;

        while (latencyReports.load (std::memory_order_relaxed) < count)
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

private:
    const bool hold;
    std::atomic<int> latencyReports { 0 };
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false, released = false; // under mutex
};

/** An instance made from the module's factory: its component and its edit
    controller, connected both ways, the controller with the test's component
    handler and no host context (the plug-in needs none here). The controller
    is the only listener of the instance's processor, so nothing a host of
    JUCE's would do orders the two threads behind the test's back. */
class FactoryInstance
{
public:
    explicit FactoryInstance (Steinberg::Vst::IComponentHandler& handler)
    {
        // The module that the host tests' loader has loaded.
        const auto binary = HostedKestra::loader().getBundle().getChildFile (binaryInBundle);
        module = dlopen (binary.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NOLOAD);

        using GetFactory = Steinberg::IPluginFactory*(PLUGIN_API*) ();
        const auto getFactory = module != nullptr ? reinterpret_cast<GetFactory> (dlsym (module, "GetPluginFactory")) : nullptr;
        factory = getFactory != nullptr ? getFactory() : nullptr;

        if (factory == nullptr)
            return;

        for (int32 i = 0; i < factory->countClasses() && component == nullptr; ++i)
        {
            Steinberg::PClassInfo info {};

            if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
                factory->createInstance (info.cid, Steinberg::Vst::IComponent_iid, reinterpret_cast<void**> (&component));
        }

        Steinberg::TUID controllerClass {};

        if (component == nullptr
            || component->initialize (nullptr) != kResultOk
            || component->getControllerClassId (controllerClass) != kResultOk
            || factory->createInstance (controllerClass, Steinberg::Vst::IEditController_iid, reinterpret_cast<void**> (&controller)) != kResultOk
            || controller == nullptr
            || controller->initialize (nullptr) != kResultOk)
            return;

        controller->setComponentHandler (&handler);

        component->queryInterface (Steinberg::Vst::IConnectionPoint_iid, reinterpret_cast<void**> (&componentPoint));
        controller->queryInterface (Steinberg::Vst::IConnectionPoint_iid, reinterpret_cast<void**> (&controllerPoint));
        connected = componentPoint != nullptr && controllerPoint != nullptr
                    && componentPoint->connect (controllerPoint) == kResultOk
                    && controllerPoint->connect (componentPoint) == kResultOk;
    }

    /** The component goes first: its processor waits for a tick in progress,
        so the message thread is out of the controller before that goes. */
    ~FactoryInstance()
    {
        if (component != nullptr)
        {
            if (componentPoint != nullptr && controllerPoint != nullptr)
                componentPoint->disconnect (controllerPoint);

            component->setActive (false);
            component->terminate();
        }

        for (auto* object : { static_cast<Steinberg::FUnknown*> (componentPoint),
                 static_cast<Steinberg::FUnknown*> (component),
                 static_cast<Steinberg::FUnknown*> (controllerPoint),
                 static_cast<Steinberg::FUnknown*> (controller),
                 static_cast<Steinberg::FUnknown*> (factory) })
            if (object != nullptr)
                object->release();

        if (module != nullptr)
            dlclose (module);
    }

    FactoryInstance (const FactoryInstance&) = delete;
    FactoryInstance& operator= (const FactoryInstance&) = delete;

    [[nodiscard]] bool isConnected() const noexcept { return connected; }

    /** Prepared at this rate: the latency becomes the audio path's at the
        rate, and the plug-in's timer reports it on the message thread. */
    void activate (double sampleRate)
    {
        component->setActive (false);

        Steinberg::Vst::ProcessSetup setup { Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, 512, sampleRate };
        Steinberg::Vst::IAudioProcessor* processor = nullptr;

        if (component->queryInterface (Steinberg::Vst::IAudioProcessor_iid, reinterpret_cast<void**> (&processor)) == kResultOk && processor != nullptr)
        {
            processor->setupProcessing (setup);
            processor->release();
        }

        component->setActive (true);
    }

    enum class Order
    {
        nullHandlerFirst, // as JUCE's host does
        terminateAlone // terminate releases the handler
    };

    /** Disconnects the controller, hands over a null handler when asked to,
        and terminates it. The component's side stays connected until the
        instance goes: disconnected first, as JUCE's host does it, it orders
        the two threads for ThreadSanitizer here, and would hide the race. */
    void tearDownController (Order order)
    {
        controllerPoint->disconnect (componentPoint);

        if (order == Order::nullHandlerFirst)
            controller->setComponentHandler (nullptr);

        controller->terminate();
    }

private:
    void* module = nullptr;
    Steinberg::IPluginFactory* factory = nullptr;
    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;
    Steinberg::Vst::IConnectionPoint* componentPoint = nullptr;
    Steinberg::Vst::IConnectionPoint* controllerPoint = nullptr;
    bool connected = false;
};
} // namespace

// Under ThreadSanitizer: a teardown call that does not wait for the message
// thread races what that thread did inside the controller for the report
// (the handler it called, the processor it read). Hosts hand over a null
// handler first (that call is then the one that must wait) or leave the
// handler to terminate.
TEST (HostTeardown, AControllerTornDownRightAfterTheTimerReportedALatency)
{
    const HostedKestra moduleLoaded;
    ASSERT_TRUE (moduleLoaded.isLoaded());

    for (const auto order : { FactoryInstance::Order::nullHandlerFirst, FactoryInstance::Order::terminateAlone })
    {
        SCOPED_TRACE (order == FactoryInstance::Order::nullHandlerFirst ? "null handler first" : "terminate alone");
        ComponentHandler handler { ComponentHandler::OnLatency::returnAtOnce };
        FactoryInstance instance { handler };
        ASSERT_TRUE (instance.isConnected());

        // The first report may come with the one of the program that
        // start-up loaded, in the same tick: the second comes alone.
        instance.activate (44100.0);
        ASSERT_TRUE (handler.waitForLatencyReports (1));
        instance.activate (48000.0);
        ASSERT_TRUE (handler.waitForLatencyReports (2));
        instance.tearDownController (order);
    }
}

// The message thread waits inside the host's restartComponent for the very
// thread that tears the controller down: the teardown goes on once its wait
// for the message thread has run out.
TEST (HostTeardown, ATeardownDoesNotWaitForeverForAMessageThreadThatWaitsForTheHost)
{
    const HostedKestra moduleLoaded;
    ASSERT_TRUE (moduleLoaded.isLoaded());

    ComponentHandler handler { ComponentHandler::OnLatency::holdUntilReleased };
    FactoryInstance instance { handler };
    ASSERT_TRUE (instance.isConnected());

    instance.activate (44100.0);
    ASSERT_TRUE (handler.waitUntilHeld());

    std::mutex mutex;
    std::condition_variable finished;
    bool tornDown = false;
    std::thread hostUiThread ([&]
        {
        instance.tearDownController (FactoryInstance::Order::nullHandlerFirst);
        const std::lock_guard<std::mutex> guard (mutex);
        tornDown = true;
        finished.notify_all(); });

    bool tornDownWhileHeld = false;
    {
        std::unique_lock<std::mutex> guard (mutex);
        tornDownWhileHeld = finished.wait_for (guard, failureTimeout, [&]
            { return tornDown; });
    }

    handler.releaseHeldThread();
    hostUiThread.join();
    EXPECT_TRUE (tornDownWhileHeld) << "the teardown waited for a message thread that was waiting for it";
}
} // namespace hosttest
