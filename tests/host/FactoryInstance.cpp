/*
 * Builds a VST3 component and edit controller directly from the factory of the module the shared
 * loader already holds, and connects the two through their connection points. The constructor
 * stops at the first step that fails and leaves every later pointer null; isConnected is true only
 * when the whole chain succeeded. Later calls go to the component or its audio processor.
 * tearDownController handles the controller side, and tearDownComponent, which the destructor also
 * runs, releases everything else and closes the module handle.
 */
#include "tests/host/FactoryInstance.h"

#include "tests/host/HostedKestra.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <public.sdk/source/common/memorystream.h>

#include <dlfcn.h>

#include <cstring>
#include <utility>

namespace hosttest
{
namespace
{
using Steinberg::int32;
using Steinberg::kResultOk;

// Relative to the bundle folder that the loader reports; joined to it in the constructor.
const juce::String binaryInBundle { "Contents/x86_64-linux/Kestra.so" };
} // namespace

FactoryInstance::FactoryInstance (Steinberg::Vst::IComponentHandler& handler)
{
    // The module that the host tests' loader has loaded.
    const auto binary = HostedKestra::loader().getBundle().getChildFile (binaryInBundle);
    // RTLD_NOLOAD returns a handle only if the library is already mapped, so no second copy is
    // loaded; otherwise module is null and nothing else is built. The handle still counts as a
    // reference, which tearDownComponent gives back with dlclose.
    module = dlopen (binary.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NOLOAD);

    using GetFactory = Steinberg::IPluginFactory*(PLUGIN_API*) ();
    const auto getFactory = module != nullptr ? reinterpret_cast<GetFactory> (dlsym (module, "GetPluginFactory")) : nullptr;
    factory = getFactory != nullptr ? getFactory() : nullptr;

    if (factory == nullptr)
        return;

    // Stops at the first class that is an audio effect and that createInstance actually produced;
    // a failed createInstance leaves vstComponent null and the search goes on.
    for (int32 i = 0; i < factory->countClasses() && vstComponent == nullptr; ++i)
    {
        Steinberg::PClassInfo info {};

        if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
            factory->createInstance (info.cid, Steinberg::Vst::IComponent_iid, reinterpret_cast<void**> (&vstComponent));
    }

    Steinberg::TUID controllerClass {};

    // Short-circuits, so each step runs only after the previous one succeeded. On failure,
    // connected stays false, and whatever was obtained so far is still released by
    // tearDownComponent.
    if (vstComponent == nullptr
        || vstComponent->initialize (nullptr) != kResultOk
        || vstComponent->getControllerClassId (controllerClass) != kResultOk
        || factory->createInstance (controllerClass, Steinberg::Vst::IEditController_iid, reinterpret_cast<void**> (&controller)) != kResultOk
        || controller == nullptr
        || controller->initialize (nullptr) != kResultOk)
        return;

    controller->setComponentHandler (&handler);

    // Each queryInterface adds a reference. Both directions must connect for connected to be true.
    vstComponent->queryInterface (Steinberg::Vst::IConnectionPoint_iid, reinterpret_cast<void**> (&componentPoint));
    controller->queryInterface (Steinberg::Vst::IConnectionPoint_iid, reinterpret_cast<void**> (&controllerPoint));
    connected = componentPoint != nullptr && controllerPoint != nullptr
                && componentPoint->connect (controllerPoint) == kResultOk
                && controllerPoint->connect (componentPoint) == kResultOk;
}

FactoryInstance::~FactoryInstance()
{
    // Each pointer is nulled as it is released, so if the test already called tearDownComponent,
    // this call finds nothing left to do.
    tearDownComponent();
}

Steinberg::Vst::IAudioProcessor* FactoryInstance::audioProcessor()
{
    Steinberg::Vst::IAudioProcessor* processor = nullptr;

    if (vstComponent->queryInterface (Steinberg::Vst::IAudioProcessor_iid, reinterpret_cast<void**> (&processor)) != kResultOk)
        return nullptr;

    return processor;
}

Steinberg::IPlugView* FactoryInstance::createEditorView()
{
    return controller->createView (Steinberg::Vst::ViewType::kEditor);
}

void FactoryInstance::activate (double sampleRate, int largestBlock)
{
    // The processing setup is changed while the component is inactive, then the component is
    // switched back on. For example, activate (48000.0) gives realtime mode, 32-bit samples,
    // blocks of up to 512 and a rate of 48000.
    vstComponent->setActive (false);

    Steinberg::Vst::ProcessSetup setup { Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, largestBlock, sampleRate };

    if (auto* processor = audioProcessor())
    {
        processor->setupProcessing (setup);
        // Balances the reference that audioProcessor added.
        processor->release();
    }

    vstComponent->setActive (true);
}

int FactoryInstance::latencySamples()
{
    auto* processor = audioProcessor();

    // -1 means there is no processor interface, which keeps it apart from a real latency of zero.
    if (processor == nullptr)
        return -1;

    const auto samples = static_cast<int> (processor->getLatencySamples());
    processor->release();
    return samples;
}

juce::MemoryBlock FactoryInstance::pluginChunk()
{
    Steinberg::MemoryStream stream;

    if (vstComponent->getState (&stream) != kResultOk)
        return {};

    return HostedKestra::pluginChunkOfComponentState (juce::MemoryBlock (stream.getData(), static_cast<size_t> (stream.getSize())));
}

Steinberg::tresult FactoryInstance::restorePluginChunk (juce::MemoryBlock chunk)
{
    Steinberg::MemoryStream stream (chunk.getData(), static_cast<Steinberg::TSize> (chunk.getSize()));
    return vstComponent->setState (&stream);
}

void FactoryInstance::tearDownController (Order order)
{
    // Only the controller's side is cut here. With nullHandlerFirst, the handler is cleared before
    // terminate; with terminateAlone, terminate is left to drop it.
    controllerPoint->disconnect (componentPoint);

    if (order == Order::nullHandlerFirst)
        controller->setComponentHandler (nullptr);

    controller->terminate();
}

void FactoryInstance::tearDownComponent()
{
    if (vstComponent != nullptr)
    {
        // Both points can be null when construction stopped early, so the disconnect is skipped
        // then.
        if (componentPoint != nullptr && controllerPoint != nullptr)
            componentPoint->disconnect (controllerPoint);

        vstComponent->setActive (false);
        vstComponent->terminate();
    }

    // Connection points go before the objects that handed them out, and the factory goes last.
    // std::exchange nulls each pointer before its release, so a repeated call skips it.
    for (auto** object : { reinterpret_cast<Steinberg::FUnknown**> (&componentPoint),
             reinterpret_cast<Steinberg::FUnknown**> (&vstComponent),
             reinterpret_cast<Steinberg::FUnknown**> (&controllerPoint),
             reinterpret_cast<Steinberg::FUnknown**> (&controller),
             reinterpret_cast<Steinberg::FUnknown**> (&factory) })
        if (*object != nullptr)
            std::exchange (*object, nullptr)->release();

    // Runs after every object from the module has been released, and balances the reference that
    // dlopen added in the constructor.
    if (module != nullptr)
        dlclose (std::exchange (module, nullptr));
}
} // namespace hosttest
