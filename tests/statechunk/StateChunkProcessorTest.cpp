// The state chunk through the processor: what a host saves and restores,
// what it is refused, and what a crafted chunk cannot reach.

#include "StateTestProcessor.h"

#include "framework/state/StateChunk.h"
#include "tests/common/HostileXml.h"
#include "tests/common/ReadsBack.h"
#include "tests/common/ReturnsInTime.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <limits>

using namespace statetest;
using zelk::StateIds::bypass;
using zelk::StateIds::progname;

namespace
{
/** The live state without what never travels in a state. */
juce::ValueTree savedPart (const StateTestProcessor& p)
{
    // createCopy gives a detached tree, so stripping the transient parts here leaves p.state as it
    // is; the tests compare this copy taken before a restore with one taken after it.
    auto copy = p.state.createCopy();
    zelk::removeTransientState (copy);
    return copy;
}

// Passes the processor and a factory for fresh StateTestProcessor instances to the shared
// read-back check. It is run after each refused or hostile input, so the state left behind must
// still be one that saves and loads.
void expectReadsBack (StateTestProcessor& p)
{
    kestra_test::expectStateReadsBack (p, []
        { return std::make_unique<StateTestProcessor>(); });
}
} // namespace

// The expected text fixes several things: the attribute order, the backslash kept literally, CRLF
// line ends, the empty line after the declaration and the wrap after a long line. Properties this
// test never sets (presetdesc, bypass, mix, toggle) appear with the values the instance starts
// with.
TEST_F (StateTest, XmlChunkHasTheExactShape)
{
    StateTestProcessor p;
    p.params.setProperty (gain, -6.5, &p.undoManager);
    p.params.setProperty (progname, "Vocals\\Soft", &p.undoManager);

    EXPECT_EQ (p.chunk().toString(),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "\r\n"
        "<plugindata magic=\"Kestra\" version=\"0.9.0\" pluginversion=\"1.1.3\">\r\n"
        "  <params presetdesc=\"\" progname=\"Vocals\\Soft\" bypass=\"0\" gain=\"-6.5\" mix=\"50.0\"\r\n"
        "          toggle=\"0\"/>\r\n"
        "</plugindata>\r\n");
}

TEST_F (StateTest, ChunkRoundTripRestoresEverySavedPropertyAndClearsUndo)
{
    // Each pass builds the processor to write either XML or binary, and the round trip must hold
    // for both.
    for (const bool asXml : { true, false })
    {
        SCOPED_TRACE (asXml ? "xml" : "binary");
        StateTestProcessor p { asXml };
        p.params.setProperty (gain, -12.0, &p.undoManager);
        p.params.setProperty (mix, 25.0, &p.undoManager);
        p.params.setProperty (progname, "007", &p.undoManager);
        const auto saved = p.chunk();
        const auto expected = savedPart (p);

        // The XML form is recognised by its declaration, and the binary form must not begin with
        // one.
        EXPECT_EQ (asXml, saved.toString().startsWith ("<?xml"));

        // These edits go through the undo manager, so that the test can check that the restore
        // clears the history and not only that the values come back.
        p.params.setProperty (gain, 3.0, &p.undoManager);
        p.params.setProperty (mix, 75.0, &p.undoManager);
        // Removing progname checks that the restore brings back a property that vanished, not only
        // ones that changed.
        p.params.removeProperty (progname, &p.undoManager);
        ASSERT_TRUE (p.undoManager.canUndo());

        // After this call every saved property must be back, the undo history empty and
        // presetundotimestamp zero. The vd child and the timestamp property, which the instance
        // keeps for itself, must remain.
        p.restore (saved);

        EXPECT_TRUE (savedPart (p).isEquivalentTo (expected)) << p.state.toXmlString();
        // A name of digits such as "007" would become a number if progname were read as numeric
        // text, so it must stay a string.
        EXPECT_TRUE (p.params[progname].isString()); // a name of digits stays a name
        EXPECT_EQ (p.getProgramName (0), "007");
        // The value behind slot (1) must follow the restored gain of -12 as well as the tree.
        EXPECT_FLOAT_EQ (p.slot (1).getPlainValue(), -12.0f);
        EXPECT_FALSE (p.undoManager.canUndo());
        EXPECT_EQ ((juce::int64) p.params[zelk::StateIds::presetundotimestamp], 0);
        // What the instance keeps for itself is untouched.
        EXPECT_TRUE (p.state.getChildWithName (zelk::StateIds::vd).isValid());
        EXPECT_TRUE (p.params.hasProperty (zelk::StateIds::timestamp));
    }
}

