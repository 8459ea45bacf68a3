// Hostile files where the plug-in reads them as it loads, through the built
// Kestra.vst3 as a DAW loads it: the settings file and the registry stand-in,
// nested without end, naming /dev/zero as their document type, or holding an
// instruction that JUCE's parser steps back to for ever. Each load is
// watched, so that a hang fails the test. (The colour scheme, read when the
// editor opens, is a HostEditor test.)

#include "tests/common/FileBytes.h"
#include "tests/common/HostileXml.h"
#include "tests/common/ReturnsInTime.h"
#include "tests/host/HostedKestra.h"
#include "tools/snapshot/PluginSettingsFile.h"

#include <gtest/gtest.h>

#include <string>

namespace hosttest
{
namespace
{
juce::File makerFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Varnholt");
}

struct HostileFile
{
    const char* what;
    juce::File file;
    std::string bytes;
    juce::File keptAt; // where its bytes must be afterwards
};
} // namespace

TEST (HostHostileFiles, SettingsAndRegistryFilesReadAsAbsentAtLoad)
{
    using kestra_test::doctypeXml;
    using kestra_test::instructionBeforeTextXml;
    using kestra_test::nestedXml;
    using kestra_test::nestingBehindANameXml;

    const auto settings = kestrasnapshot::pluginSettingsFile();
    const auto keptSettings = settings.getSiblingFile ("Kestra.settings.unreadable");
    const auto registry = makerFolder().getChildFile ("Registry.xml");
    const auto elsewhere = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("elsewhere");

    // Were they read, the editor would open at 150 % and the data folder would move.
    const std::string scale = R"(<VALUE name="guiscale" val="150"/>)";
    const std::string dataPath = R"(<value path="HKEY_CURRENT_USER\Software\Varnholt\Kestra\DataPath" data=")" + elsewhere.getFullPathName().toStdString() + "\"/>";
    const std::string devZero = "SYSTEM \"/dev/zero\"";

    const HostileFile cases[] = {
        { "settings nested 60,000 deep", settings, nestedXml ("PROPERTIES", scale, 60000), keptSettings },
        { "settings naming /dev/zero", settings, doctypeXml ("PROPERTIES", devZero, R"(<VALUE name="guiscale" val="&x;"/>)"), keptSettings },
        { "registry nested 60,000 deep", registry, nestedXml ("registry", dataPath, 60000), registry },
        { "registry naming /dev/zero", registry, doctypeXml ("registry", devZero, dataPath), registry },
        { "settings with an instruction before text", settings, instructionBeforeTextXml ("PROPERTIES", scale), keptSettings },
        { "settings with nesting behind a name", settings, nestingBehindANameXml ("PROPERTIES", scale), keptSettings },
        { "registry with an instruction before text", registry, instructionBeforeTextXml ("registry", dataPath), registry },
        { "registry with nesting behind a name", registry, nestingBehindANameXml ("registry", dataPath), registry },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        makerFolder().deleteRecursively();
        ASSERT_TRUE (elsewhere.createDirectory());
        ASSERT_TRUE (c.file.getParentDirectory().createDirectory());
        ASSERT_TRUE (c.file.replaceWithData (c.bytes.data(), c.bytes.size()));

        {
            const kestra_test::ScopedHangWatch watch (std::string ("loading Kestra with ") + c.what);
            HostedKestra kestra;
            ASSERT_TRUE (kestra.isLoaded());
            kestra.prepare (44100.0, 512);
            juce::AudioBuffer<float> block (2, 512);
            block.clear();
            kestra.processBlock (block);
            EXPECT_GT (kestra.getState().getSize(), 0u);
        }

        EXPECT_TRUE (kestra_test::bytesOf (c.keptAt) == c.bytes) << "still there, byte for byte";

        // The defaults: the data folder in its own place, and the settings
        // file the plug-in wrote on closing holds the default scale.
        EXPECT_TRUE (makerFolder().getChildFile ("Kestra/Presets/Init.ksrapreset").existsAsFile());
        EXPECT_FALSE (elsewhere.getChildFile ("Presets").exists());
        EXPECT_EQ (juce::PropertiesFile (settings, {}).getDoubleValue ("guiscale"), 120.0);
    }

    makerFolder().deleteRecursively();
    elsewhere.deleteRecursively();
}
} // namespace hosttest
