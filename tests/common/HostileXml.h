#pragma once

// XML files that users' folders have been found to hold and that the plug-in
// must read as absent: each once for a kind of file (its root element and one
// entry of it), so that every reader meets the same set. No JUCE here: the
// host tests use it too.

#include <cstddef>
#include <string>
#include <vector>

namespace kestra_test
{
struct HostileXml
{
    const char* what;
    std::string bytes;
};

inline const std::string xmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

/** The start tag of the root element, with the attributes that its kind
    needs to be read at all (a state's "magic", say). */
inline std::string startTag (const std::string& root, const std::string& rootAttributes)
{
    return "<" + root + (rootAttributes.empty() ? "" : " " + rootAttributes) + ">";
}

/** The root element holding one entry, nested levels deep below it (each
    level an element of its own, closed again): 60,000 levels are some 420 KB. */
inline std::string nestedXml (const std::string& root, const std::string& entry, int levels, const std::string& rootAttributes = {})
{
    std::string text = xmlDeclaration + startTag (root, rootAttributes) + entry;
    text.reserve (text.size() + (std::size_t) levels * 7 + root.size() + 4);

    for (int i = 0; i < levels; ++i)
        text += "<n>";
    for (int i = 0; i < levels; ++i)
        text += "</n>";

    return text + "</" + root + ">\n";
}

/** The root element holding one entry, after a document type declaration
    (what follows "<!DOCTYPE root"). */
inline std::string doctypeXml (const std::string& root, const std::string& doctype, const std::string& entry, const std::string& rootAttributes = {})
{
    return xmlDeclaration + "<!DOCTYPE " + root + " " + doctype + ">\n" + startTag (root, rootAttributes) + entry + "</" + root + ">\n";
}

/** The root element holding one entry, then text after an instruction. JUCE's
    parser steps back to that instruction for ever: the host hangs. */
inline std::string instructionBeforeTextXml (const std::string& root, const std::string& entry, const std::string& rootAttributes = {})
{
    return xmlDeclaration + startTag (root, rootAttributes) + entry + "<?p?>x</" + root + ">\n";
}

/** The root element holding one entry, then an element whose name JUCE's
    parser ends at a non-breaking space, so that it reads the value after it
    as markup: 60,000 levels that the text shows as one value, and a parser
    that recurses once per level overflows the host's stack. */
inline std::string nestingBehindANameXml (const std::string& root, const std::string& entry, const std::string& rootAttributes = {})
{
    std::string text = xmlDeclaration + startTag (root, rootAttributes) + entry + "<e\xc2\xa0 b=\"";
    for (int i = 0; i < 60000; ++i)
        text += "<n>";
    return text + "\"/></" + root + ">\n";
}

/** The root element holding one entry, then 60,000 levels of elements
    whose '<' and '>' are written in two bytes (0xC0 0xBC, 0xC0 0xBE), a form
    longer than their own: text to a check that reads bytes, markup to JUCE's
    parser, which reads them as the characters and recurses once per level. */
inline std::string nestingInOverlongFormsXml (const std::string& root, const std::string& entry, const std::string& rootAttributes = {})
{
    std::string text = xmlDeclaration + startTag (root, rootAttributes) + entry;
    for (int i = 0; i < 60000; ++i)
        text += "\xc0\xbcn\xc0\xbe";
    return text + "</" + root + ">\n";
}

/** The hostile files of one kind. `entry` is an entry of that kind whose one
    value is written "&x;"; `otherFile` is a file whose text (the entity x of a
    document type) must never reach that value; `maxBytes` is the kind's size
    bound; `rootAttributes` are what the root needs for the kind to be read. */
inline std::vector<HostileXml> hostileXmlFiles (const std::string& root, const std::string& entry, const std::string& otherFile, std::size_t maxBytes, const std::string& rootAttributes = {})
{
    std::string laughs = "[<!ENTITY l0 \"laugh\">";
    for (int i = 1; i <= 12; ++i)
    {
        laughs += "<!ENTITY l" + std::to_string (i) + " \"";
        for (int j = 0; j < 10; ++j)
            laughs += "&l" + std::to_string (i - 1) + ";";
        laughs += "\">";
    }
    laughs += "<!ENTITY x \"&l12;\">]";

    std::string many = xmlDeclaration + startTag (root, rootAttributes) + entry;
    for (int i = 0; i < 2000; ++i)
        many += "<e a=\"1\" b=\"2\"/>";
    many += "</" + root + ">\n";

    std::string oversized = xmlDeclaration + startTag (root, rootAttributes) + entry + "<!-- ";
    oversized.append (maxBytes, 'x');
    oversized += " --></" + root + ">\n";

    return {
        { "elements nested 60,000 deep", nestedXml (root, entry, 60000, rootAttributes) },
        { "a document type naming /dev/zero", doctypeXml (root, "SYSTEM \"/dev/zero\"", entry, rootAttributes) },
        { "a document type naming another file", doctypeXml (root, "SYSTEM \"" + otherFile + "\"", entry, rootAttributes) },
        { "an internal entity that expands without end", doctypeXml (root, laughs, entry, rootAttributes) },
        { "more elements and attributes than the bounds", many },
        { "over the size bound", oversized },
        { "an instruction before text inside an element", instructionBeforeTextXml (root, entry, rootAttributes) },
        { "nesting behind a name that the parser ends sooner", nestingBehindANameXml (root, entry, rootAttributes) },
        { "nesting in overlong UTF-8 forms", nestingInOverlongFormsXml (root, entry, rootAttributes) },
    };
}

/** An element that the reader accepts and that JUCE 7.0.5's one-line writer
    (XmlElement::toString with singleLine) crashes on, with the value that a
    settings entry holding it has: its text on one line. */
struct OneLineWriterFault
{
    const char* what;
    std::string element;
    std::string value;
};

/** JUCE's one-line writer writes an element that follows text as if line
    ends were on, and there reads the null line end of the one-line form: an
    element after text that holds an element, ends with one, or whose
    attributes pass the wrap length crashed the host, whether a settings
    value held it as an element or as text that reads as one. */
inline std::vector<OneLineWriterFault> oneLineWriterFaults()
{
    const std::string longValue (40, 'v');
    const std::string longAttributes = "<a>t<b c=\"" + longValue + "\" d=\"" + longValue + "\" e=\"" + longValue + "\"/></a>";
    const std::string deeper = "<W a=\"1\"><X>t &amp; u<Y><Z><V/></Z></Y>w</X></W>";

    return {
        { "text, then an element that has a child", "<X>t<Y><Z/></Y></X>", "<X>t<Y><Z/></Y></X>" },
        { "CDATA, then an element that has a child", "<X><![CDATA[t]]><Y><Z/></Y></X>", "<X>t<Y><Z/></Y></X>" },
        { "text, then an element with three long attributes", longAttributes, longAttributes },
        { "text, then an element that ends with an element", "<X>t<Y>u<Z/></Y></X>", "<X>t<Y>u<Z/></Y></X>" },
        { "the same a level further down", deeper, deeper },
    };
}

/** What the other file of hostileXmlFiles holds: the entity x, with the value
    that must not arrive. */
inline std::string otherFileText (const std::string& value)
{
    return "<!ENTITY x \"" + value + "\">";
}
} // namespace kestra_test
