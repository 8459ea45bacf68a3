#pragma once

// A JUCE element tree written out exactly, one line per element or text
// element, attribute values and texts byte for byte (bytes outside printable
// ASCII as \xNN), so that two readers' trees compare as texts and a
// difference shows where it lies.

#include <juce_core/juce_core.h>

#include <cstdio>
#include <string>

namespace kestra_test
{
inline void appendExactly (std::string& out, const juce::String& text)
{
    const auto* bytes = text.toRawUTF8();

    for (std::size_t i = 0; i < text.getNumBytesAsUTF8(); ++i)
    {
        const auto c = (unsigned char) bytes[i];

        if (c < 0x20 || c >= 0x7f || c == '\\' || c == '"')
        {
            char escaped[8];
            std::snprintf (escaped, sizeof (escaped), "\\x%02x", c);
            out += escaped;
        }
        else
        {
            out += (char) c;
        }
    }
}

/** The tree below `element`, "(none)" for no element. */
inline std::string xmlTreeText (const juce::XmlElement* element, int level = 0)
{
    if (element == nullptr)
        return "(none)\n";

    std::string out ((std::size_t) level * 2, ' ');

    if (element->isTextElement())
    {
        out += "text \"";
        appendExactly (out, element->getText());
        return out + "\"\n";
    }

    out += "<" + element->getTagName().toStdString();

    for (int i = 0; i < element->getNumAttributes(); ++i)
    {
        out += " " + element->getAttributeName (i).toStdString() + "=\"";
        appendExactly (out, element->getAttributeValue (i));
        out += "\"";
    }

    out += ">\n";

    for (const auto* child : element->getChildIterator())
        out += xmlTreeText (child, level + 1);

    return out;
}
} // namespace kestra_test
