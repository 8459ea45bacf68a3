/*
 * Finds the plug-in's VST3 bundle and creates instances of the plug-in from it. findBundle tries,
 * in turn, a given path, the KESTRA_VST3_PATH environment variable, this executable's build tree
 * and the usual VST3 folders. The constructor scans the bundle with the loader's format and keeps
 * the first plug-in type found, or an error message. createInstance then builds each new instance
 * from that one description, or hands back the stored error when the scan failed.
 */
#include "tools/hosting/PluginLoader.h"

#include <cstdlib>
#include <filesystem>

namespace kestrahost
{
namespace
{
const juce::String bundleName { "Kestra.vst3" };

/** An absolute path with "." and ".." resolved, so that juce::File accepts it. */
juce::File toAbsoluteFile (const juce::String& path)
{
    // Errors are ignored. The caller only learns of a bad path when the constructor finds nothing
    // there.
    std::error_code ignored;
    const auto normal = std::filesystem::weakly_canonical (std::filesystem::absolute (path.toStdString(), ignored), ignored);
    return juce::File (juce::String (normal.string()));
}

/** The bundle folder that holds the file, or the file itself. */
juce::File bundleOf (const juce::File& file)
{
    // Walks up toward the root, stopping at a one-character path. A file anywhere inside
    // Kestra.vst3 therefore resolves to the Kestra.vst3 folder.
    for (auto f = file; f.getFullPathName().length() > 1; f = f.getParentDirectory())
        if (f.getFileName().endsWithIgnoreCase (".vst3") && f.isDirectory())
            return f;

    return file;
}

/** The bundle that the build tree of this executable produced: the tool sits
    in <build>/tools, the tests in <build>/tests/host. */
juce::File findInBuildTree()
{
    const auto exe = juce::File::getSpecialLocation (juce::File::currentExecutableFile);

    // Walks up from the executable's folder until an ancestor holds plugins/Kestra_artefacts.
    for (auto dir = exe.getParentDirectory(); dir.getFullPathName().length() > 1; dir = dir.getParentDirectory())
    {
        const auto artefacts = dir.getChildFile ("plugins").getChildFile ("Kestra_artefacts");

        if (! artefacts.isDirectory())
            continue;

        // Release is tried first, so it wins when several configurations are built. The empty name
        // checks for a VST3 folder directly under the artefacts folder.
        for (const auto* config : { "Release", "RelWithDebInfo", "Debug", "MinSizeRel", "" })
        {
            const auto candidate = artefacts.getChildFile (config).getChildFile ("VST3").getChildFile (bundleName);

            if (candidate.isDirectory())
                return candidate;
        }
    }

    // An empty File signals to findBundle that the build tree holds no bundle.
    return {};
}
} // namespace

PluginLoader::PluginLoader (const juce::File& bundleToLoad)
    : bundle (bundleOf (bundleToLoad))
{
    // On this or the next failure, description stays null and createInstance returns this error.
    if (! bundle.exists())
    {
        error = "no plug-in at " + bundle.getFullPathName();
        return;
    }

    format.findAllTypesForFile (types, bundle.getFullPathName());

    if (types.isEmpty())
        error = "no VST3 plug-in found in " + bundle.getFullPathName();
    else
        description = types.getFirst();
}

juce::File PluginLoader::findBundle (const juce::String& givenPath)
{
    if (givenPath.isNotEmpty())
        return bundleOf (toAbsoluteFile (givenPath));

    // An unset or empty variable falls through to the next source.
    if (const auto* fromEnvironment = std::getenv ("KESTRA_VST3_PATH"); fromEnvironment != nullptr && *fromEnvironment != 0)
        return bundleOf (toAbsoluteFile (fromEnvironment));

    if (const auto inBuildTree = findInBuildTree(); inBuildTree != juce::File())
        return inBuildTree;

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    for (const auto& folder : { home.getChildFile (".vst3"), juce::File ("/usr/local/lib/vst3"), juce::File ("/usr/lib/vst3") })
        if (const auto candidate = folder.getChildFile (bundleName); candidate.isDirectory())
            return candidate;

    // Returned even though it does not exist, so that the constructor reports "no plug-in at" a
    // concrete path.
    return home.getChildFile (".vst3").getChildFile (bundleName);
}

const juce::PluginDescription& PluginLoader::getDescription() const noexcept
{
    // A static empty description, so a reference can be returned when the scan found nothing.
    static const juce::PluginDescription none;
    return description != nullptr ? *description : none;
}

std::unique_ptr<juce::AudioPluginInstance> PluginLoader::createInstance (double sampleRate,
    int blockSize,
    juce::String& errorMessage)
{
    if (description == nullptr)
    {
        errorMessage = error;
        return nullptr;
    }

    return format.createInstanceFromDescription (*description, sampleRate, blockSize, errorMessage);
}
} // namespace kestrahost
