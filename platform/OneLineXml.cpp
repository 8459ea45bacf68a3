#include "platform/OneLineXml.h"

#include <string>
#include <string_view>

namespace zelk::platform
{
namespace
{
/** The characters that JUCE writes as they are; every other one becomes a
    reference (or one of its four entities). */
constexpr bool isWrittenAsItIs (juce::juce_wchar c) noexcept
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;

    for (const char legal : std::string_view (" .,;:-()_+=?!$#@[]/|*%~{}'\\"))
        if (c == (juce::juce_wchar) legal)
            return true;

    return false;
}

/** As JUCE's writer escapes them: line ends stay as they are in text and
    become references in attribute values. */
void appendEscaped (std::string& out, const juce::String& text, bool inAttribute)
{
    for (auto t = text.getCharPointer(); ! t.isEmpty();)
    {
        const auto c = t.getAndAdvance();

        if (isWrittenAsItIs (c))
        {
            out += (char) c;
            continue;
        }

        switch (c)
        {
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '\n':
            case '\r':
                if (! inAttribute)
                {
                    out += (char) c;
                    break;
                }
                [[fallthrough]];
            default:
                out += "&#" + std::to_string ((int) c) + ";";
                break;
        }
    }
}

void appendElement (std::string& out, const juce::XmlElement& element)
{
    if (element.isTextElement())
    {
        appendEscaped (out, element.getText(), false);
        return;
    }

    out += '<';
    out += element.getTagName().toStdString();

    for (int i = 0; i < element.getNumAttributes(); ++i)
    {
        out += ' ';
        out += element.getAttributeName (i).toStdString();
        out += "=\"";
        appendEscaped (out, element.getAttributeValue (i), true);
        out += '"';
    }

    if (element.getFirstChildElement() == nullptr)
    {
        out += "/>";
        return;
    }

    out += '>';

    for (const auto* child : element.getChildIterator())
        appendElement (out, *child);

    out += "</";
    out += element.getTagName().toStdString();
    out += '>';
}

/** JUCE's writer writes an element that follows text as if line ends were
    on: true when, so written, it reaches no line end. One comes before an
    attribute once those before it take more than the wrap length, before a
    child element that follows no text, and before the end tag after a child
    element. A child element after text is written the same way in turn. */
bool writesAfterTextWithoutALineEnd (const juce::XmlElement& element)
{
    if (element.isTextElement())
        return true;

    const auto wrapLength = (std::size_t) juce::XmlElement::TextFormat().lineWrapLength;
    std::size_t lineLength = 0;

    for (int i = 0; i < element.getNumAttributes(); ++i)
    {
        if (lineLength > wrapLength)
            return false;

        // ' ', the name, '="', the value, '"'.
        std::string value;
        appendEscaped (value, element.getAttributeValue (i), true);
        lineLength += 4 + element.getAttributeName (i).getNumBytesAsUTF8() + value.size();
    }

    bool lastWasText = false;

    for (const auto* child : element.getChildIterator())
    {
        if (child->isTextElement())
        {
            lastWasText = true;
            continue;
        }

        if (! lastWasText || ! writesAfterTextWithoutALineEnd (*child))
            return false;

        lastWasText = false;
    }

    return element.getFirstChildElement() == nullptr || lastWasText;
}
} // namespace

bool jucesOneLineWriterCanWrite (const juce::XmlElement& element)
{
    bool lastWasText = false;

    for (const auto* child : element.getChildIterator())
    {
        if (child->isTextElement())
        {
            lastWasText = true;
            continue;
        }

        if (! (lastWasText ? writesAfterTextWithoutALineEnd (*child) : jucesOneLineWriterCanWrite (*child)))
            return false;

        lastWasText = false;
    }

    return true;
}

juce::String oneLineXmlOf (const juce::XmlElement& element)
{
    std::string out;
    appendElement (out, element);
    return juce::String::fromUTF8 (out.data(), (int) out.size());
}
} // namespace zelk::platform
