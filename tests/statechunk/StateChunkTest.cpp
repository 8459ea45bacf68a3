// The state chunk's readers, writer and tree functions on their own, without
// a processor: crafted chunks and trees in, trees and bytes out.

#include "framework/state/StateChunk.h"
#include "framework/state/StateIds.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace zelk;

namespace
{
const juce::Identifier gain { "gain" };
const juce::Identifier extra { "extra" };

// Overloads so a case can hand over bytes either as a std::string or as a MemoryBlock.
juce::ValueTree read (const std::string& bytes)
{
    return readStateChunk (bytes.data(), bytes.size());
}

juce::ValueTree read (const juce::MemoryBlock& block)
{
    return readStateChunk (block.getData(), block.getSize());
}

std::string xmlChunk (const std::string& body)
{
    // Adds the declaration and blank line that the writer puts in front of the root.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n" + body;
}

/** A binary stream written byte by byte in JUCE's tree format. */
struct BinaryWriter
{
    juce::MemoryOutputStream out;

    BinaryWriter& name (const char* text)
    {
        // Names in JUCE's binary tree format end with a zero byte, so strlen + 1 bytes are
        // written.
        out.write (text, std::strlen (text) + 1);
        return *this;
    }
    BinaryWriter& count (int n)
    {
        out.writeCompressedInt (n);
        return *this;
    }
    BinaryWriter& raw (std::initializer_list<int> bytes)
    {
        // Each int is cut to one byte, which lets a case write a length or count field that
        // writeCompressedInt would never produce.
        for (auto b : bytes)
            out.writeByte ((char) b);
        return *this;
    }
    BinaryWriter& value (const juce::var& v)
    {
        // var::writeToStream writes the value's own type marker followed by its payload.
        v.writeToStream (out);
        return *this;
    }
    juce::MemoryBlock block() const { return out.getMemoryBlock(); }
};

juce::ValueTree makeState()
{
    juce::ValueTree state { StateIds::plugindata };
    juce::ValueTree params { StateIds::params };
    params.setProperty (gain, -6.5, nullptr);
    params.setProperty (StateIds::bypass, true, nullptr);
    params.setProperty (StateIds::progname, "Vocals\\Soft", nullptr);
    state.appendChild (params, nullptr);
    // Adds the root attributes that the expected XML at the next test shows: magic, version and
    // pluginversion.
    setStateRootProperties (state);
    return state;
}
} // namespace

//==============================================================================
TEST (StateChunkWriter, XmlHasTheDeclarationCrLfLinesAndTheRootProperties)
{
    juce::MemoryBlock chunk;
    writeStateChunk (makeState(), true, chunk);

    // Properties keep the order they were set in, and bypass set to true is written as 1.
    EXPECT_EQ (chunk.toString(),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "\r\n"
        "<plugindata magic=\"Kestra\" version=\"0.9.0\" pluginversion=\"1.1.3\">\r\n"
        "  <params gain=\"-6.5\" bypass=\"1\" progname=\"Vocals\\Soft\"/>\r\n"
        "</plugindata>\r\n");
}

TEST (StateChunkWriter, BothEncodingsReadBackToTheSameTree)
{
    const auto state = makeState();
    // A block with a zero byte in it and a 64-bit integer (1 << 40 = 1099511627776) are values
    // that XML can hold only as text.
    state.getChild (0).setProperty (extra, juce::MemoryBlock ("\x01\x02\x00\x03", 4), nullptr);
    state.getChild (0).setProperty ("big", (juce::int64) 1 << 40, nullptr);

    juce::MemoryBlock binary;
    writeStateChunk (state, false, binary);
    const auto fromBinary = read (binary);
    ASSERT_TRUE (fromBinary.isValid());
    // Binary keeps every type, so the tree must compare equal as it is.
    EXPECT_TRUE (fromBinary.isEquivalentTo (state));

    juce::MemoryBlock xml;
    writeStateChunk (state, true, xml);
    auto fromXml = read (xml);
    ASSERT_TRUE (fromXml.isValid());
    // XML reads every attribute as a string, so the numeric ones are turned back before their
    // types are checked.
    convertNumericStrings (fromXml);
    const auto params = fromXml.getChildWithName (StateIds::params);
    EXPECT_EQ ((double) params[gain], -6.5);
    EXPECT_EQ ((int) params[StateIds::bypass], 1);
    EXPECT_EQ (params[StateIds::progname].toString(), "Vocals\\Soft");
    EXPECT_EQ ((juce::int64) params["big"], (juce::int64) 1 << 40);
    ASSERT_NE (params[extra].getBinaryData(), nullptr);
    EXPECT_EQ (*params[extra].getBinaryData(), juce::MemoryBlock ("\x01\x02\x00\x03", 4));
}

