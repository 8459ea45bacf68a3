// Hostile files where the plug-in reads them as it loads, through the built
// Kestra.vst3 as a DAW loads it: the settings file, the registry stand-in and
// the "Init" preset, nested without end (in plain sight, behind a name, or in
// overlong UTF-8 forms), naming /dev/zero as their document type, holding an
// instruction that JUCE's parser steps back to for ever, or no file at all (a
// pipe, a link to a device); and a host state that holds such XML, or a
// binary value whose stated size its text does not hold; and settings values
// that JUCE's one-line XML writer crashed on. Each load is watched, so that a
// hang fails the test, and what the plug-in then saves must read back. (The colour scheme, read when the editor opens, is a
// HostEditor test.)

#include "tests/common/FileBytes.h"
#include "tests/common/HostileXml.h"
#include "tests/common/ReturnsInTime.h"
#include "tests/host/HostReadsBack.h"
#include "tests/host/HostedKestra.h"
#include "tools/snapshot/PluginSettingsFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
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

TEST (HostHostileFiles, AHostileInitPresetOrHostStateLeavesTheStateAsItWas)
{
    const auto init = makerFolder().getChildFile ("Kestra/Presets/Init.ksrapreset");
    const std::string stateRoot = R"(magic="Kestra" version="0.9.0")";
    // Were it read, the instance would start with "level S" at -20 dB.
    const std::string params = R"(<params level_s="-20"/>)";

    const auto write = [&init] (const std::string& bytes)
    { return [&init, bytes]
      { ASSERT_TRUE (init.replaceWithData (bytes.data(), bytes.size())); }; };
    const auto linkTo = [&init] (const char* device)
    { return [&init, device]
      { ASSERT_TRUE (juce::File (device).createSymbolicLink (init, true)); }; };

    struct InitCase
    {
        const char* what;
        std::function<void()> put;
    };

    // A binary value's stated size was allocated as given: the first,
    // 92 bytes, aborted the host's plug-in scan.
    const auto claiming = [] (const std::string& value)
    { return R"(<?xml version="1.0"?><plugindata magic="Kestra"><params base64:b=")" + value + R"("/></plugindata>)"; };
    const std::string claims[] = { claiming ("500000000."), claiming ("200000000.A"), claiming ("16777217.A"), claiming ("-5.AAAA") };

    const InitCase inits[] = {
        { "a binary value of half a gigabyte in 92 bytes", write (claims[0]) },
        { "a binary value claiming 200 MB", write (claims[1]) },
        { "a binary value claiming more than a state holds", write (claims[2]) },
        { "a binary value of a negative size", write (claims[3]) },
        { "an instruction before text", write (kestra_test::instructionBeforeTextXml ("plugindata", params, stateRoot)) },
        { "nesting behind a name", write (kestra_test::nestingBehindANameXml ("plugindata", params, stateRoot)) },
        { "nesting in overlong UTF-8 forms", write (kestra_test::nestingInOverlongFormsXml ("plugindata", params, stateRoot)) },
        { "a pipe", [&init]
            { ASSERT_EQ (mkfifo (init.getFullPathName().toRawUTF8(), 0600), 0); } },
        { "a link to /dev/zero", linkTo ("/dev/zero") },
        { "a link to /dev/urandom", linkTo ("/dev/urandom") },
    };

    for (const auto& c : inits)
    {
        SCOPED_TRACE (std::string ("Init as ") + c.what);
        makerFolder().deleteRecursively();
        ASSERT_TRUE (init.getParentDirectory().createDirectory());
        c.put();

        const kestra_test::ScopedHangWatch watch (std::string ("loading Kestra with Init as ") + c.what);
        HostedKestra kestra;
        ASSERT_TRUE (kestra.isLoaded());
        EXPECT_EQ (kestra.plainValue ("level S"), 0.0) << "the built-in default";
        EXPECT_TRUE (init.exists()) << "left where it lies";
        expectStateReadsBack (kestra);
    }

    // The same XML in a host's state: refused whole, the state stays.
    makerFolder().deleteRecursively();
    HostedKestra kestra;
    ASSERT_TRUE (kestra.isLoaded());
    kestra.setPlain ("level S", -6.0);

    for (const auto& bytes : { kestra_test::instructionBeforeTextXml ("plugindata", params, stateRoot),
             kestra_test::nestingBehindANameXml ("plugindata", params, stateRoot),
             kestra_test::nestingInOverlongFormsXml ("plugindata", params, stateRoot),
             claims[0],
             claims[1],
             claims[2],
             claims[3] })
    {
        SCOPED_TRACE (bytes.substr (0, 120));
        const kestra_test::ScopedHangWatch watch ("a host state with hostile XML");
        kestra.setPluginChunk (juce::MemoryBlock (bytes.data(), bytes.size()));
        EXPECT_EQ (kestra.plainValue ("level S"), -6.0);
        expectStateReadsBack (kestra);
    }

    makerFolder().deleteRecursively();
}
TEST (HostHostileFiles, SettingsWhoseValuesAreXmlAreStillReadAfterTheyAreWritten)
{
    // A user's file within the bounds, its scale at 150 %, and values that
    // are text reading as XML: written as the elements they read as, they
    // took the file over the item bound, and the next start set it aside
    // with every setting of the user.
    const auto settings = kestrasnapshot::pluginSettingsFile();
    makerFolder().deleteRecursively();
    ASSERT_TRUE (settings.getParentDirectory().createDirectory());

    const auto manyElements = "&lt;a&gt;" + juce::String::repeatedString ("&lt;b/&gt;", 40) + "&lt;/a&gt;";
    juce::String entries = R"(<VALUE name="guiscale" val="150"/>)";
    for (int i = 0; i < 100; ++i)
        entries << "<VALUE name=\"scheme" << i << "\" val=\"" << manyElements << "\"/>";
    ASSERT_TRUE (settings.replaceWithText (juce::String (kestra_test::xmlDeclaration) + "<PROPERTIES>" + entries + "</PROPERTIES>"));

    for (int start = 0; start < 2; ++start)
    {
        SCOPED_TRACE (start == 0 ? "the first start, which writes the file" : "the next start");
        HostedKestra kestra;
        ASSERT_TRUE (kestra.isLoaded());
    }

    EXPECT_FALSE (settings.getSiblingFile ("Kestra.settings.unreadable").exists()) << "nothing set aside";
    const juce::PropertiesFile written (settings, {});
    EXPECT_EQ (written.getDoubleValue ("guiscale"), 150.0);
    EXPECT_EQ (written.getValue ("scheme99"), "<a>" + juce::String::repeatedString ("<b/>", 40) + "</a>");
    EXPECT_TRUE (written.getValue ("initpresetcreated").getIntValue() == 1) << "the file was written";

    makerFolder().deleteRecursively();
}

