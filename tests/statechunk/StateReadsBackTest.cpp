// What the instance saves, it reads back: a binary value that does not hold
// the size it states, a state whose extras would pile up over several loads,
// a state that would be written past the reader's bounds, and elements that
// JUCE's one-line writer crashes on, each as a host's chunk, a preset file
// and the "Init" preset.

#include "StateTestProcessor.h"

#include "framework/state/StateChunk.h"
#include "tests/common/HostileXml.h"
#include "tests/common/ReadsBack.h"

#include <gtest/gtest.h>

#include <string>

using namespace statetest;
using zelk::StateIds::progname;

namespace
{
void expectReadsBack (StateTestProcessor& p, bool asXml = true)
{
    kestra_test::expectStateReadsBack (p, [asXml]
        { return std::make_unique<StateTestProcessor> (asXml); });
}

/** A state holding `count` children of a type of its own. */
juce::String stateWithExtras (const juce::String& type, int count, const juce::String& params = "gain=\"-9\"")
{
    return stateXml (params, "magic=\"Kestra\" version=\"0.9.0\"", juce::String::repeatedString ("<" + type + "/>", count));
}

int childrenOfType (const juce::ValueTree& tree, const juce::Identifier& type)
{
    int count = 0;
    for (const auto& child : tree)
        count += child.hasType (type) ? 1 : 0;
    return count;
}
} // namespace

TEST_F (StateTest, ABinaryValueThatDoesNotHoldItsSizeIsRefusedAsStatePresetAndInit)
{
    const char* const values[] = { "500000000.", "200000000.A", "16777217.A", "-5.AAAA" };

    for (const auto* value : values)
    {
        SCOPED_TRACE (value);
        clearUserFolders();

        // The "Init" preset of a user's folder, 92 bytes for the first.
        const auto chunk = "<?xml version=\"1.0\"?><plugindata magic=\"Kestra\"><params base64:b=\"" + juce::String (value) + "\"/></plugindata>";
        {
            StateTestProcessor first; // writes the "Init" preset once
        }
        writePreset ("Init.ksrapreset", chunk);

        StateTestProcessor p;
        EXPECT_FLOAT_EQ ((float) p.params[gain], defaultGain) << "the built-in default state";
        EXPECT_FALSE (p.params.hasProperty ("b"));

        p.params.setProperty (gain, -1.0, &p.undoManager);
        const auto before = p.state.createCopy();

        p.restore (bytesOf (chunk));
        EXPECT_TRUE (p.state.isEquivalentTo (before)) << "as a host's chunk";

        p.sendGuiEvent (zelk::StateIds::loadprogram, writePreset ("Claims.ksrapreset", chunk));
        EXPECT_TRUE (p.state.isEquivalentTo (before)) << "as a preset file";
        EXPECT_TRUE (p.undoManager.canUndo());

        expectReadsBack (p);
    }
}

TEST_F (StateTest, ExtrasComeFromTheLatestLoadOnly)
{
    // Two states from elsewhere (a newer version, a hand edit), each within
    // the bounds alone; together they would be saved past the item bound.
    const auto first = bytesOf (stateWithExtras ("fromfirst", 2100));
    const auto second = bytesOf (stateWithExtras ("fromsecond", 2100, "gain=\"-12\""));
    ASSERT_TRUE (zelk::readStateChunk (second.getData(), second.getSize()).isValid());

    StateTestProcessor p;
    // What the instance keeps for itself, which no load brings.
    p.params.setProperty (zelk::StateIds::editorsopen, 1, nullptr);
    p.params.setProperty (zelk::StateIds::samplerate, 48000.0, nullptr);

    p.restore (first);
    p.restore (second);

    EXPECT_EQ (childrenOfType (p.state, "fromfirst"), 0);
    EXPECT_EQ (childrenOfType (p.state, "fromsecond"), 2100) << "the latest load's extras are kept, and saved";
    EXPECT_FLOAT_EQ ((float) p.params[gain], -12.0f);
    EXPECT_EQ ((int) p.params[zelk::StateIds::editorsopen], 1);
    EXPECT_EQ ((double) p.params[zelk::StateIds::samplerate], 48000.0);
    EXPECT_FLOAT_EQ ((float) p.state.getChildWithName (zelk::StateIds::vd)[meter], 0.5f);
    expectReadsBack (p);

    // An ordinary state clears them; an extra property goes the same way.
    p.restore (bytesOf (stateXml ("gain=\"-3\" fromelsewhere=\"1\"")));
    EXPECT_EQ (childrenOfType (p.state, "fromsecond"), 0);
    EXPECT_TRUE (p.params.hasProperty ("fromelsewhere"));
    p.restore (bytesOf (stateXml ("gain=\"-4\"")));
    EXPECT_FALSE (p.params.hasProperty ("fromelsewhere"));
    EXPECT_EQ (p.state.getNumChildren(), 4) << "guievents, params, globalparams, vd";
    expectReadsBack (p);

    // A preset load removes them in its own undo step: undone, they are back.
    p.restore (second);
    p.sendGuiEvent (zelk::StateIds::loadprogram, writePreset ("Plain.ksrapreset", stateXml ("gain=\"-5\"")));
    EXPECT_EQ (childrenOfType (p.state, "fromsecond"), 0);
    EXPECT_EQ (p.params[progname].toString(), "Plain");
    ASSERT_TRUE (p.undoManager.undo());
    EXPECT_EQ (childrenOfType (p.state, "fromsecond"), 2100);
    EXPECT_FLOAT_EQ ((float) p.params[gain], -12.0f);
    ASSERT_TRUE (p.undoManager.redo());
    EXPECT_EQ (childrenOfType (p.state, "fromsecond"), 0);
}