TEST (StateChunkReader, LeavesOutValuesAStateCannotHold)
{
    juce::ValueTree state { StateIds::plugindata };
    juce::Array<juce::var> list { 1, 2 };
    // The binary writer stores the list, the NaN and the -inf, but the reader must drop all three
    // and keep only gain.
    state.setProperty ("list", list, nullptr);
    state.setProperty ("nan", std::numeric_limits<double>::quiet_NaN(), nullptr);
    state.setProperty ("inf", -std::numeric_limits<double>::infinity(), nullptr);
    state.setProperty (gain, 2.0, nullptr);

    juce::MemoryBlock chunk;
    writeStateChunk (state, false, chunk);
    const auto loaded = read (chunk);

    ASSERT_TRUE (loaded.isValid());
    EXPECT_EQ (loaded.getNumProperties(), 1);
    EXPECT_EQ ((double) loaded[gain], 2.0);
}

//==============================================================================
// Every one of these must give an invalid tree: nothing half-read, no
// assertion inside JUCE, no exception, no huge allocation, no deep recursion.
struct CorruptChunk
{
    const char* what;
    std::string bytes;
};

std::vector<CorruptChunk> corruptChunks()
{
    std::vector<CorruptChunk> cases;
    const auto add = [&] (const char* what, const std::string& bytes)
    { cases.push_back ({ what, bytes }); };
    const auto fromBlock = [] (const juce::MemoryBlock& b)
    { return std::string (static_cast<const char*> (b.getData()), b.getSize()); };

    add ("empty", "");
    add ("four bytes", "<?xm");
    add ("a lone xml signature", "<?xml");

    juce::Random random (4711);
    // Eight random strings of 64, 161, ..., 743 bytes.
    for (int i = 0; i < 8; ++i)
    {
        std::string bytes;
        for (int n = 0; n < 64 + 97 * i; ++n)
            bytes += (char) random.nextInt (256);
        add ("random bytes", bytes);
    }

    juce::MemoryBlock full;
    writeStateChunk (makeState(), true, full);
    const auto text = fromBlock (full);
    for (auto cut : { 20, 60, 90, 120 })
        add ("truncated xml", text.substr (0, (size_t) cut));

    juce::MemoryBlock binary;
    writeStateChunk (makeState(), false, binary);
    const auto binaryText = fromBlock (binary);
    // Cuts at 1, 8, 15, ... bytes, each shorter than the whole chunk.
    for (size_t cut = 1; cut < binaryText.size(); cut += 7)
        add ("truncated binary", binaryText.substr (0, cut));

    // The hand-written byte lists make a single count or length field out of range while the rest
    // of the chunk stays well formed.
    add ("huge property count", fromBlock (BinaryWriter().name ("plugindata").raw ({ 4, 0xff, 0xff, 0xff, 0x7f }).block()));
    add ("huge child count", fromBlock (BinaryWriter().name ("plugindata").count (0).raw ({ 4, 0xff, 0xff, 0xff, 0x7f }).block()));
    add ("negative child count", fromBlock (BinaryWriter().name ("plugindata").count (0).count (-3).block()));
    add ("oversized count field", fromBlock (BinaryWriter().name ("plugindata").raw ({ 7, 1, 2, 3, 4, 5, 6, 7 }).block()));
    add ("huge binary value", fromBlock (BinaryWriter().name ("plugindata").count (1).name ("blob").raw ({ 4, 0xff, 0xff, 0xff, 0x7f, 8 }).block()));
    add ("huge string value", fromBlock (BinaryWriter().name ("plugindata").count (1).name ("text").raw ({ 4, 0x00, 0x00, 0x00, 0x40, 5, 'a', 0 }).block()));
    add ("int with a wrong length", fromBlock (BinaryWriter().name ("plugindata").count (1).name ("n").raw ({ 1, 3, 1, 2 }).count (0).block()));
    // The binary format can carry a name with a space, but XML cannot, so the reader refuses it.
    add ("name that xml cannot hold", fromBlock (BinaryWriter().name ("plugindata").count (1).name ("two words").value (1).count (0).block()));
    add ("invalid utf-8 text", fromBlock (BinaryWriter().name ("plugindata").count (1).name ("t").raw ({ 3, 5, 0xc3, 0x28 }).count (0).block()));

    BinaryWriter deepBinary;
    // 100000 nodes, each claiming one child and none ever finished.
    for (int i = 0; i < 100000; ++i)
        deepBinary.name ("n").count (0).count (1);
    add ("deep binary nesting", fromBlock (deepBinary.block()));

    std::string deepXml = xmlChunk ("<plugindata magic=\"Kestra\">");
    for (int i = 0; i < 200000; ++i)
        deepXml += "<n>";
    add ("deep xml nesting", deepXml);

    // maxStateDepth n elements inside plugindata make maxStateDepth + 1 levels, one more than the
    // limit.
    std::string deepButClosed = xmlChunk ("<plugindata>");
    for (int i = 0; i < maxStateDepth; ++i)
        deepButClosed += "<n>";
    for (int i = 0; i < maxStateDepth; ++i)
        deepButClosed += "</n>";
    add ("one level too deep", deepButClosed + "</plugindata>");

    // One item more than a state may hold (the root counts as one), each
    // within the bytes left: many properties, many nodes.
    BinaryWriter manyProperties;
    // The root plus maxStateItems properties makes maxStateItems + 1 items.
    manyProperties.name ("plugindata").count (maxStateItems);
    for (int i = 0; i < maxStateItems; ++i)
        manyProperties.name (("p" + std::to_string (i)).c_str()).value (i);
    add ("more binary properties than a state holds", fromBlock (manyProperties.count (0).block()));

    BinaryWriter manyNodes;
    manyNodes.name ("plugindata").count (0).count (maxStateItems);
    for (int i = 0; i < maxStateItems; ++i)
        manyNodes.name ("n").count (0).count (0);
    add ("more binary nodes than a state holds", fromBlock (manyNodes.block()));

    // The same limit counted in XML: attributes, elements and CDATA sections each count as items.
    std::string manyAttributes = xmlChunk ("<plugindata");
    for (int i = 0; i < maxStateItems; ++i)
        manyAttributes += " p" + std::to_string (i) + "=\"1\"";
    add ("more xml attributes than a state holds", manyAttributes + "/>");

    std::string manyElements = xmlChunk ("<plugindata>");
    for (int i = 0; i < maxStateItems; ++i)
        manyElements += "<n/>";
    add ("more xml elements than a state holds", manyElements + "</plugindata>");

    std::string manySections = xmlChunk ("<plugindata>");
    for (int i = 0; i < maxStateItems; ++i)
        manySections += "<![CDATA[]]>";
    add ("more CDATA sections than a state holds", manySections + "</plugindata>");

    std::string hiddenNesting = xmlChunk ("<plugindata>");
    // Each "</n>" sits inside a quoted value, so it closes nothing and every <n> opens another
    // level.
    for (int i = 0; i < 100000; ++i)
        hiddenNesting += "<n a=\"</n>\">";
    add ("nesting hidden in attribute values", hiddenNesting);
    // JUCE's parser reads "&x" on to the next ';' and then takes the value of
    // "b" for markup: a million levels that look like one attribute value.
    std::string hiddenBehindReference = xmlChunk ("<plugindata><n a=\"&x\"></n>;<z b=\">");
    for (int i = 0; i < 1000000; ++i)
        hiddenBehindReference += "<k>";
    for (int i = 0; i < 1000000; ++i)
        hiddenBehindReference += "</k>";
    add ("nesting hidden behind a reference", hiddenBehindReference + "</n>\"/></plugindata>");
    add ("document type with entities",
        "<?xml version=\"1.0\"?><!DOCTYPE p [<!ENTITY a \"&a;&a;\">]><plugindata magic=\"&a;\"/>");
    add ("foreign encoding", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><plugindata/>");
    add ("attribute name starting with a digit", xmlChunk ("<plugindata 1x=\"2\"/>"));
    add ("tag name with a gap", xmlChunk ("< plugindata/>"));
    add ("unmatched close tag", xmlChunk ("<plugindata/></plugindata></x>"));
    add ("unterminated comment", xmlChunk ("<plugindata><!-- </plugindata>"));
    return cases;
}

TEST (StateChunkReader, RefusesCorruptInputWhole)
{
    for (const auto& c : corruptChunks())
        EXPECT_FALSE (read (c.bytes).isValid()) << c.what << " (" << c.bytes.size() << " bytes)";
}

TEST (StateChunkReader, RefusesXmlNamesBeyondAsciiWhole)
{
    // Where the parser takes such names for letters (in a UTF-8 locale, as a
    // host may run in), the state still refuses them, as the binary reader does.
    const std::string previous = std::setlocale (LC_CTYPE, nullptr);
    std::setlocale (LC_CTYPE, "C.UTF-8");

    const auto name = std::string ("gr\xc3\xb6\xc3\x9f") + "e"; // "groesse" with its German letters
    EXPECT_FALSE (read (xmlChunk ("<plugindata magic=\"Kestra\" " + name + "=\"1\"/>")).isValid()) << "an attribute";
    EXPECT_FALSE (read (xmlChunk ("<plugindata magic=\"Kestra\"><" + name + "/></plugindata>")).isValid()) << "an element";
    // Characters beyond ASCII are fine inside a value; only names are refused.
    EXPECT_TRUE (read (xmlChunk ("<plugindata magic=\"Kestra\" size=\"" + name + "\"/>")).isValid()) << "a value";

    // Restores the previous locale so later tests run as before.
    std::setlocale (LC_CTYPE, previous.c_str());
}

TEST (StateChunkReader, AcceptsWhatTheWriterWritesAtTheLimits)
{
    juce::ValueTree deep { StateIds::plugindata };
    auto node = deep;
    // The root plus maxStateDepth - 1 children gives exactly maxStateDepth levels, the deepest
    // accepted.
    for (int level = 2; level <= maxStateDepth; ++level)
    {
        juce::ValueTree child { "n" };
        node.appendChild (child, nullptr);
        node = child;
    }

    // Exactly as many nodes and properties as a state may hold.
    juce::ValueTree large { StateIds::plugindata };
    juce::ValueTree child { "n" };
    large.appendChild (child, nullptr);
    // Two nodes plus properties p2 to p(maxStateItems - 1) add up to maxStateItems; with a limit
    // of 10 that is 2 nodes and 8 properties.
    for (int i = 2; i < maxStateItems; ++i)
        child.setProperty (juce::Identifier ("p" + juce::String (i)), i, nullptr);

    for (const auto& state : { deep, large })
    {
        for (const bool asXml : { true, false })
        {
            juce::MemoryBlock chunk;
            writeStateChunk (state, asXml, chunk);
            auto loaded = read (chunk);
            // Converts the XML strings back so the numeric properties compare equal to the ints
            // set above.
            convertNumericStrings (loaded);
            EXPECT_TRUE (loaded.isEquivalentTo (state)) << (asXml ? "xml" : "binary");
        }
    }
}

TEST (StateChunkReader, XmlTextCommentsAndBinaryAttributes)
{
    const auto blob = juce::MemoryBlock ("\x01\x02\x03", 3).toBase64Encoding().toStdString();
    // The comment, the loose text and the CDATA section are skipped, and the base64: prefix makes
    // blob a binary property.
    const auto loaded = read (xmlChunk ("<!-- saved by hand -->\r\n<plugindata magic=\"Kestra\">"
                                        "some text<params gain=\"3\" base64:blob=\""
                                        + blob + "\"/><![CDATA[ <x> ]]></plugindata>"));
    ASSERT_TRUE (loaded.isValid());
    EXPECT_TRUE (checkStateMagic (loaded));
    ASSERT_EQ (loaded.getNumChildren(), 1);
    const auto params = loaded.getChild (0);
    // With no conversion, gain is still the text "3".
    EXPECT_EQ (params[gain].toString(), "3");
    ASSERT_NE (params["blob"].getBinaryData(), nullptr);
    EXPECT_EQ (params["blob"].getBinaryData()->getSize(), 3u);
}

TEST (StateChunkReader, ABinaryValueHoldsTheSizeItStatesOrTheStateIsRefused)
{
    // JUCE's reader allocated the stated size before reading a character.
    const auto blob = juce::MemoryBlock ("\x01\x02\x03\xff", 4);
    const auto written = blob.toBase64Encoding().toStdString(); // "4.AQID/D" in JUCE's alphabet

    struct Case
    {
        const char* what;
        std::string value;
        bool read;
        juce::MemoryBlock block; // when read
    };

    // A value is a decimal size, a dot and then the characters. It is read only when the size has
    // no sign or blank, stays within maxStateBytes, and is covered by the characters; extra
    // characters beyond the size are ignored.
    const Case cases[] = {
        { "as JUCE writes it", written, true, blob },
        { "an empty block", "0.", true, {} },
        { "with line breaks and blanks among the characters", written.substr (0, 4) + "\r\n  " + written.substr (4), true, blob },
        { "with more characters than the size needs", written + "AAAA", true, blob },
        { "a 92-byte preset's half gigabyte", "500000000.", false, {} },
        { "200 MB claimed by one character", "200000000.A", false, {} },
        { "one byte past the state bound", std::to_string (maxStateBytes + 1) + ".A", false, {} },
        { "past the bound by far", "99999999999999999999999." + written.substr (2), false, {} },
        { "a byte more than the characters carry", "5." + written.substr (2), false, {} },
        { "a negative size", "-4." + written.substr (2), false, {} },
        { "a size with a sign", "+4." + written.substr (2), false, {} },
        { "a size after a blank", " 4." + written.substr (2), false, {} },
        { "a size that is no number", "four." + written.substr (2), false, {} },
        { "no size before the dot", "." + written.substr (2), false, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto loaded = read (xmlChunk ("<plugindata magic=\"Kestra\"><params gain=\"3\" base64:blob=\"" + c.value + "\"/></plugindata>"));
        ASSERT_EQ (loaded.isValid(), c.read) << "base64:blob=\"" << c.value.substr (0, 40) << "\"";

        if (! c.read)
            continue;

        // A case that is read must give the block, not text.
        const auto* block = loaded.getChild (0)["blob"].getBinaryData();
        ASSERT_NE (block, nullptr);
        EXPECT_EQ (*block, c.block);
    }

    // Without a '.' the value was never binary: it stays text, as before.
    const auto text = read (xmlChunk ("<plugindata><params base64:blob=\"plain\"/></plugindata>"));
    ASSERT_TRUE (text.isValid());
    EXPECT_EQ (text.getChild (0)["base64:blob"].toString(), "plain");
}

//==============================================================================
TEST (StateTreeFunctions, ConvertNumericStrings)
{
    struct Case
    {
        juce::Identifier property;
        juce::String text;
        juce::var expected; // void: the property is removed
    };

    const juce::Identifier value { "value" };
    // Text is converted only when the whole of it is numeric, with a few exceptions. A lone sign
    // or blank gives int 0, "1,5" stops at the comma and gives 1.0, and a number past 32 bits
    // becomes int64. Sixty-four ones stay text, an overflowing exponent removes the property, and
    // progname, presetdesc and filepath are never converted.
    const std::vector<Case> cases {
        { value, "-", 0 },
        { value, " ", 0 },
        { value, "+", 0 },
        { value, "2024", 2024 },
        { value, "1e3", 1000.0 },
        { value, "-0.25", -0.25 },
        { value, "1,5", 1.0 },
        { value, "99999999999", (juce::int64) 99999999999 },
        { value, juce::String::repeatedString ("1", 64), juce::String::repeatedString ("1", 64) },
        { value, "12 dB", "12 dB" },
        { value, "", "" },
        { value, "1e999", {} },
        { StateIds::progname, "007", "007" },
        { StateIds::presetdesc, "1.5", "1.5" },
        { StateIds::filepath, "2024", "2024" },
    };

    for (const auto& c : cases)
    {
        juce::ValueTree root { StateIds::plugindata };
        juce::ValueTree child { StateIds::params };
        root.appendChild (child, nullptr);
        child.setProperty (c.property, c.text, nullptr);

        convertNumericStrings (root);

        const auto& result = child[c.property];
        SCOPED_TRACE (("\"" + c.text + "\" in " + c.property.toString()).toStdString());
        // An expected value that is void means the property must be gone.
        EXPECT_EQ (child.hasProperty (c.property), ! c.expected.isVoid());
        EXPECT_EQ (result.isString(), c.expected.isString());
        EXPECT_EQ (result.isInt(), c.expected.isInt());
        EXPECT_EQ (result.isInt64(), c.expected.isInt64());
        EXPECT_EQ (result.isDouble(), c.expected.isDouble());
        // equalsWithSameType also fails when the value matches but the type differs.
        EXPECT_TRUE (result.equalsWithSameType (c.expected));
    }
}

TEST (StateTreeFunctions, NonFiniteValuesAreRemoved)
{
    juce::ValueTree params { StateIds::params };
    params.setProperty ("a", std::numeric_limits<double>::infinity(), nullptr);
    // The strings "nan" and "-inf" count as non-finite as well, while "text" is kept.
    params.setProperty ("b", "nan", nullptr);
    params.setProperty ("c", "-inf", nullptr);
    params.setProperty ("d", 1.0, nullptr);
    params.setProperty ("e", "text", nullptr);
    // presetdesc is exempt, so "inf" stays as text there.
    params.setProperty (StateIds::presetdesc, "inf", nullptr);

    removeNonFiniteValues (params);

    EXPECT_FALSE (params.hasProperty ("a"));
    EXPECT_FALSE (params.hasProperty ("b"));
    EXPECT_FALSE (params.hasProperty ("c"));
    EXPECT_TRUE (params.hasProperty ("d"));
    EXPECT_TRUE (params.hasProperty ("e"));
    EXPECT_EQ (params[StateIds::presetdesc].toString(), "inf");
}

TEST (StateTreeFunctions, TransientStateIsRemovedAtEveryDepth)
{
    // guievents, globalparams, stringtables, valranges, vd (as a child or an attribute) and
    // presetundotimestamp appear at several depths, including inside a child of params.
    auto state = read (xmlChunk ("<plugindata vd=\"1\" presetundotimestamp=\"5\">"
                                 "<guievents><exportprogram filepath=\"/tmp/x\"/></guievents>"
                                 "<params gain=\"1\" vd=\"2\"><guievents><loadprogram/></guievents><globalparams guiscale=\"300\"/>"
                                 "<vd/><keep presetundotimestamp=\"1\"><vd/><valranges/></keep></params>"
                                 "<globalparams guiscale=\"200\"/><vd/><stringtables/><valranges/></plugindata>"));
    ASSERT_TRUE (state.isValid());

    removeTransientState (state);

    const auto expected = read (xmlChunk ("<plugindata><params gain=\"1\"><keep/></params></plugindata>"));
    EXPECT_TRUE (state.isEquivalentTo (expected)) << state.toXmlString();
}

TEST (StateTreeFunctions, MergeFindsNodesByTypeAndOccurrence)
{
    // Nodes are paired by type and occurrence, so the second x of the source meets the second x of
    // the destination. Properties the source lacks, such as keep and the first n="0", stay. The
    // third x is added, and the matched x takes the source's children.
    auto destination = read (xmlChunk ("<plugindata a=\"1\" keep=\"k\"><x n=\"0\"/><y/><x n=\"1\"><z/></x></plugindata>"));
    const auto source = read (xmlChunk ("<plugindata a=\"2\"><x/><x n=\"one\"><z v=\"9\"/><z v=\"10\"><w/></z></x><x n=\"new\"><q/></x></plugindata>"));
    const auto before = destination.createCopy();

    juce::UndoManager undo;
    // All edits are recorded under one undo manager, so a single undo restores the tree as it was.
    mergeStateTree (destination, source, &undo);

    const auto expected = read (xmlChunk ("<plugindata a=\"2\" keep=\"k\"><x n=\"0\"/><y/><x n=\"one\"><z v=\"9\"/><z v=\"10\"><w/></z></x>"
                                          "<x n=\"new\"><q/></x></plugindata>"));
    EXPECT_TRUE (destination.isEquivalentTo (expected)) << destination.toXmlString();

    ASSERT_TRUE (undo.undo());
    EXPECT_TRUE (destination.isEquivalentTo (before)) << destination.toXmlString();
}

TEST (StateTreeFunctions, WhatTheSourceLacksIsRemovedFromWhatIsSavedOnly)
{
    auto destination = read (xmlChunk ("<plugindata a=\"1\" old=\"o\"><x n=\"0\" old=\"o\" own=\"k\"/><vd m=\"1\"/><x n=\"1\"><z/></x><y/></plugindata>"));
    const auto source = read (xmlChunk ("<plugindata a=\"2\"><x n=\"zero\"/><vd/></plugindata>"));
    const auto before = destination.createCopy();

    // As a save would write it: no visual data, no property of its own.
    auto saved = copyWithoutTransientState (destination);
    saved.getChild (0).removeProperty ("own", nullptr);

    juce::UndoManager undo;
    // Removes only what the saved copy has and the source lacks: old on the root and on x, the
    // second x and y. vd and own survive.
    removeStateNotLaidOver (destination, saved, source, &undo);
    mergeStateTree (destination, source, &undo);

    const auto expected = read (xmlChunk ("<plugindata a=\"2\"><x n=\"zero\" own=\"k\"/><vd m=\"1\"/></plugindata>"));
    EXPECT_TRUE (destination.isEquivalentTo (expected)) << destination.toXmlString();

    ASSERT_TRUE (undo.undo());
    EXPECT_TRUE (destination.isEquivalentTo (before)) << destination.toXmlString();

    // Roots of different types: nothing goes.
    removeStateNotLaidOver (destination, saved, read (xmlChunk ("<other/>")), nullptr);
    EXPECT_TRUE (destination.isEquivalentTo (before));
}

TEST (StateTreeFunctions, MergeOfAnotherRootTypeChangesNothing)
{
    auto destination = read (xmlChunk ("<plugindata a=\"1\"><params/></plugindata>"));
    const auto before = destination.createCopy();

    mergeStateTree (destination, read (xmlChunk ("<other a=\"2\"><params b=\"1\"/></other>")), nullptr);

    EXPECT_TRUE (destination.isEquivalentTo (before));
}

TEST (StateTreeFunctions, MagicCheck)
{
    juce::ValueTree state { StateIds::plugindata };
    // A missing magic and a wrong one are both refused.
    EXPECT_FALSE (checkStateMagic (state));
    state.setProperty (StateIds::magic, "Other", nullptr);
    EXPECT_FALSE (checkStateMagic (state));
    state.setProperty (StateIds::magic, "Kestra", nullptr);
    EXPECT_TRUE (checkStateMagic (state));
}

TEST (StateChunkReader, WhateverItAcceptsFromMutatedChunksSurvivesAnotherSave)
{
    // Bytes of valid chunks with a few bytes changed: the reader either
    // refuses them or gives a tree that both encodings write and read back
    // unchanged (no name XML cannot hold, no value a state cannot keep).
    juce::Random random (2024);
    int accepted = 0;

    for (const bool asXml : { true, false })
    {
        juce::MemoryBlock original;
        writeStateChunk (makeState(), asXml, original);

        for (int round = 0; round < 2000; ++round)
        {
            auto mutated = original;
            auto* bytes = static_cast<unsigned char*> (mutated.getData());
            // Replaces one to three bytes at random positions, which may repeat.
            for (int n = 1 + random.nextInt (3); --n >= 0;)
                bytes[(size_t) random.nextInt ((int) mutated.getSize())] = (unsigned char) random.nextInt (256);

            const auto loaded = read (mutated);
            if (! loaded.isValid())
                continue;

            ++accepted;
            for (const bool rewriteAsXml : { true, false })
            {
                juce::MemoryBlock again;
                writeStateChunk (loaded, rewriteAsXml, again);
                const auto reread = read (again);
                ASSERT_TRUE (reread.isValid()) << (rewriteAsXml ? "xml" : "binary") << " rewrite of round " << round;
                // Only the binary rewrite must give an equivalent tree, since XML turns values
                // into strings; the XML rewrite must only be read again.
                if (! rewriteAsXml)
                {
                    EXPECT_TRUE (reread.isEquivalentTo (loaded));
                }
            }
        }
    }

    // At least one mutated chunk must have been accepted, or the rewrite checks above never ran.
    EXPECT_GT (accepted, 0); // the mutations must also reach the paths that accept
}
