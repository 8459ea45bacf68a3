/*
 * Tests the colour scheme: the framework's 53 default colours, look-ups with a fallback id, the
 * Okhsl and accent setters, and loading user scheme files by name from a scheme folder. The file
 * tests run in a fixture that gives each test a fresh parent folder with ColorSchemes inside, so
 * files can also sit beside or outside the scheme folder. A failed load must leave the colours as
 * they were. The cases cover malformed, hostile and endless inputs, names that leave the folder,
 * and a bounded, ordered search for a name in another case.
 */
#include "framework/gui/ColourIds.h"
#include "framework/gui/ColourScheme.h"
#include "tests/common/FileBytes.h"
#include "tests/common/HostileXml.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>
#include <vector>

namespace
{
using zelk::ColourScheme;
namespace ids = zelk::ColourIds;

// One expected colour: the id to look up and its value as 0xAARRGGBB.
struct ExpectedColour
{
    juce::Identifier id;
    juce::uint32 argb;
};

// The framework's defaults, as a user without a scheme file sees them.
const std::vector<ExpectedColour> frameworkDefaults = {
    { ids::backgroundbottommost, 0xFF808080 },
    { ids::backgroundbottom, 0xFF9E9E9E },
    { ids::backgroundmiddle, 0xFFBEBEBE },
    { ids::backgroundtop, 0xFFDCDCDC },
    { ids::backgroundtopmost, 0xFFFFFFFF },
    { ids::textmain, 0xFF141414 },
    { ids::texttitle, 0xFF202020 },
    { ids::buttoncontent, 0xFF141414 },
    { ids::dispbackground, 0xFFFFFFFF },
    { ids::dispruler, 0xAA000000 },
    { ids::dispsignal, 0xFFFF0000 },
    { ids::disphinttext, 0xFFFFA500 },
    { ids::invaliddata, 0xFFDC2828 },
    { ids::handle, 0xFF000000 },
    { ids::bandwidthfill, 0x1A008000 },
    { ids::bandwithfilldisabled, 0x0D000000 },
    { ids::scrollbarrail, 0xFFC8C8C8 },
    { ids::scrollbarhandle, 0xFF404040 },
    { ids::scrollbarhandleselected, 0xFFC86400 },
    { ids::scrollbarinternal, 0x40000000 },
    { ids::mouseguidebackground, 0xBFFFFFFF },
    { ids::mouseguideforeground, 0xFFC8281E },
    { ids::dispzebrastripe, 0x0D808080 },
    { ids::selectionmain, 0xFFFFA52A },
    { ids::selectionglow, 0x59FFA52A },
    { ids::selectiondisabled, 0xFF808080 },
    { ids::selectionlist, 0xFF7FBF7F },
    { ids::calloutoutline, 0x40000000 },
    { ids::sliderhandlearea, 0x33000000 },
    { ids::displaydragrect, 0x66FFFFFF },
    { ids::displaydragrectframe, 0x66000000 },
    { ids::popupbackground, 0xFFFFFFFF },
    { ids::popuptext, 0xFF000000 },
    { ids::presettext, 0xFF000000 },
    { ids::presetbackground, 0xFFFFFFFF },
    { ids::tooltiptext, 0xFF000000 },
    { ids::tooltipbackground, 0xFFFFE8BE },
    { ids::thresholdflag, 0xFF000000 },
    { ids::thresholdtext, 0xFFFFFFFF },
    { ids::xfadearea, 0x1A808080 },
    { ids::dynamiclevellines, 0xFF555555 },
    { ids::outsidethresholdarea, 0xAF8C8C8C },
    { ids::hysteresisarea, 0x80808080 },
    { ids::hysteresistext, 0x66000000 },
    { ids::triggerfill, 0x1AFF0000 },
    { ids::waveformfill, 0x99FF0000 },
    { ids::waveformfillinactive, 0xFF969696 },
    { ids::waveformbackgroundinactive, 0xAF8C8C8C },
    { ids::waveformfadefill, 0x33008000 },
    { ids::fftpre, 0xFF0000FF },
    { ids::fftpost, 0xFFFF0000 },
    { ids::triggersignal, 0xFFFF0000 },
    { ids::filtersum, 0xFF008000 },
};

// With the default empty fallback only the id's own colour counts, and an id without one reads as
// 0.
juce::uint32 argbOf (const ColourScheme& scheme, const juce::Identifier& id, const juce::Identifier& fallback = {})
{
    return scheme.getColour (id, fallback).getARGB();
}

// A scheme folder of its own for each test, inside a parent folder that
// files "outside the scheme folder" can be put into.
class ColourSchemeFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // getNonexistentChildFile picks an unused name, so each test gets its own parent folder
        // and TearDown can delete it whole.
        parent = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("kestra-schemes", "");
        ASSERT_TRUE (parent.createDirectory());
        // The scheme folder's name matters to the empty-name case, which puts ColorSchemes.xml
        // beside it.
        folder = parent.getChildFile ("ColorSchemes");
        ASSERT_TRUE (folder.createDirectory());
    }

    // Removing the whole parent also takes away the pipe, the link and any files written outside
    // the scheme folder.
    void TearDown() override { parent.deleteRecursively(); }

    // Writes a file below the parent folder (paths relative to it).
    void write (const juce::String& relativePath, const juce::String& text) const
    {
        // Paths are relative to the parent, not the scheme folder, so outside.xml lands outside
        // it; missing folders on the way are created.
        const auto file = parent.getChildFile (relativePath);
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithText (text));
    }

    juce::File parent, folder;
};
} // namespace

