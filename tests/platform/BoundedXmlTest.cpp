// The bounded XML reader on its own: what it reads (the tree JUCE's parser
// gives for the same text) and what it refuses, with small bounds so that one
// step past each shows; and what a file on disk comes to. The readers built on
// it (state chunk, settings file, registry store, colour schemes) have
// hostile-file tables of their own.

#include "platform/BoundedXml.h"
#include "tests/common/AcceptedXml.h"
#include "tests/common/ReturnsInTime.h"
#include "tests/common/XmlTreeText.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <clocale>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace
{
using zelk::platform::parseBoundedXml;
using zelk::platform::XmlBounds;
using Outcome = zelk::platform::XmlFileReading::Outcome;

constexpr XmlBounds smallBounds { 4096, 4, 16 };

std::unique_ptr<juce::XmlElement> parse (const std::string& text, const XmlBounds& bounds = smallBounds)
{
    return parseBoundedXml (text.data(), text.size(), bounds);
}

/** ASCII text as UTF-16 (little-endian) with its byte-order mark. */
std::string utf16 (const std::string& ascii)
{
    std::string bytes = "\xff\xfe";
    for (const auto c : ascii)
        bytes += std::string { c, '\0' };
    return bytes;
}

/** Elements nested this deep, the root being level 1. */
std::string nested (int levels)
{
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += "<n>";
    for (int i = 0; i < levels; ++i)
        text += "</n>";
    return text;
}
} // namespace

TEST (BoundedXml, ReadsWhatTheParserReadsWithinTheBounds)
{
    struct Case
    {
        const char* what;
        std::string text;
        std::string value; // of the root's attribute "v", in UTF-8
    };

    const std::vector<Case> cases = {
        { "a declaration, a comment and an instruction", "<?xml version=\"1.0\"?><!-- note --><?pi x?><r v=\"1\"/>", "1" },
        { "the five named references", "<r v=\"&amp;&lt;&gt;&quot;&apos;\"/>", "&<>\"'" },
        { "character numbers, decimal and hexadecimal", "<r v=\"&#65;&#x42;&#X43;&#0000000068;\"/>", "ABCD" },
        // Beyond the 8 hexadecimal and 12 decimal digits that JUCE's parser reads.
        { "character numbers with many leading zeros", "<r v=\"&#x0000000041;&#0000000000066;&#x00000000000000000000043;\"/>", "ABC" },
        { "an unknown name, read as its name", "<r v=\"a&b;c\"/>", "abc" },
        { "single quotes", "<r v='\"1\"'/>", "\"1\"" },
        { "a UTF-8 byte-order mark", "\xef\xbb\xbf<r v=\"1\"/>", "1" },
        { "text and CDATA beside elements", "<r v=\"1\">text &lt;<![CDATA[ <x> ]]><a/></r>", "1" },
        { "nesting and items at the bounds", "<r v=\"1\">" + nested (3) + "<a/><a/><a/><a/><a/><a/><a/><a/><a/><a/><a/></r>", "1" },
        // The parser skips an instruction, blanks and comments up to the next tag in one pass.
        { "instructions inside an element, each before a tag", "<r v=\"1\">text<?pi x?>\r\n<!-- c --><?pi?><a/><?xml version=\"1.0\"?></r>", "1" },
        { "instructions and declarations around the root", "<?xml version=\"1.0\"?><?pi?><!-- c --><?xml?><r v=\"1\"/><?pi?>text<?xml version=\"1.0\"?>", "1" },
        { "letters beyond ASCII in values, text and reference names", "<r v=\"\xc3\xa9&\xc3\xa9;\">\xc3\xa9\xc2\x85</r>", "\xc3\xa9\xc3\xa9" },
        { "UTF-16 with its byte-order mark", utf16 ("<?xml version=\"1.0\"?><r v=\"1\"><?pi?><a/></r>"), "1" },
        { "stray '>' in text and between attributes' quotes", "<r v=\">1>\">a > b</r>", ">1>" },
    };

    for (const auto& c : cases)
    {
        const auto xml = parse (c.text);
        ASSERT_NE (xml, nullptr) << c.what;
        EXPECT_EQ (xml->getStringAttribute ("v"), juce::String::fromUTF8 (c.value.c_str())) << c.what;
    }
}