TEST_F (StateTest, BinaryChunkLoadsIntoAnXmlInstance)
{
    // The writer is built for binary and the reader for XML, so the format an instance accepts
    // cannot depend on the format it writes.
    StateTestProcessor writer { false };
    writer.params.setProperty (gain, -30.0, nullptr);
    writer.params.setProperty (toggle, true, nullptr);

    StateTestProcessor reader { true };
    reader.restore (writer.chunk());

    EXPECT_FLOAT_EQ ((float) reader.params[gain], -30.0f);
    EXPECT_TRUE ((bool) reader.params[toggle]);
    // The toggle stored as true reads back as the plain value 1 through slot (3).
    EXPECT_FLOAT_EQ (reader.slot (3).getPlainValue(), 1.0f);
}

TEST_F (StateTest, MissingOrNonFiniteValuesTakeTheBuiltInDefault)
{
    // An "Init" preset with other values: a state lacking a property must get
    // the construction value, not the Init value and not the current one.
    {
        StateTestProcessor first;
    }
    // This Init preset holds gain -3 and mix 10, values that differ from the built-in defaults, so
    // the test can tell the two apart.
    writePreset ("Init.ksrapreset", stateXml ("gain=\"-3\" mix=\"10\""));

    StateTestProcessor p;
    // The new instance loads Init while it is constructed, so gain starts at -3 and not at
    // defaultGain.
    ASSERT_FLOAT_EQ ((float) p.params[gain], -3.0f);
    p.params.setProperty (gain, -20.0, nullptr);
    p.params.setProperty (mix, 90.0, nullptr);

    // None of these gives a finite double: "inf" and "nan" by name, "1e999" and "-1e400" by
    // overflowing the double range.
    for (const juce::String bad : { "inf", "nan", "1e999", "-1e400" })
    {
        SCOPED_TRACE (bad);
        // The state carries only mix, so gain is missing and mix is not finite. Both must fall
        // back to the construction default, not to Init's -3 and not to the -20 and 90 set above.
        p.restore (bytesOf (stateXml ("mix=\"" + bad + "\"")));
        EXPECT_FLOAT_EQ ((float) p.params[gain], defaultGain);
        EXPECT_FLOAT_EQ ((float) p.params[mix], defaultMix);
        EXPECT_FLOAT_EQ (p.slot (2).getPlainValue(), defaultMix);
        // Puts mix back to 90, so the next pass again starts from a value other than the default.
        p.params.setProperty (mix, 90.0, nullptr);
    }
}

//==============================================================================
// Corrupt and refused chunks, as a host or a crafted project would hand them
// over: each must change nothing at all, not even the undo history.
struct RefusedChunk
{
    const char* what;
    juce::MemoryBlock bytes;
};

