#pragma once

#include <juce_core/juce_core.h>

#include <pluginterfaces/base/funknown.h>

namespace Steinberg
{
class IPluginFactory;
class IPlugView;
namespace Vst
{
class IAudioProcessor;
class IComponent;
class IComponentHandler;
class IConnectionPoint;
class IEditController;
} // namespace Vst
} // namespace Steinberg

namespace hosttest
{
/** An instance made from the module's factory, as a host other than JUCE's
    makes it (the module that the host tests' loader has loaded): its
    component and its edit controller, connected both ways, the controller
    with the test's component handler and no host context (the plug-in
    needs none). The controller is the only listener of the instance's
    processor, so nothing a host of JUCE's would do orders the threads
    behind the test's back. */
class FactoryInstance
{
public:
    explicit FactoryInstance (Steinberg::Vst::IComponentHandler& handler);
    ~FactoryInstance();

    FactoryInstance (const FactoryInstance&) = delete;
    FactoryInstance& operator= (const FactoryInstance&) = delete;

    [[nodiscard]] bool isConnected() const noexcept { return connected; }
    [[nodiscard]] Steinberg::Vst::IEditController& editController() noexcept { return *controller; }
    [[nodiscard]] Steinberg::Vst::IComponent& component() noexcept { return *vstComponent; }

    /** The component's audio processor interface, with a reference the
        caller releases; null when it has none. */
    [[nodiscard]] Steinberg::Vst::IAudioProcessor* audioProcessor();

    /** The controller's editor view, with a reference the caller releases;
        null when it makes none. */
    [[nodiscard]] Steinberg::IPlugView* createEditorView();

    /** Prepared at this rate for blocks of up to this many samples: the
        latency becomes the audio path's at the rate, and the plug-in's timer
        reports it on the message thread. */
    void activate (double sampleRate, int largestBlock = 512);

    /** The latency that the component reports to the host, in samples. */
    [[nodiscard]] int latencySamples();

    /** The plug-in's chunk as the component writes its state. */
    [[nodiscard]] juce::MemoryBlock pluginChunk();

    /** Restores the component's state from the plug-in's chunk, as a host
        restores a project. */
    Steinberg::tresult restorePluginChunk (juce::MemoryBlock chunk);

    enum class Order
    {
        nullHandlerFirst, // as JUCE's host does
        terminateAlone // terminate releases the handler
    };

    /** Disconnects the controller, hands over a null handler when asked to,
        and terminates it. The component's side stays connected until the
        component goes: disconnected first, as JUCE's host does it, it orders
        the two threads for ThreadSanitizer here, and would hide the race. */
    void tearDownController (Order order);

    /** The rest of the teardown, as a host goes on after the controller:
        the component is disconnected, deactivated and terminated, and every
        reference the host held is released. Once only. */
    void tearDownComponent();

private:
    void* module = nullptr;
    Steinberg::IPluginFactory* factory = nullptr;
    Steinberg::Vst::IComponent* vstComponent = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;
    Steinberg::Vst::IConnectionPoint* componentPoint = nullptr;
    Steinberg::Vst::IConnectionPoint* controllerPoint = nullptr;
    bool connected = false;
};
} // namespace hosttest