TEST (BoundedXml, RefusesWhatWouldHurtOrReadOtherwise)
{
    // JUCE's parser reads a reference on past its end (to the next ';'
    // anywhere, or a dozen characters on): "&x" below takes the parser into
    // the value of "b", where it finds the elements that the text seems to
    // hold in a value, uncounted and nested without a bound.
    const auto hidden = [] (const char* reference)
    { return std::string ("<r><n a=\"") + reference + "\"></n>;<z b=\">" + nested (6) + "</n>\"/></r>"; };

    std::string sections = "<r>";
    for (int i = 0; i < 16; ++i)
        sections += "<![CDATA[]]>";
    sections += "</r>";

    const std::vector<std::pair<const char*, std::string>> cases = {
        { "nothing", "" },
        { "nesting one level too deep", nested (5) },
        { "one item too many", "<r a=\"1\" b=\"2\" c=\"3\" d=\"4\" e=\"5\" f=\"6\" g=\"7\"><a/><a/><a/><a/><a/><a/><a/><a/><a/></r>" },
        { "CDATA sections count as items", sections },
        { "over the size bound", "<r v=\"" + std::string (4096, 'x') + "\"/>" },
        { "a document type", "<!DOCTYPE r [<!ENTITY x \"1\">]><r v=\"&x;\"/>" },
        { "a reference without ';'", hidden ("&x") },
        { "a character number without ';'", hidden ("&#1") },
        { "a hexadecimal one without ';'", hidden ("&#x1") },
        { "a reference in text without ';'", "<r>&x<z b=\";" + nested (6) + "\"/></r>" },
        { "character number 0", "<r v=\"&#0;\"/>" },
        { "character number 0 with leading zeros", "<r v=\"&#x00000000000;\"/>" },
        { "beyond the last code point", "<r v=\"&#x110000;\"/>" },
        { "beyond the last code point after leading zeros", "<r v=\"&#x00000000110000;\"/>" },
        { "far beyond the last code point", "<r v=\"&#99999999999999999999999999;\"/>" },
        { "a bare '&'", "<r v=\"R&B\"/>" },
        { "an unquoted value", "<r v=1/>" },
        { "a name starting with a digit", "<r 1v=\"1\"/>" },
        { "a gap after '<'", "< r/>" },
        { "an unmatched close tag", "<r/></r>" },
        { "an unterminated comment", "<r><!-- </r>" },
        { "no element at all", "just text" },
        // JUCE's parser steps back to an instruction inside an element, for
        // ever, when anything but a tag follows it.
        { "an instruction before text inside an element", "<r><?p?>x</r>" },
        { "an instruction before a reference", "<r><?p?>&amp;</r>" },
        { "an instruction in text, then blanks, a comment and text", "<r><a/>a <?p?> <!-- c -->\r\nb</r>" },
        { "an XML declaration before text inside an element", "<r><?xml version=\"1.0\"?>x</r>" },
        { "an instruction before text, in UTF-16", utf16 ("<r><?p?>x</r>") },
        // JUCE's parser reads a character in a longer form than its own as
        // that character: markup, quotes and ends of text unseen by a check.
        { "a '<' and '>' in two-byte forms", "<r>\xc0\xbc"
                                             "a\xc0\xbe</r>" },
        { "a quote in its two-byte form inside a value", "<r v=\"\xc0\xa2 w=\xc0\xa2\"/>" },
        { "NUL in its two-byte form", "<r v=\"a\xc0\x80\"/>" },
        { "a '<' in its three-byte form", "<r>\xe0\x80\xbc"
                                          "a/></r>" },
        { "a '<' in its four-byte form", "<r>\xf0\x80\x80\xbc"
                                         "a/></r>" },
        { "a letter in a longer form than its own", "<r v=\"\xe0\x83\xa9\"/>" },
    };

    for (const auto& [what, text] : cases)
    {
        // Each in a task of its own: a parser that loops fails the test
        // rather than holding the run.
        const auto xml = std::make_shared<std::unique_ptr<juce::XmlElement>>();
        ASSERT_TRUE (kestra_test::returnsWithin (kestra_test::hangDeadline, [xml, text = text]
            { *xml = parse (text); }))
            << what << ": the parser did not return";
        EXPECT_EQ (*xml, nullptr) << what;
    }
}

namespace
{
/** Sets the C library's locale for the scope: JUCE's parser asks it what a
    blank is. */
class ScopedLocale
{
public:
    explicit ScopedLocale (const char* name)
        : previous (std::setlocale (LC_ALL, nullptr)), isSet (std::setlocale (LC_ALL, name) != nullptr) {}
    ~ScopedLocale() { std::setlocale (LC_ALL, previous.c_str()); }

    const std::string previous;
    const bool isSet;
};
} // namespace