// Builds chunks that must each be refused whole. They cover noise, cut XML, a wrong, missing or
// newer header, another root name, and binary and XML whose counts or nesting go past what a
// reader should attempt.
std::vector<RefusedChunk> refusedChunks()
{
    std::vector<RefusedChunk> cases;
    const auto add = [&] (const char* what, juce::MemoryBlock bytes)
    { cases.push_back ({ what, std::move (bytes) }); };

    // The fixed seed gives the same noise on every run.
    juce::Random random (99);
    juce::MemoryBlock noise (4096);
    random.fillBitsRandomly (noise.getData(), noise.getSize());
    add ("random bytes", noise);
    add ("four bytes", juce::MemoryBlock ("\x01\x02\x03\x04", 4));

    const auto good = stateXml ("gain=\"-9\"");
    // Dropping the last 20 characters leaves a document that never closes.
    add ("truncated xml", bytesOf (good.substring (0, good.length() - 20)));
    add ("wrong magic", bytesOf (stateXml ("gain=\"-9\"", "magic=\"Other\" version=\"0.9.0\"")));
    add ("no magic", bytesOf (stateXml ("gain=\"-9\"", "version=\"0.9.0\"")));
    add ("newer version", bytesOf (stateXml ("gain=\"-9\"", "magic=\"Kestra\" version=\"1.1.4\"")));
    add ("wrong root", bytesOf (juce::String ("<?xml version=\"1.0\"?><other magic=\"Kestra\"><params gain=\"-9\"/></other>")));

    juce::MemoryOutputStream hugeCounts;
    // The root name is written with its terminating zero (11 bytes for "plugindata"), followed by
    // a property count of zero.
    hugeCounts.write ("plugindata", 11);
    hugeCounts.writeCompressedInt (0);
    // The chunk claims INT_MAX children and none follow, so the reader must refuse it rather than
    // set aside room for them.
    hugeCounts.writeCompressedInt (std::numeric_limits<int>::max()); // children
    add ("huge binary counts", hugeCounts.getMemoryBlock());

    juce::MemoryOutputStream deep;
    deep.write ("plugindata", 11);
    deep.writeCompressedInt (0);
    deep.writeCompressedInt (1);
    // 50000 params nodes, each claiming one child and none ever finished, so a reader that
    // recursed would go 50000 levels deep.
    for (int i = 0; i < 50000; ++i)
    {
        deep.write ("params", 7);
        deep.writeCompressedInt (0);
        deep.writeCompressedInt (1);
    }
    add ("deep binary nesting", deep.getMemoryBlock());

    juce::MemoryOutputStream deepXml;
    deepXml << "<?xml version=\"1.0\"?><plugindata magic=\"Kestra\">";
    for (int i = 0; i < 50000; ++i)
        deepXml << "<params>";
    add ("deep xml nesting", deepXml.getMemoryBlock());
    return cases;
}

TEST_F (StateTest, RefusedChunksChangeNothing)
{
    StateTestProcessor p;
    p.params.setProperty (gain, -1.0, &p.undoManager);
    const auto before = p.state.createCopy();
    ASSERT_TRUE (p.undoManager.canUndo());

    // The same instance takes every chunk in turn. After each one, the whole tree, the undo
    // history, the gain slot and the ability to read back must all be as they were before.
    for (const auto& c : refusedChunks())
    {
        SCOPED_TRACE (c.what);
        p.restore (c.bytes);
        EXPECT_TRUE (p.state.isEquivalentTo (before));
        // canUndo staying true shows that the refusal came before any step that clears the
        // history.
        EXPECT_TRUE (p.undoManager.canUndo());
        EXPECT_FLOAT_EQ (p.slot (1).getPlainValue(), -1.0f);
        expectReadsBack (p);
    }
}

TEST_F (StateTest, RefusedPresetFilesChangeNothingNotEvenTheName)
{
    StateTestProcessor p;
    p.params.setProperty (gain, -1.0, &p.undoManager);
    const auto before = p.state.createCopy();

    int n = 0;
    for (const auto& c : refusedChunks())
    {
        // Each case gets its own file (Bad0, Bad1, ...), so no earlier bytes are reused.
        const auto file = presetsFolder().getChildFile ("Bad" + juce::String (n++) + ".ksrapreset");
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));

        // The name must stay "Init", the preset loaded at construction, because a refused file may
        // not even set progname.
        p.sendGuiEvent (zelk::StateIds::loadprogram, file);

        EXPECT_TRUE (p.state.isEquivalentTo (before)) << c.what;
        EXPECT_EQ (p.params[progname].toString(), "Init") << c.what;
        EXPECT_TRUE (p.undoManager.canUndo()) << c.what;
    }

    // A path where no file exists is refused in the same way.
    p.sendGuiEvent (zelk::StateIds::loadprogram, presetsFolder().getChildFile ("Missing.ksrapreset"));
    EXPECT_TRUE (p.state.isEquivalentTo (before));
}