TEST (ColourScheme, StartsWithTheFrameworkDefaults)
{
    const ColourScheme scheme { juce::File() };

    // Pins the table at 53 rows, so a row dropped from it cannot silently shrink the check below.
    EXPECT_EQ (frameworkDefaults.size(), 53u);

    for (const auto& expected : frameworkDefaults)
        EXPECT_EQ (argbOf (scheme, expected.id), expected.argb) << expected.id.toString();

    // Without a default until a scheme file or the product sets them.
    for (const auto& id : { ids::widgetrail, ids::highlight, ids::signal_s, ids::srange_max_line, ids::ok_h })
        EXPECT_EQ (argbOf (scheme, id), 0u) << id.toString();
}

TEST (ColourScheme, LooksUpTheFallbackOnlyWhenTheIdHasNoColour)
{
    ColourScheme scheme { juce::File() };

    // The fallback is used only when the id has no colour: textmain keeps its own, widgetrail
    // takes handle's 0xFF000000, and a fallback that has no colour itself, or is empty, still
    // gives 0.
    EXPECT_EQ (argbOf (scheme, ids::textmain, ids::handle), 0xFF141414u);
    EXPECT_EQ (argbOf (scheme, ids::widgetrail, ids::handle), 0xFF000000u);
    EXPECT_EQ (argbOf (scheme, ids::widgetrail, {}), 0u);
    EXPECT_EQ (argbOf (scheme, ids::widgetrail, ids::highlight), 0u);
    EXPECT_EQ (argbOf (scheme, {}, {}), 0u);

    // clear removes the defaults too, so each id and its fallback textmain now read 0.
    scheme.clear();
    for (const auto& expected : frameworkDefaults)
        EXPECT_EQ (argbOf (scheme, expected.id, ids::textmain), 0u) << expected.id.toString();
}

TEST (ColourScheme, OkhslColoursNeverReplaceButTheAccentAlwaysDoes)
{
    ColourScheme scheme { juce::File() };

    // An Okhsl colour does not replace one the id already has, default or earlier Okhsl: textmain
    // keeps its default, and highlight keeps the first Okhsl value through the second call.
    scheme.setColourOkhsl (ids::textmain, 146, 0, 80);
    EXPECT_EQ (argbOf (scheme, ids::textmain), 0xFF141414u);

    scheme.setColourOkhsl (ids::highlight, 146, 0, 80);
    EXPECT_EQ (argbOf (scheme, ids::highlight), 0xFFC7C7C7u);
    scheme.setColourOkhsl (ids::highlight, 50, 90, 70);
    EXPECT_EQ (argbOf (scheme, ids::highlight), 0xFFC7C7C7u);

    // The accent setter replaces whatever is set and takes the alpha as given: 89 is 0x59, so the
    // result starts 0x59; setColour replaces as well.
    scheme.setAccentColour (ids::highlight, 89);
    EXPECT_EQ (argbOf (scheme, ids::highlight), 0x59FFA52Au);
    scheme.setAccentColour (ids::highlight, 255);
    EXPECT_EQ (argbOf (scheme, ids::highlight), 0xFFFFA52Au);

    scheme.setColour (ids::highlight, juce::Colour (0x12345678));
    EXPECT_EQ (argbOf (scheme, ids::highlight), 0x12345678u);
}

