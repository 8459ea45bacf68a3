#pragma once

// Random XML that the bounded reader accepts (platform/BoundedXml.h), for the
// tests that compare its trees with JUCE's parser and those that write such
// trees back. The same seed gives the same documents.

#include <juce_core/juce_core.h>

#include <random>
#include <string>

namespace kestra_test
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
} // namespace kestra_test
