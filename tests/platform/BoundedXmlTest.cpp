// The bounded XML reader on its own: what it reads (the tree JUCE's parser
// gives for the same text) and what it refuses, with small bounds so that one
// step past each shows; and what a file on disk comes to. The readers built on
// it (state chunk, settings file, registry store, colour schemes) have
// hostile-file tables of their own.

#include "platform/BoundedXml.h"
#include "tests/common/ReturnsInTime.h"
#include "tests/common/XmlTreeText.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <clocale>
#include <cstdint>
#include <functional>
#include <random>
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
/** Random XML in the forms the reader accepts: declarations, comments and
    instructions around the document element, elements with attributes
    (repeated ones too) in either quote, every kind of reference JUCE knows
    and names it does not, text with blanks of every kind, line ends, CDATA,
    comments within text and instructions before tags, letters beyond ASCII,
    and now and then text that JUCE finds no element in. Some are UTF-16
    with its mark, some Windows-1252. */
class AcceptedXml
{
public:
    explicit AcceptedXml (unsigned seed)
        : random (seed) {}

    std::string document()
    {
        std::string text = chance (8) ? "\xef\xbb\xbf" : "";

        if (chance (2))
            text += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

        text += misc (chance (8));

        if (chance (40))
            text += "x"; // text before the element: there is none

        // Left open, the element holds what follows (and an instruction there
        // before text would hold JUCE's parser for ever).
        if (chance (40))
            return text + element (1, true) + blanks();

        text += element (1) + misc();

        if (chance (4))
            text += "tail &amp; <s a=\"1\"/><![CDATA[c]]>" + misc();

        if (chance (8))
            text += "\xe9"; // not UTF-8: the whole text is read as Windows-1252

        if (chance (8))
            return utf16 (text);

        return text;
    }

private:
    bool chance (int oneIn) { return std::uniform_int_distribution<int> (1, oneIn) (random) == 1; }

    template <std::size_t size>
    std::string oneOf (const char* const (&items)[size])
    {
        return items[std::uniform_int_distribution<std::size_t> (0, size - 1) (random)];
    }

    int upTo (int most) { return std::uniform_int_distribution<int> (0, most) (random); }

    /** Blanks to JUCE (a vertical tab, a form feed and, in a UTF-8 locale,
        an ideographic space among them), and stretches of blanks. */
    std::string blanks (bool beyondAscii = true)
    {
        static const char* const all[] = { " ", "\t", "\r\n", "\n", "\r", "\v", "\f", "  \r\n  ", "\xe3\x80\x80", "\xe2\x80\x83" };
        std::string text;
        for (int n = upTo (3); --n >= 0;)
            text += all[upTo (beyondAscii ? 9 : 7)];
        return text;
    }

    /** Between elements: blanks, comments and instructions. */
    std::string misc (bool beyondAscii = true)
    {
        static const char* const all[] = { "<!-- c -->", "<!---->", "<?pi x?>", "<?xml version=\"1.0\"?>", "<?p?>" };
        std::string text = blanks (beyondAscii);
        for (int n = upTo (2); --n >= 0;)
            text += oneOf (all) + blanks (beyondAscii);
        return text;
    }

    std::string reference()
    {
        static const char* const all[] = { "&amp;", "&AMP;", "&Lt;", "&gt;", "&quot;", "&apos;", "&#65;", "&#x42;", "&#X43;", "&#0000000068;", "&#x00000045;", "&#32;", "&#10;", "&#13;", "&#9;", "&#x3000;", "&#xD800;", "&#x1F600;", "&#1082;", "&unknown;", "&\xc3\xa9;", "&ampx;", "&x;", "&apo\xc5\xbf;", "&\xc4\xb1t;" };
        return oneOf (all);
    }

    std::string value (char quote)
    {
        static const char* const all[] = { "a", "1", " ", "\t", "\r", "\n", "\r\n", "<", ">", "/", "=", "\xc3\xa9", "\xe3\x80\x80", "\xe4\xb8\xad", "\xf0\x9f\x98\x80", "\xc2\xa0", "\xc2\x85", "]]>", "-->", "?>" };
        std::string text;
        for (int n = upTo (5); --n >= 0;)
        {
            if (chance (3))
                text += reference();
            else if (chance (8))
                text += quote == '"' ? "'" : "\"";
            else
                text += oneOf (all);
        }
        return text;
    }

    std::string text()
    {
        static const char* const all[] = { "x", "text", " ", "\t", "\r\n", "\r", "\n", "\v", "\f", ">", "\"", "'", "]]>", "?>", "\xc3\xa9", "\xe3\x80\x80", "\xe2\x80\x83", "\xc2\xa0", "<!-- within -->" };
        std::string text;
        for (int n = 1 + upTo (4); --n >= 0;)
            text += chance (4) ? reference() : oneOf (all);
        return text;
    }

    std::string element (int level, bool leftOpen = false)
    {
        static const char* const names[] = { "r", "a", "plugindata", "_x", "a:b", "n-1.2", "VALUE" };
        static const char* const attributeNames[] = { "v", "w", "name", "val", "x:y", "_" };
        static const char* const spaces[] = { " ", "  ", "\t", "\r\n", "\n " };

        const std::string name = oneOf (names);
        std::string tag = "<" + name;

        for (int n = upTo (4); --n >= 0;)
        {
            const char quote = chance (4) ? '\'' : '"';
            tag += oneOf (spaces) + oneOf (attributeNames) + (chance (4) ? " = " : "=") + quote + value (quote) + quote;
        }

        tag += chance (4) ? oneOf (spaces) : "";

        if (level > 4 || chance (4))
            return tag + "/>";

        std::string content;
        for (int n = upTo (5); --n >= 0;)
        {
            switch (upTo (5))
            {
                case 0:
                    content += element (level + 1);
                    break;
                case 1:
                    content += "<![CDATA[" + std::string (chance (3) ? "" : " <x> &amp; \r\n ") + "]]>";
                    break;
                case 2:
                    // An instruction, then only blanks and comments before a tag.
                    content += "<?p x?>" + std::string (chance (2) ? " \r\n<!-- c -->\t" : "") + element (level + 1);
                    break;
                case 3:
                    content += blanks();
                    break;
                default:
                    content += text();
                    break;
            }
        }

        return tag + ">" + content + (leftOpen ? "" : "</" + name + ">");
    }

    /** The text as UTF-16 (little-endian) with its byte-order mark. */
    static std::string utf16 (const std::string& text)
    {
        const auto wide = juce::String::createStringFromData (text.data(), (int) text.size());
        std::string bytes = "\xff\xfe";
        for (const auto* unit = wide.toUTF16().getAddress(); *unit != 0; ++unit)
        {
            bytes += (char) (*unit & 0xff);
            bytes += (char) (*unit >> 8);
        }
        return bytes;
    }

    std::mt19937 random;
};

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

        AcceptedXml generator { 73 };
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