TEST (BoundedXml, ReadsTheTreeThatJucesParserReads)
{
    // JUCE's parser is the reference: on text within the reader's rules it
    // neither hangs nor recurses far, and it is quick on small texts.
    constexpr XmlBounds bounds { 1u << 20, 32, 4096 };

    for (const auto* locale : { "C", "C.UTF-8" })
    {
        const ScopedLocale scoped { locale };
        ASSERT_TRUE (scoped.isSet) << locale;

        kestra_test::AcceptedXml generator { 73 };
        int read = 0;
        constexpr int count = 3000;

        for (int n = 0; n < count; ++n)
        {
            const auto text = generator.document();
            const auto ours = parseBoundedXml (text.data(), text.size(), bounds);
            const auto juces = juce::XmlDocument::parse (juce::String::createStringFromData (text.data(), (int) text.size()));

            ASSERT_EQ (kestra_test::xmlTreeText (ours.get()), kestra_test::xmlTreeText (juces.get())) << "in the locale " << locale << ", case " << n << ":\n"
                                                                                                      << text;
            read += ours != nullptr ? 1 : 0;
        }

        // Most have an element that JUCE reads: the comparison is of trees.
        EXPECT_GT (read, count * 3 / 4) << locale;
    }
}

TEST (BoundedXml, RefusesNestingHiddenBehindANameThatTheParserEndsSooner)
{
    // Whether a character beyond ASCII belongs to a name the parser asks the
    // host's locale (a non-breaking space and U+0085 never do, an e with an
    // acute accent does in a UTF-8 locale only). Where it ends the name there,
    // it reads the value that follows as markup: a quarter of a million
    // levels, each a recursion of the parser, would overflow the stack.
    std::string levels;
    for (int i = 0; i < 250000; ++i)
        levels += "<n>";

    constexpr XmlBounds stateLikeBounds { 16u << 20, 32, 4096 };

    for (const std::string name : { "e\xc2\xa0", "e\xc2\x85", "e\xc3\xa9" })
    {
        const auto text = "<r><" + name + " b=\"" + levels + "\"/></r>";
        EXPECT_EQ (parse (text, stateLikeBounds), nullptr);
    }
}

TEST (BoundedXml, FilesReadAsAbsentRefusedOrRead)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("kestra-xml", "");
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("f.xml");

    struct Case
    {
        const char* what;
        std::function<void()> put;
        Outcome outcome;
        bool unicode = false; // when read: its bytes are UTF-8 as they lie
    };

    const auto write = [&] (const std::string& bytes)
    { return [&file, bytes]
      { ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size())); }; };

    const std::vector<Case> cases = {
        { "no file", [] {}, Outcome::absent },
        { "an empty file", write (""), Outcome::absent },
        { "XML within the bounds", write ("<r v=\"1\"/>"), Outcome::read, true },
        { "XML in Windows-1252", write ("<r v=\"\xe9\"/>"), Outcome::read, false },
        { "over the size bound", write ("<r v=\"" + std::string (4096, 'x') + "\"/>"), Outcome::refused },
        { "no XML", write ("PROP\x01"), Outcome::refused },
        { "a folder", [&]
            { ASSERT_TRUE (file.createDirectory()); },
            Outcome::refused },
        { "a pipe", [&]
            { ASSERT_EQ (mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0); },
            Outcome::refused },
        { "a link to a device that never ends", [&]
            { ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (file, true)); },
            Outcome::refused },
    };

    for (const auto& c : cases)
    {
        file.deleteRecursively();
        c.put();

        const auto reading = zelk::platform::readBoundedXmlFile (file, smallBounds);
        EXPECT_EQ (reading.outcome, c.outcome) << c.what;
        EXPECT_EQ (reading.root != nullptr, c.outcome == Outcome::read) << c.what;
        EXPECT_EQ (reading.isUnicodeText, c.unicode) << c.what;
    }

    EXPECT_EQ (zelk::platform::readBoundedXmlFile (folder.getChildFile ("none/f.xml"), smallBounds).outcome, Outcome::absent);
    folder.deleteRecursively();
}

TEST (BoundedXml, AFileIsReadIntoABufferOfItsSizeNotOfTheBound)
{
    constexpr std::size_t bound = 1u << 20; // the registry store's

    const auto file = juce::File::createTempFile ("xml");
    const std::string text = "<registry><value path=\"p\" data=\"d\"/></registry>";
    ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));

    const auto small = zelk::platform::readBoundedFile (file, bound);
    ASSERT_EQ (small.outcome, Outcome::read);
    EXPECT_EQ (std::string (small.bytes.begin(), small.bytes.end()), text);
    EXPECT_LE (small.bytes.capacity(), text.size() + 1) << "one byte over its size, to see it grow";
    file.deleteFile();

    // A file that gives more than its size said (as one that grows after it
    // was measured does): this one measures 0 bytes and holds some hundreds.
    const juce::File growing ("/proc/self/status");
    const auto grown = zelk::platform::readBoundedFile (growing, bound);
    ASSERT_EQ (grown.outcome, Outcome::read);
    EXPECT_GT (grown.bytes.size(), 100u);
    EXPECT_LE (grown.bytes.capacity(), 2 * grown.bytes.size() + 1) << "grown as it went";

    EXPECT_EQ (zelk::platform::readBoundedFile (growing, 100).outcome, Outcome::refused) << "past the bound";
}
