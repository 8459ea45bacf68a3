// What a machine that did not build the plug-in must install before a DAW can
// load it: every shared library that Kestra.so names in its dynamic section
// comes from a package on the README's runtime line, or from the C and C++
// runtime that every Debian system has. Debian's own package database says
// which package holds each library, so the line has to name the runtime
// packages, not the -dev ones that the build installed beside them.

#include "tools/hosting/PluginLoader.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace hosttest
{
namespace
{
/** The README's line that precedes the runtime packages' install command. */
const juce::String runtimeLineMarker { "<!-- runtime packages" };

/** Where the bundle's binary and its libraries live (its folder is x86_64-linux). */
const juce::String binaryInBundle { "Contents/x86_64-linux/Kestra.so" };
const juce::String multiarchFolder { "/x86_64-linux-gnu/" };

/** On every Debian system: apt itself needs them. */
const juce::StringArray runtimePackages { "libc6", "libstdc++6", "libgcc-s1" };

/** A sanitizer build's bundle also needs the sanitizer's own runtime, which
    no shipped bundle links. */
bool isSanitizerRuntime (const juce::String& soname)
{
    return soname.startsWith ("libtsan.so") || soname.startsWith ("libasan.so") || soname.startsWith ("libubsan.so");
}

/** The command's standard output; empty when it cannot be started. */
juce::String outputOf (const juce::StringArray& command)
{
    juce::ChildProcess process;

    if (! process.start (command, juce::ChildProcess::wantStdOut))
        return {};

    return process.readAllProcessOutput();
}

/** The DT_NEEDED entries of the binary's dynamic section, as readelf prints
    them: "(NEEDED)  Shared library: [libz.so.1]". */
juce::StringArray neededLibraries (const juce::File& binary)
{
    juce::StringArray needed;

    for (const auto& line : juce::StringArray::fromLines (outputOf ({ "readelf", "--dynamic", "--wide", binary.getFullPathName() })))
        if (line.contains ("(NEEDED)"))
            needed.add (line.fromFirstOccurrenceOf ("[", false, false).upToLastOccurrenceOf ("]", false, false));

    return needed;
}

/** The installed packages that hold the library in the multiarch folder
    (dpkg -S prints "zlib1g:amd64: /lib/x86_64-linux-gnu/libz.so.1", with
    "a, b:" when two share the file). */
juce::StringArray packagesHolding (const juce::String& soname)
{
    juce::StringArray packages;

    for (const auto& line : juce::StringArray::fromLines (outputOf ({ "dpkg", "--search", "*" + multiarchFolder + soname })))
        for (const auto& entry : juce::StringArray::fromTokens (line.upToFirstOccurrenceOf (": /", false, false), ",", {}))
            packages.addIfNotAlreadyThere (entry.upToFirstOccurrenceOf (":", false, false).trim());

    packages.removeEmptyStrings();
    return packages;
}

/** The packages of the first "apt-get install" line after the marker. */
juce::StringArray readmeRuntimePackages()
{
    const auto lines = juce::StringArray::fromLines (juce::File (KESTRA_SOURCE_DIR).getChildFile ("README.md").loadFileAsString());
    bool afterMarker = false;

    for (const auto& line : lines)
    {
        afterMarker = afterMarker || line.trim().startsWith (runtimeLineMarker);

        if (! afterMarker || ! line.contains ("apt-get install"))
            continue;

        juce::StringArray packages;
        for (const auto& word : juce::StringArray::fromTokens (line.fromFirstOccurrenceOf ("apt-get install", false, false), false))
            if (word.isNotEmpty() && ! word.startsWith ("-"))
                packages.add (word);

        return packages;
    }

    return {};
}

bool installedHere (const juce::String& package)
{
    // "install ok installed"; a known package that is not here ends in "not-installed".
    return outputOf ({ "dpkg-query", "--show", "--showformat=${Status}", package }).endsWith (" installed");
}
} // namespace

TEST (HostBundle, EveryLibraryItNeedsComesFromTheReadmesRuntimeLine)
{
    if (! juce::File ("/usr/bin/dpkg").existsAsFile())
        GTEST_SKIP() << "no dpkg here to say which package holds each library";

    const auto binary = kestrahost::PluginLoader::findBundle ({}).getChildFile (binaryInBundle);
    ASSERT_TRUE (binary.existsAsFile()) << binary.getFullPathName();

    const auto named = readmeRuntimePackages();
    ASSERT_FALSE (named.isEmpty()) << "README.md has no apt-get install line after \"" << runtimeLineMarker << "\"";

    // apt-get installs none of the line when one name is wrong; the build's
    // -dev packages pulled in every runtime package, so each is here.
    for (const auto& package : named)
    {
        EXPECT_FALSE (package.endsWith ("-dev")) << package << ": a machine that only runs the plug-in needs no -dev package";
        EXPECT_TRUE (installedHere (package)) << package << " is not installed here: a misspelt package?";
    }

    const auto needed = neededLibraries (binary);
    ASSERT_FALSE (needed.isEmpty()) << "readelf read no dynamic section in " << binary.getFullPathName();

    for (const auto& soname : needed)
    {
        if (isSanitizerRuntime (soname))
            continue;

        const auto owners = packagesHolding (soname);
        const auto fromLineOrRuntime = std::any_of (owners.begin(), owners.end(), [&] (const juce::String& owner)
            { return named.contains (owner) || runtimePackages.contains (owner); });

        EXPECT_TRUE (fromLineOrRuntime) << soname << " comes from " << (owners.isEmpty() ? juce::String ("no Debian package") : owners.joinIntoString (", "))
                                        << ", which the README's runtime line (" << named.joinIntoString (" ") << ") does not name";
    }
}
} // namespace hosttest