TEST_F (StateTest, AStateThatWouldNotReadBackOnceSavedIsRefused)
{
    // Nodes and properties at the bound, all of its own: alone it is read,
    // with the default state's values beside it, it would be saved over the bound.
    juce::String atTheBound;
    for (int i = 0; i < zelk::maxStateItems - 4; ++i) // the root, its three properties
        atTheBound << "<n/>";
    const auto atTheBoundState = bytesOf ("<?xml version=\"1.0\"?><plugindata magic=\"Kestra\" version=\"0.9.0\" x=\"1\">" + atTheBound + "</plugindata>");
    ASSERT_TRUE (zelk::readStateChunk (atTheBoundState.getData(), atTheBoundState.getSize()).isValid());

    // Tabs, one byte each as read, are written as references of four.
    const auto tabs = bytesOf (stateXml ("gain=\"-9\" notes=\"" + juce::String::repeatedString ("\t", 5 << 20) + "\""));

    // A binary stream's block of 13 MB is written as 17 MB of base64.
    juce::ValueTree withBlock { zelk::StateIds::plugindata };
    withBlock.setProperty (zelk::StateIds::magic, "Kestra", nullptr);
    withBlock.setProperty (zelk::StateIds::version, "0.9.0", nullptr);
    juce::ValueTree blockParams { zelk::StateIds::params };
    blockParams.setProperty (gain, -9.0, nullptr);
    blockParams.setProperty ("blob", juce::MemoryBlock (13u << 20, true), nullptr);
    withBlock.appendChild (blockParams, nullptr);
    juce::MemoryBlock binaryBlock;
    zelk::writeStateChunk (withBlock, false, binaryBlock);

    struct Case
    {
        const char* what;
        const juce::MemoryBlock& bytes;
        bool readByABinaryInstance;
    };

    const Case cases[] = {
        { "nodes at the bound beside the defaults", atTheBoundState, false },
        { "5 MB of tabs", tabs, true },
        { "a 13 MB block from a binary stream", binaryBlock, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        StateTestProcessor p;
        p.params.setProperty (gain, -1.0, &p.undoManager);
        const auto before = p.state.createCopy();

        p.restore (c.bytes);
        EXPECT_TRUE (p.state.isEquivalentTo (before)) << "as a host's chunk";
        EXPECT_TRUE (p.undoManager.canUndo());

        const auto preset = presetsFolder().getChildFile ("Large.ksrapreset");
        ASSERT_TRUE (preset.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        p.sendGuiEvent (zelk::StateIds::loadprogram, preset);
        EXPECT_TRUE (p.state.isEquivalentTo (before)) << "as a preset file";
        expectReadsBack (p);

        // An instance that saves binary streams saves these within the bound.
        StateTestProcessor binary { false };
        binary.restore (c.bytes);
        EXPECT_FLOAT_EQ ((float) binary.params[gain], c.readByABinaryInstance ? -9.0f : defaultGain) << "a binary instance";
    }
}

TEST_F (StateTest, ElementsThatJucesOneLineWriterCrashesOnLoadAndReadBack)
{
    // A state keeps no text: such an element reaches the saved state as the
    // nodes it holds, written in JUCE's indented form, which writes them.
    for (const auto& fault : kestra_test::oneLineWriterFaults())
    {
        SCOPED_TRACE (fault.what);
        clearUserFolders();
        const auto chunk = stateXml ("gain=\"-9\"", "magic=\"Kestra\" version=\"0.9.0\"", fault.element);
        {
            StateTestProcessor first; // writes the "Init" preset once
        }
        writePreset ("Init.ksrapreset", chunk);

        StateTestProcessor p;
        EXPECT_FLOAT_EQ ((float) p.params[gain], -9.0f) << "as the \"Init\" preset";
        expectReadsBack (p);

        p.params.setProperty (gain, -1.0, nullptr);
        p.restore (bytesOf (chunk));
        EXPECT_FLOAT_EQ ((float) p.params[gain], -9.0f) << "as a host's chunk";
        expectReadsBack (p);

        p.params.setProperty (gain, -1.0, nullptr);
        p.sendGuiEvent (zelk::StateIds::loadprogram, writePreset ("Odd.ksrapreset", chunk));
        EXPECT_FLOAT_EQ ((float) p.params[gain], -9.0f) << "as a preset file";
        expectReadsBack (p);
    }
}