TEST (HostHostileFiles, SettingsValuesThatJucesOneLineWriterCrashedOnAreReadAndWritten)
{
    // Each as an element of its entry, read at the load, and as text that
    // reads as XML, which a save writes on one line to see whether it can be
    // stored as an element: both crashed the host, the text at the first
    // save (of "initpresetcreated"). Both are saved as text.
    const auto settings = kestrasnapshot::pluginSettingsFile();
    const auto faults = kestra_test::oneLineWriterFaults();
    makerFolder().deleteRecursively();
    ASSERT_TRUE (settings.getParentDirectory().createDirectory());

    juce::String entries = R"(<VALUE name="guiscale" val="150"/>)";
    for (std::size_t i = 0; i < faults.size(); ++i)
    {
        const auto value = juce::String (faults[i].value).replace ("&", "&amp;").replace ("<", "&lt;").replace (">", "&gt;").replace ("\"", "&quot;");
        entries << "<VALUE name=\"element" << (int) i << "\">" << faults[i].element << "</VALUE>"
                << "<VALUE name=\"text" << (int) i << "\" val=\"" << value << "\"/>";
    }
    ASSERT_TRUE (settings.replaceWithText (juce::String (kestra_test::xmlDeclaration) + "<PROPERTIES>" + entries + "</PROPERTIES>"));

    for (int start = 0; start < 2; ++start)
    {
        SCOPED_TRACE (start == 0 ? "the first start, which writes the file" : "the next start");
        const kestra_test::ScopedHangWatch watch ("loading Kestra with settings values that JUCE's writer crashed on");
        HostedKestra kestra;
        ASSERT_TRUE (kestra.isLoaded());
        kestra.prepare (44100.0, 512);
        juce::AudioBuffer<float> block (2, 512);
        block.clear();
        kestra.processBlock (block);
    }

    EXPECT_FALSE (settings.getSiblingFile ("Kestra.settings.unreadable").exists()) << "nothing set aside";

    // Read as JUCE's properties file reads it, as earlier versions did: an
    // element through JUCE's one-line writer, which would crash this process
    // on any of them.
    const juce::PropertiesFile written (settings, {});
    EXPECT_EQ (written.getValue ("guiscale"), "150");
    EXPECT_TRUE (written.getValue ("initpresetcreated").getIntValue() == 1) << "the file was written";

    for (std::size_t i = 0; i < faults.size(); ++i)
    {
        SCOPED_TRACE (faults[i].what);
        EXPECT_EQ (written.getValue ("element" + juce::String ((int) i)), juce::String (faults[i].value));
        EXPECT_EQ (written.getValue ("text" + juce::String ((int) i)), juce::String (faults[i].value));
    }

    makerFolder().deleteRecursively();
}
} // namespace hosttest