TEST_F (StateTest, PresetsThatAreNoFileOrOverTheBoundAreRefusedAtOnce)
{
    // One file that serves as the "Init" preset at start-up and as the preset
    // that the menu (or an import, or a step onto it) then loads.
    const auto preset = presetsFolder().getChildFile ("Init.ksrapreset");
    // Returns a set-up step that replaces the preset with a symbolic link to the given device; the
    // true argument lets the link overwrite an existing file.
    const auto linkTo = [&preset] (const char* device)
    { return [&preset, device]
      { ASSERT_TRUE (juce::File (device).createSymbolicLink (preset, true)); }; };

    struct Case
    {
        const char* what;
        std::function<void()> put;
        bool loads = false;
    };

    // Five inputs that must be refused and one good preset as a control, showing that the same
    // path loads when its content is fine.
    const Case cases[] = {
        { "a pipe", [&preset]
            { ASSERT_EQ (mkfifo (preset.getFullPathName().toRawUTF8(), 0600), 0); } },
        { "a link to /dev/zero", linkTo ("/dev/zero") },
        { "a link to /dev/urandom", linkTo ("/dev/urandom") },
        { "a link to a device that reads as empty", linkTo ("/dev/null") },
        { "a file one byte over the bound", [&preset]
            {
                ASSERT_TRUE (preset.replaceWithText (stateXml ("gain=\"-6\"")));
                // truncate extends the file with zero bytes to maxStateBytes + 1, one byte past
                // the bound.
                ASSERT_EQ (truncate (preset.getFullPathName().toRawUTF8(), (off_t) zelk::maxStateBytes + 1), 0);
            } },
        { "a good preset", [&preset]
            { ASSERT_TRUE (preset.replaceWithText (stateXml ("gain=\"-6\""))); },
            true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case starts from emptied user folders, so no file or link from an earlier case
        // remains.
        clearUserFolders();
        ASSERT_TRUE (presetsFolder().isDirectory());
        c.put();

        // The rest of the pass runs under a watch named for the case, since reading a pipe or an
        // endless device would block rather than fail.
        const kestra_test::ScopedHangWatch watch (std::string ("a preset that is ") + c.what);

        StateTestProcessor p;
        // At construction the file is tried as the Init preset. Only the good one may set gain to
        // -6; otherwise the default stays, but the name is "Init" either way.
        EXPECT_FLOAT_EQ ((float) p.params[gain], c.loads ? -6.0f : defaultGain) << "as the \"Init\" preset";
        EXPECT_EQ (p.params[progname].toString(), "Init");

        // Setting gain to -1 makes a load that was wrongly accepted show up against the snapshot
        // below.
        p.params.setProperty (gain, -1.0, &p.undoManager);
        const auto before = p.state.createCopy();
        p.sendGuiEvent (zelk::StateIds::loadprogram, preset);

        if (c.loads)
            EXPECT_FLOAT_EQ ((float) p.params[gain], -6.0f) << "loaded";
        else
            EXPECT_TRUE (p.state.isEquivalentTo (before)) << "loaded";

        // A refused file is neither deleted nor replaced.
        EXPECT_TRUE (preset.exists()) << "left where it lies";
    }
}

TEST_F (StateTest, HostileXmlChangesNothingAsAChunkOrAPresetFile)
{
    // Written to the home folder so that the hostile cases which refer to another file by path
    // find one there; nothing from it may reach the state.
    const auto other = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("state.dtd");
    ASSERT_TRUE (other.replaceWithText (kestra_test::otherFileText ("7")));

    StateTestProcessor p;
    p.params.setProperty (gain, -1.0, &p.undoManager);
    const auto before = p.state.createCopy();
    const auto preset = presetsFolder().getChildFile ("Hostile.ksrapreset");

    // Each with the magic of a state, so that only what it holds refuses it.
    for (const auto& c : kestra_test::hostileXmlFiles ("plugindata", R"(<params gain="&x;"/>)", other.getFullPathName().toStdString(), zelk::maxStateBytes, R"(magic="Kestra" version="0.9.0")"))
    {
        SCOPED_TRACE (c.what);
        // The host entry point, taking raw bytes.
        p.setStateInformation (c.bytes.data(), (int) c.bytes.size());
        EXPECT_TRUE (p.state.isEquivalentTo (before)) << "as a host's chunk";

        // The same bytes are then offered as a preset file, which must be refused as well.
        ASSERT_TRUE (preset.replaceWithData (c.bytes.data(), c.bytes.size()));
        p.sendGuiEvent (zelk::StateIds::loadprogram, preset);
        EXPECT_TRUE (p.state.isEquivalentTo (before)) << "as a preset file";
        EXPECT_TRUE (p.undoManager.canUndo());
        expectReadsBack (p);
    }

    other.deleteFile();
}

TEST_F (StateTest, LoadedStatesReachNoEventsGlobalSettingsOrVisualData)
{
    const auto target = juce::File::createTempFile ("ksrapreset");
    const auto targetPath = target.getFullPathName();
    // Events that would export to target and load from it if they were acted on.
    const auto events = "<guievents><exportprogram filepath=\"" + targetPath + "\"/><loadprogram filepath=\"" + targetPath + "\"/></guievents>";
    // Places those events, global settings and visual data at the root, inside params and inside
    // an unknown child. It also puts a vd attribute on the root and a presetundotimestamp in
    // params.
    const auto crafted = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<plugindata magic=\"Kestra\" version=\"0.9.0\" vd=\"x\">"
                         "<params gain=\"-9\" presetundotimestamp=\"77\">"
                         + events + "<globalparams guiscale=\"300\"/><vd meter=\"9\"/></params>"
                         + events + "<globalparams guiscale=\"300\" guicolorscheme=\"evil\"/><vd meter=\"9\"/>"
                                    "<extra note=\"kept\">"
                         + events + "</extra></plugindata>";

    for (const bool asPreset : { false, true })
    {
        SCOPED_TRACE (asPreset ? "preset file" : "host chunk");
        StateTestProcessor p;
        const auto globalsBefore = p.globalParams.createCopy();

        if (asPreset)
            p.sendGuiEvent (zelk::StateIds::loadprogram, writePreset ("Crafted.ksrapreset", crafted));
        else
            p.restore (bytesOf (crafted));

        EXPECT_FLOAT_EQ ((float) p.params[gain], -9.0f); // the state itself loads
        // createTempFile only names a file, so target existing would mean an export ran.
        EXPECT_FALSE (target.exists()); // but no export was written
        EXPECT_TRUE (p.globalParams.isEquivalentTo (globalsBefore));
        EXPECT_EQ (p.guiEvents.getNumChildren(), 0);
        EXPECT_FALSE (p.state.hasProperty (zelk::StateIds::vd));
        // The vd child stays the instance's own, with meter at 0.5 rather than the crafted 9.
        EXPECT_FLOAT_EQ ((float) p.state.getChildWithName (zelk::StateIds::vd)[meter], 0.5f);
        // Everything params held besides its attributes was transient, so none of it is left.
        EXPECT_EQ (p.params.getNumChildren(), 0);

        // An extra child of its own travels on, without anything transient inside.
        const auto extra = p.state.getChildWithName ("extra");
        ASSERT_TRUE (extra.isValid());
        EXPECT_EQ (extra["note"].toString(), "kept");
        EXPECT_EQ (extra.getNumChildren(), 0);
        EXPECT_TRUE (p.chunk().toString().contains ("<extra note=\"kept\"/>"));
        expectReadsBack (p);
    }

    target.deleteFile();
}