TEST_F (ColourSchemeFile, LoadsSchemeFilesAsUsersWriteThem)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<juce::String, juce::String>> files; // below the parent of ColorSchemes
        juce::String name;
        bool loaded;
        std::vector<ExpectedColour> colours;
    };

    // Wraps entry lines in an XML declaration and a colorscheme root, as a user's file would have
    // them.
    const auto entries = [] (const juce::String& body) { return "<?xml version=\"1.0\"?>\n<colorscheme>\n" + body + "\n</colorscheme>\n"; };
    // What a refused file must leave: textmain at its framework default.
    const ExpectedColour defaultText { ids::textmain, 0xFF141414 };

    // Worked channels: r 300 keeps its low byte, 300 - 256 = 44 = 0x2C, g -1 gives 0xFF and b 256
    // gives 0x00, so with a 300 = 0x2C the colour is 0x2C2CFF00. Huge values saturate first, so r
    // 4294967340 becomes 0xFF, not the 44 that plain wrapping would give, and the huge negative g
    // becomes 0x00. 12px reads 12 = 0x0C, while 0x20 and #FF read 0.
    const std::vector<Case> cases = {
        { "an RGB entry", { { "ColorSchemes/dark.xml", entries (R"(<color id="textmain" r="1" g="2" b="3" a="255"/>)") } }, "dark", true, { { ids::textmain, 0xFF010203 }, { ids::handle, 0xFF000000 } } },
        { "the name with its extension", { { "ColorSchemes/dark.xml", entries (R"(<color id="textmain" r="1" g="2" b="3" a="255"/>)") } }, "dark.xml", true, { { ids::textmain, 0xFF010203 } } },
        { "no \"a\": invisible", { { "ColorSchemes/dark.xml", entries (R"(<color id="textmain" r="10" g="20" b="30"/>)") } }, "dark", true, { { ids::textmain, 0x000A141E } } },
        { "out-of-range channels wrap to their low 8 bits", { { "ColorSchemes/dark.xml", entries (R"(<color id="textmain" r="300" g="-1" b="256" a="300"/>)") } }, "dark", true, { { ids::textmain, 0x2C2CFF00 } } },
        { "huge channels saturate at 32 bits first", { { "ColorSchemes/dark.xml", entries (R"(<color id="textmain" r="4294967340" g="-99999999999999999999999" b="99999999999999999999999" a="255"/>)") } }, "dark", true, { { ids::textmain, 0xFFFF00FF } } },
        { "non-numeric channels read as their leading integer", { { "ColorSchemes/dark.xml", entries (R"(<color id="textmain" r="12px" g="0x20" b="#FF" a="  +255"/>)") } }, "dark", true, { { ids::textmain, 0xFF0C0000 } } },
        { "an Okhsl entry", { { "ColorSchemes/dark.xml", entries (R"(<color id="highlight" ok_h="68" ok_s="100" ok_l="76" a="255"/>)") } }, "dark", true, { { ids::highlight, 0xFFFFA52A } } },
        { "\"ok_h\" wins over r, g, b; Okhsl alpha clamps", { { "ColorSchemes/dark.xml", entries (R"(<color id="highlight" ok_h="146" ok_s="0" ok_l="80" r="1" g="2" b="3" a="300"/>)") } }, "dark", true, { { ids::highlight, 0xFFC7C7C7 } } },
        { "Okhsl lightness 100 is white, 0 or missing black", { { "ColorSchemes/dark.xml", entries (R"(<color id="highlight" ok_h="20" ok_s="80" ok_l="100" a="255"/><color id="handle" ok_h="20" ok_s="80" ok_l="0" a="255"/><color id="textmain" ok_h="200" a="128"/>)") } }, "dark", true, { { ids::highlight, 0xFFFFFFFF }, { ids::handle, 0xFF000000 }, { ids::textmain, 0x80000000 } } },
        { "a later entry wins", { { "ColorSchemes/dark.xml", entries (R"(<color id="textmain" r="1" g="1" b="1" a="255"/><color id="textmain" r="2" g="2" b="2" a="255"/>)") } }, "dark", true, { { ids::textmain, 0xFF020202 } } },
        { "entries without id are skipped, element names play no part, deeper ones are ignored", { { "ColorSchemes/dark.xml", entries (R"(<color r="9" g="9" b="9" a="255"/><color id="" r="9" g="9" b="9" a="255"/><swatch id="handle" r="5" g="6" b="7" a="255"/><color id="texttitle" r="1" g="1" b="1" a="255"><color id="textmain" r="9" g="9" b="9" a="255"/></color>)") } }, "dark", true, { defaultText, { ids::handle, 0xFF050607 }, { ids::texttitle, 0xFF010101 } } },
        { "words that are no colour id are kept", { { "ColorSchemes/dark.xml", entries (R"(<color id="my own colour" r="1" g="2" b="3" a="4"/>)") } }, "dark", true, { { juce::Identifier ("my own colour"), 0x04010203 } } },
        { "a dotted name reads the file before the dot", { { "ColorSchemes/night.xml", entries (R"(<color id="textmain" r="7" g="7" b="7" a="255"/>)") } }, "night.blue", true, { { ids::textmain, 0xFF070707 } } },
        { "a name in another case", { { "ColorSchemes/dark.xml", entries (R"(<color id="textmain" r="3" g="3" b="3" a="255"/>)") } }, "DARK", true, { { ids::textmain, 0xFF030303 } } },
        { "the exact name before another case", { { "ColorSchemes/dark.xml", entries (R"(<color id="textmain" r="3" g="3" b="3" a="255"/>)") }, { "ColorSchemes/Dark.xml", entries (R"(<color id="textmain" r="4" g="4" b="4" a="255"/>)") } }, "Dark", true, { { ids::textmain, 0xFF040404 } } },
        { "a subfolder of the scheme folder", { { "ColorSchemes/studio/dark.xml", entries (R"(<color id="textmain" r="5" g="5" b="5" a="255"/>)") } }, "studio/dark", true, { { ids::textmain, 0xFF050505 } } },
        { "a missing file", {}, "dark", false, { defaultText } },
        { "a folder named like the file", { { "ColorSchemes/dark.xml/readme.txt", "not a scheme" } }, "dark", false, { defaultText } },
        { "a root without children", { { "ColorSchemes/dark.xml", "<colorscheme/>" } }, "dark", false, { defaultText } },
        { "a root holding only text", { { "ColorSchemes/dark.xml", "<colorscheme>textmain</colorscheme>" } }, "dark", false, { defaultText } },
        { "malformed XML", { { "ColorSchemes/dark.xml", R"(<colorscheme><color id="textmain" r="1" g="2" b="3" a="255")" } }, "dark", false, { defaultText } },
        { "an empty file", { { "ColorSchemes/dark.xml", "" } }, "dark", false, { defaultText } },
        { "a name escaping the folder", { { "outside.xml", entries (R"(<color id="textmain" r="6" g="6" b="6" a="255"/>)") } }, "../outside", false, { defaultText } },
        { "a name escaping through a subfolder", { { "outside.xml", entries (R"(<color id="textmain" r="6" g="6" b="6" a="255"/>)") }, { "ColorSchemes/studio/x.txt", "" } }, "studio/../../outside", false, { defaultText } },
        { "an empty name (the folder's own name with .xml beside it)", { { "ColorSchemes.xml", entries (R"(<color id="textmain" r="6" g="6" b="6" a="255"/>)") } }, "", false, { defaultText } },
    };

    // Before each case the scheme folder and the two files beside it are removed and the folder
    // recreated, so no case sees another's files.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        folder.deleteRecursively();
        parent.getChildFile ("outside.xml").deleteFile();
        parent.getChildFile ("ColorSchemes.xml").deleteFile();
        ASSERT_TRUE (folder.createDirectory());

        for (const auto& [path, text] : c.files)
            write (path, text);

        // A fresh scheme per case starts from the defaults, so a refused file shows as textmain
        // still at 0xFF141414.
        ColourScheme scheme { folder };
        // loadScheme returns whether the file was taken; the entries checked next show what it
        // set.
        EXPECT_EQ (scheme.loadScheme (c.name), c.loaded);

        for (const auto& expected : c.colours)
            EXPECT_EQ (argbOf (scheme, expected.id), expected.argb) << expected.id.toString() << " is " << scheme.getColour (expected.id).toString();
    }
}

TEST_F (ColourSchemeFile, ByteOrderMarksReadAsBefore)
{
    const juce::String scheme = R"(<?xml version="1.0"?><colorscheme><color id="textmain" r="1" g="2" b="3" a="255"/></colorscheme>)";
    // The same path is rewritten for each encoding, and a new scheme reads it each time.
    const auto file = folder.getChildFile ("dark.xml");

    for (const bool utf16 : { false, true })
    {
        // UTF-8 with a leading U+FEFF, then UTF-16 with header bytes written by replaceWithText;
        // both must load as the plain file would.
        ASSERT_TRUE (utf16 ? file.replaceWithText (scheme, true, true) : file.replaceWithText (juce::String::charToString (0xfeff) + scheme));

        ColourScheme colours { folder };
        EXPECT_TRUE (colours.loadScheme ("dark")) << (utf16 ? "UTF-16" : "UTF-8");
        EXPECT_EQ (argbOf (colours, ids::textmain), 0xFF010203u) << (utf16 ? "UTF-16" : "UTF-8");
    }
}

TEST_F (ColourSchemeFile, HostileSchemesReadAsMissingAndStayAsTheyLie)
{
    // A file outside the scheme folder, whose path is passed to the hostile cases; none of it may
    // reach the colours.
    const auto other = parent.getChildFile ("colours.dtd");
    ASSERT_TRUE (other.replaceWithText (kestra_test::otherFileText ("77")));

    const auto file = folder.getChildFile ("dark.xml");
    const auto expectRefused = [&] (const char* what)
    {
        ColourScheme scheme { folder };
        EXPECT_FALSE (scheme.loadScheme ("dark")) << what;
        EXPECT_EQ (argbOf (scheme, ids::textmain), 0xFF141414u) << what << ": nothing of the file reached the colours";
    };

    // 256 KiB, 256u << 10 = 262144 bytes, handed to hostileXmlFiles with the root name, the entry
    // and the other file's path.
    constexpr std::size_t schemeBytes = 256u << 10;
    for (const auto& c : kestra_test::hostileXmlFiles ("colorscheme", R"(<color id="textmain" r="&x;" g="0" b="0" a="255"/>)", other.getFullPathName().toStdString(), schemeBytes))
    {
        ASSERT_TRUE (file.replaceWithData (c.bytes.data(), c.bytes.size()));
        expectRefused (c.what);

        // Loading only reads: the file's bytes afterwards match those written.
        EXPECT_TRUE (kestra_test::bytesOf (file) == c.bytes) << c.what;
    }

    // A device that never ends and a pipe that no one writes to: neither is read.
    ASSERT_TRUE (file.deleteFile());
    // The link is made at the scheme's own path, so the name dark resolves to the device.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (file, true));
    expectRefused ("a link to /dev/zero");

    ASSERT_TRUE (file.deleteFile());
    // Opening a FIFO for reading blocks until a writer appears, so this test returning at all
    // shows that loadScheme never waited on it.
    ASSERT_EQ (mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
    expectRefused ("a pipe");
}

TEST_F (ColourSchemeFile, RefusesAbsoluteNamesAndWorksWithoutAFolder)
{
    write ("outside.xml", R"(<colorscheme><color id="textmain" r="6" g="6" b="6" a="255"/></colorscheme>)");

    ColourScheme scheme { folder };
    // An absolute path is refused even though outside.xml exists there.
    EXPECT_FALSE (scheme.loadScheme (parent.getChildFile ("outside").getFullPathName()));
    EXPECT_EQ (argbOf (scheme, ids::textmain), 0xFF141414u);

    ColourScheme withoutFolder { juce::File() };
    // Without a folder no name loads, not even one built as an absolute path with a leading slash.
    EXPECT_FALSE (withoutFolder.loadScheme ("outside"));
    EXPECT_FALSE (withoutFolder.loadScheme ("/" + parent.getChildFile ("outside").getFullPathName()));
    EXPECT_EQ (argbOf (withoutFolder, ids::textmain), 0xFF141414u);

    // A folder that does not exist loads nothing, whether by a plain name or an escaping one.
    ColourScheme missingFolder { parent.getChildFile ("nowhere") };
    EXPECT_FALSE (missingFolder.loadScheme ("../outside"));
    EXPECT_FALSE (missingFolder.loadScheme ("dark"));
}

TEST_F (ColourSchemeFile, FileColoursOutliveTheProductsOkhslColours)
{
    write ("ColorSchemes/dark.xml", R"(<colorscheme><color id="highlight" r="1" g="2" b="3" a="255"/></colorscheme>)");

    // The product editor's order: defaults, file, clear, product colours, file again.
    ColourScheme scheme { folder };
    ASSERT_TRUE (scheme.loadScheme ("dark"));
    // clear empties everything, so the Okhsl calls below set highlight and signal_s afresh, and
    // textmain stays unset.
    scheme.clear();
    scheme.setColourOkhsl (ids::highlight, 50, 90, 70);
    scheme.setColourOkhsl (ids::signal_s, 50, 90, 70);
    EXPECT_EQ (argbOf (scheme, ids::highlight), 0xFFF78B48u);
    ASSERT_TRUE (scheme.loadScheme ("dark"));

    // Reloading replaces highlight with the file's 1, 2, 3, while signal_s keeps its Okhsl colour,
    // and textmain, which the file does not name, stays 0.
    EXPECT_EQ (argbOf (scheme, ids::highlight), 0xFF010203u);
    EXPECT_EQ (argbOf (scheme, ids::signal_s), 0xFFF78B48u);
    EXPECT_EQ (argbOf (scheme, ids::textmain), 0u);
}

TEST_F (ColourSchemeFile, ALookUpInAnotherCaseReadsNoMoreThanItsBound)
{
    // A folder of 100,000 files, none of the scheme's exact name: a look-up
    // in another case reads a bounded part of it, at every editor opening.
    for (int i = 0; i < 100000; ++i)
    {
        // Each file is created empty with mode 0600 and closed at once.
        const auto fd = ::open (folder.getChildFile ("scheme" + juce::String (i) + ".xml").getFullPathName().toRawUTF8(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE (fd, 0);
        ::close (fd);
    }

    // The search stops after maxVisitedSchemeEntries entries without a match and returns an empty
    // File.
    const auto crowded = zelk::findSchemeFile (folder, "Dark");
    EXPECT_EQ (crowded.file, juce::File());
    EXPECT_EQ (crowded.entriesVisited, zelk::maxVisitedSchemeEntries) << "the folder holds far more";

    ColourScheme scheme { folder };
    // loadScheme goes through the same bounded search and refuses, leaving textmain at its
    // default.
    EXPECT_FALSE (scheme.loadScheme ("Dark"));
    EXPECT_EQ (argbOf (scheme, ids::textmain), 0xFF141414u);

    // The exact name is found without reading the folder at all; in a
    // folder of a few files, another case is found among them, and of
    // several the same one every time.
    write ("ColorSchemes/dark.xml", R"(<colorscheme><color id="textmain" r="1" g="2" b="3" a="255"/></colorscheme>)");
    EXPECT_EQ (zelk::findSchemeFile (folder, "dark").entriesVisited, 0);

    const auto few = parent.getChildFile ("Few");
    ASSERT_TRUE (few.createDirectory());
    for (const auto* name : { "other.xml", "DARK.xml", "Dark.xml", "dArk.xml" })
        ASSERT_TRUE (few.getChildFile (name).replaceWithText (R"(<colorscheme><color id="textmain" r="4" g="5" b="6" a="255"/></colorscheme>)"));
    // A directory whose name matches but which is no file, so the search must pass over it.
    ASSERT_TRUE (few.getChildFile ("dark.XML").createDirectory()); // no file

    const auto found = zelk::findSchemeFile (few, "dark");
    // Code-point order puts DARK.xml first: D (0x44) sorts before d (0x64), and DARK beats Dark at
    // the second letter, A (0x41) before a (0x61); all five entries of the folder are visited.
    EXPECT_EQ (found.file, few.getChildFile ("DARK.xml")) << "the first in code-point order";
    EXPECT_EQ (found.entriesVisited, 5);
}
