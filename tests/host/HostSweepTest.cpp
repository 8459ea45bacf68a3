// The sweep of killed writers' leftovers runs on a worker of the plug-in's
// own, started by the first instance of a process. A host may release that
// instance and unload the module while the sweep is under way: the worker
// is gone before the module is, so that no code of the module runs after
// its unload. The module is loaded here as a host other than JUCE's loads
// it (its own dlopen, ModuleEntry, the factory; then ModuleExit, dlclose).

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace hosttest
{
namespace
{
using Steinberg::int32;
using Steinberg::kResultOk;

/** The sweep's worker, as the system names it. */
const juce::String sweepThreadName { "Kestra sweep" };
/** Entries put into the presets folder: as many as one walk reads, which
    keeps the sweep busy far longer than a host's teardown takes. */
constexpr int entriesInPresets = 50000;
constexpr auto failureTimeout = std::chrono::seconds (60);

/** The threads of this process with that name. */
int threadsNamed (const juce::String& name)
{
    int count = 0;

    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        if (task.getChildFile ("comm").loadFileAsString().trim() == name)
            ++count;

    return count;
}

/** The presets folder in the private HOME's configuration folder. */
juce::File presetsFolder()
{
    const auto config = juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {}));
    return config.getChildFile ("Varnholt/Kestra/Presets");
}

/** Temporary files of a writer still at work (this process), which the
    sweep reads and leaves. */
void fillPresetsFolder()
{
    const auto pid = juce::String ((int) ::getpid());
    const auto folder = presetsFolder();
    ASSERT_TRUE (folder.createDirectory());

    for (int i = 0; i < entriesInPresets; ++i)
    {
        const auto name = ".kestra-" + pid + "-" + juce::String::toHexString ((juce::int64) i).paddedLeft ('0', 16) + ".tmp";
        const int descriptor = ::open (folder.getChildFile (name).getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE (descriptor, 0);
        ::close (descriptor);
    }
}

void emptyPresetsFolder()
{
    for (const auto& file : presetsFolder().findChildFiles (juce::File::findFiles, false, ".kestra-*.tmp"))
        file.deleteFile();
}
} // namespace

TEST (HostSweep, TheModuleUnloadsWhileTheSweepRunsAndLeavesNoThreadBehind)
{
    fillPresetsFolder();
    ASSERT_EQ (threadsNamed (sweepThreadName), 0);

    const auto bundle = juce::File (juce::SystemStats::getEnvironmentVariable ("KESTRA_VST3_PATH", {}));
    void* module = dlopen (bundle.getChildFile ("Contents/x86_64-linux/Kestra.so").getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (module, nullptr) << dlerror();

    using Entry = bool (*) (void*);
    using Exit = bool (*)();
    using GetFactory = Steinberg::IPluginFactory*(PLUGIN_API*) ();
    const auto moduleEntry = reinterpret_cast<Entry> (dlsym (module, "ModuleEntry"));
    const auto moduleExit = reinterpret_cast<Exit> (dlsym (module, "ModuleExit"));
    const auto getFactory = reinterpret_cast<GetFactory> (dlsym (module, "GetPluginFactory"));
    ASSERT_TRUE (moduleEntry != nullptr && moduleExit != nullptr && getFactory != nullptr);
    ASSERT_TRUE (moduleEntry (module));

    auto* factory = getFactory();
    ASSERT_NE (factory, nullptr);
    Steinberg::Vst::IComponent* component = nullptr;

    for (int32 i = 0; i < factory->countClasses() && component == nullptr; ++i)
    {
        Steinberg::PClassInfo info {};

        if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
            factory->createInstance (info.cid, Steinberg::Vst::IComponent_iid, reinterpret_cast<void**> (&component));
    }

    ASSERT_NE (component, nullptr);
    EXPECT_EQ (component->initialize (nullptr), kResultOk);

    // The instance is made, and its sweep under way beside the host.
    bool sweepSeen = false;
    for (const auto end = std::chrono::steady_clock::now() + failureTimeout; ! sweepSeen && std::chrono::steady_clock::now() < end;)
        sweepSeen = threadsNamed (sweepThreadName) == 1;
    ASSERT_TRUE (sweepSeen) << "the sweep never ran on its worker";

    // The host lets go of everything at once and unloads the module.
    component->terminate();
    component->release();
    factory->release();
    EXPECT_TRUE (moduleExit());
    dlclose (module);

    EXPECT_EQ (threadsNamed (sweepThreadName), 0) << "a thread of the module outlived its unload";
    emptyPresetsFolder();
}
} // namespace hosttest
