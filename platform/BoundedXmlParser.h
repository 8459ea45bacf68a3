#pragma once

#include "platform/BoundedXml.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace zelk::platform
{
/** Reads XML text into JUCE's element tree in one pass, checking it against
    the bounds of its kind as it goes; parseBoundedXml's reader.

    What it accepts, it reads exactly as JUCE's XmlDocument reads it (the same
    elements, attributes in their order, text and CDATA elements, blank text
    left out, JUCE's entities and its reading of unknown ones), at a cost in
    proportion to the text: JUCE appends every reference of an attribute
    value to the whole value read so far, so that a value made of references
    costs time by the square of their number.

    It refuses, whole, what JUCE's parser could be hurt by or would read
    otherwise than the check: nesting deeper or more elements, attributes and
    CDATA sections than the bounds, any "<!" other than a comment or a CDATA
    section (a document type declaration, say), a reference that is not a
    name or a character number closed by ';', names beyond ASCII, an
    instruction inside an element followed by text, malformed tags, and
    characters written in a longer UTF-8 form than their own. Character
    numbers may have any number of leading zeros.

    One parser per text; the text must outlive it. Any thread. */
class BoundedXmlParser
{
public:
    BoundedXmlParser (const juce::String& textToRead, const XmlBounds& boundsToKeep);

    /** The document element, or null when the text breaks a rule or a bound,
        holds no element, or leaves the document element open. */
    [[nodiscard]] std::unique_ptr<juce::XmlElement> parse();

private:
    enum class Stage
    {
        beforeRoot,
        inRoot,
        afterRoot // read on only to check the rest
    };

    /** An element whose end tag is still to come. Its children are attached
        when it closes: JUCE appends a child by walking to the last one. */
    struct OpenElement
    {
        std::unique_ptr<juce::XmlElement> element;
        std::vector<std::unique_ptr<juce::XmlElement>> children;
    };

    struct Attribute
    {
        std::size_t nameStart = 0, nameEnd = 0;
        juce::String value;
    };

    bool hasShortestFormsOnly() const noexcept;

    bool startsWith (std::size_t at, const char* prefix) const noexcept;
    std::size_t find (std::size_t from, const char* what) const noexcept;
    void skipSpace (std::size_t& i) const noexcept;
    using CharacterTest = bool (*) (unsigned char) noexcept;
    bool readName (std::size_t& i, CharacterTest isStart, CharacterTest isCharacter) const noexcept;
    bool readName (std::size_t& i) const noexcept;
    bool readReferenceName (std::size_t& i) const noexcept;
    bool takeItem() noexcept;

    bool readReference (std::size_t& i, std::string* decoded) const;
    bool readQuotedValue (std::size_t& i, juce::String* value);
    bool readOpenTag (std::size_t& i);
    bool skipBlankBeforeRoot (std::size_t& i) const noexcept;
    void readText (std::size_t& i);
    void noteTextContent (std::size_t from) noexcept;
    void endText();

    bool openElement (std::size_t nameStart, std::size_t nameEnd, bool isEmptyElement);
    std::unique_ptr<juce::XmlElement> makeElement (std::size_t nameStart, std::size_t nameEnd) const;
    void closeElement();
    void addChild (std::unique_ptr<juce::XmlElement> child);

    const juce::String source; // holds the text below
    const char* const text;
    const std::size_t size;
    const XmlBounds bounds;
    int itemsLeft;
    int depth = 0; // elements open, the document element's siblings after it included
    Stage stage = Stage::beforeRoot;

    std::vector<OpenElement> open;
    std::unique_ptr<juce::XmlElement> root;
    std::vector<Attribute> attributes; // of the start tag being read
    std::string valueBytes; // of the attribute value being read
    std::string textBytes; // of the stretch of text being read
    bool textHasContent = false; // something other than blanks: JUCE keeps it
};
} // namespace zelk::platform
