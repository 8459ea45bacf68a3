#include "platform/BoundedXmlParser.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>

namespace zelk::platform
{
namespace
{
constexpr std::size_t notFound = std::numeric_limits<std::size_t>::max();
constexpr long long maxCodePoint = 0x10FFFF; // the last Unicode code point

// Blanks inside a tag. JUCE's parser skips more there (and in the text
// between elements it asks the host's locale what a blank is), but what the
// check accepts between names, '=' and values are these.
bool isSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Names of elements and attributes: ASCII letters, digits and "_:-.",
// not starting with a digit, '-' or '.'. JUCE's parser reads the same
// ASCII names, but whether a character beyond ASCII belongs to a name it
// asks the host's locale (and never for U+0080 to U+009F): where it ends a
// name sooner than a check would, it reads on from there, and the attribute
// values that follow become markup to it, nested as deep as they like.
bool isNameStart (unsigned char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
}

bool isNameCharacter (unsigned char c) noexcept
{
    return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// A reference's name is read by the parser up to its ';', whatever it
// holds, so letters beyond ASCII do no harm there.
bool isReferenceNameStart (unsigned char c) noexcept { return isNameStart (c) || c >= 0x80; }
bool isReferenceNameCharacter (unsigned char c) noexcept { return isNameCharacter (c) || c >= 0x80; }

int digitValue (char c, bool hex) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';

    if (hex && c >= 'a' && c <= 'f')
        return c - 'a' + 10;

    if (hex && c >= 'A' && c <= 'F')
        return c - 'A' + 10;

    return -1;
}

/** Whether the UTF-8 text holds anything JUCE counts as more than a blank
    (it asks the host's locale). */
bool holdsNonBlank (const char* begin, const char* end) noexcept
{
    for (juce::CharPointer_UTF8 p (begin); p.getAddress() < end;)
        if (! juce::CharacterFunctions::isWhitespace (p.getAndAdvance()))
            return true;

    return false;
}

juce::String stringOf (const std::string& utf8)
{
    return juce::String (juce::CharPointer_UTF8 (utf8.data()), juce::CharPointer_UTF8 (utf8.data() + utf8.size()));
}
} // namespace

BoundedXmlParser::BoundedXmlParser (const juce::String& textToRead, const XmlBounds& boundsToKeep)
    : source (textToRead)
    , text (source.toRawUTF8())
    , size (std::strlen (text))
    , bounds (boundsToKeep)
    , itemsLeft (boundsToKeep.maxItems)
{
}

std::unique_ptr<juce::XmlElement> BoundedXmlParser::parse()
{
    if (! hasShortestFormsOnly())
        return {};

    std::size_t i = 0;

    // Inside an element, JUCE's parser skips blanks, comments and
    // instructions looking for the next tag; when it finds text instead, it
    // steps back to read that stretch as text, but its text reading stops at
    // an instruction: it steps back to the same instruction again and again,
    // for ever. So after an instruction inside an element, only blanks,
    // comments, instructions and then a tag may come. (Before and after the
    // document element it only skips them.)
    bool afterInstruction = false;

    while (i < size)
    {
        if (text[i] == '&')
        {
            // Before the document element JUCE finds no element at all.
            if (afterInstruction || stage == Stage::beforeRoot)
                return {};

            const auto from = textBytes.size();

            if (! readReference (i, stage == Stage::inRoot ? &textBytes : nullptr))
                return {};

            if (stage == Stage::inRoot)
                noteTextContent (from);

            continue;
        }

        if (text[i] != '<')
        {
            if (afterInstruction)
            {
                // Blanks only, and a stretch of blanks is left out.
                if (! isSpace (text[i]))
                    return {};
                ++i;
            }
            else if (stage == Stage::beforeRoot)
            {
                if (! skipBlankBeforeRoot (i))
                    return {};
            }
            else if (stage == Stage::inRoot)
            {
                readText (i);
            }
            else
            {
                ++i;
            }

            continue;
        }

        // A comment is skipped, within text as well: the text goes on after it.
        if (startsWith (i, "<!--"))
        {
            const auto end = find (i + 4, "-->");
            i = end == notFound ? notFound : end + 3;
        }
        else if (startsWith (i, "<?"))
        {
            endText();
            const auto end = find (i + 2, "?>");
            i = end == notFound ? notFound : end + 2;
            afterInstruction = depth > 0;
        }
        else
        {
            afterInstruction = false;
            endText();

            if (startsWith (i, "<![CDATA["))
            {
                const auto end = takeItem() ? find (i + 9, "]]>") : notFound;

                if (end == notFound || stage == Stage::beforeRoot)
                    return {};

                if (stage == Stage::inRoot)
                    addChild (std::unique_ptr<juce::XmlElement> (juce::XmlElement::createTextElement (juce::String (juce::CharPointer_UTF8 (text + i + 9), juce::CharPointer_UTF8 (text + end)))));

                i = end + 3;
            }
            else if (startsWith (i, "<!"))
            {
                return {}; // a document type declaration: never written, refused
            }
            else if (startsWith (i, "</"))
            {
                if (--depth < 0)
                    return {};

                // JUCE reads an end tag up to its '>', as the end of the
                // element open, whatever name it holds.
                const auto end = find (i + 2, ">");
                i = end == notFound ? notFound : end + 1;

                if (stage == Stage::inRoot)
                    closeElement();
            }
            else if (! readOpenTag (i))
            {
                return {};
            }
        }

        if (i == notFound)
            return {};
    }

    // No document element, or one left open: JUCE gives none either.
    if (stage != Stage::afterRoot)
        return {};

    return std::move (root);
}

/** JUCE's parser steps through the text character by character, and reads a
    character written in a longer form than its own (0xC0 0xBC for '<') as
    the character: markup, quotes and ends of text that the check, reading
    bytes, would not see. Its test of UTF-8 lets such forms through. The text
    reaches here as JUCE decoded it (from UTF-16 it may hold halves of
    surrogate pairs, each in three bytes, which JUCE reads as characters of
    their own: they are kept). */
bool BoundedXmlParser::hasShortestFormsOnly() const noexcept
{
    for (std::size_t i = 0; i < size;)
    {
        const auto lead = (unsigned char) text[i];

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        const auto second = i + 1 < size ? (unsigned char) text[i + 1] : 0;
        std::size_t length = 0;

        if (lead >= 0xc2 && lead <= 0xdf)
            length = 2;
        else if (lead >= 0xe0 && lead <= 0xef && (lead != 0xe0 || second >= 0xa0))
            length = 3;
        else if (lead >= 0xf0 && lead <= 0xf4 && (lead != 0xf0 || second >= 0x90) && (lead != 0xf4 || second < 0x90))
            length = 4;
        else
            return false;

        if (i + length > size)
            return false;

        for (std::size_t k = 1; k < length; ++k)
            if (((unsigned char) text[i + k] & 0xc0) != 0x80)
                return false;

        i += length;
    }

    return true;
}

bool BoundedXmlParser::startsWith (std::size_t at, const char* prefix) const noexcept
{
    const auto length = std::strlen (prefix);
    return at + length <= size && std::memcmp (text + at, prefix, length) == 0;
}

/** Where `what` next starts, from `from` on, or notFound. */
std::size_t BoundedXmlParser::find (std::size_t from, const char* what) const noexcept
{
    if (from > size)
        return notFound;

    const auto at = std::string_view (text + from, size - from).find (what);
    return at == std::string_view::npos ? notFound : from + at;
}

void BoundedXmlParser::skipSpace (std::size_t& i) const noexcept
{
    while (i < size && isSpace (text[i]))
        ++i;
}

bool BoundedXmlParser::readName (std::size_t& i, CharacterTest isStart, CharacterTest isCharacter) const noexcept
{
    if (i >= size || ! isStart ((unsigned char) text[i]))
        return false;

    while (i < size && isCharacter ((unsigned char) text[i]))
        ++i;

    return true;
}

bool BoundedXmlParser::readName (std::size_t& i) const noexcept
{
    return readName (i, isNameStart, isNameCharacter);
}

bool BoundedXmlParser::readReferenceName (std::size_t& i) const noexcept
{
    return readName (i, isReferenceNameStart, isReferenceNameCharacter);
}

/** Counts one element, attribute or CDATA section against the bounds. */
bool BoundedXmlParser::takeItem() noexcept { return itemsLeft-- > 0; }

/** A reference at i (on its '&'), moving i past it, its character(s) appended
    to `decoded` when given: a name or a character number, closed by ';' at
    once. JUCE's parser reads on past anything else (to the next ';'
    anywhere, or a dozen characters on), and would see what follows, close
    tags included, as part of the reference. */
bool BoundedXmlParser::readReference (std::size_t& i, std::string* decoded) const
{
    const auto nameStart = ++i;

    if (i < size && text[i] == '#')
    {
        ++i;
        const bool hex = i < size && (text[i] == 'x' || text[i] == 'X');
        i += hex ? 1 : 0;

        // Read whole, leading zeros and all. (JUCE's parser stops after 8
        // hexadecimal or 12 decimal digits and reads the rest as text.)
        long long codePoint = 0;
        int digits = 0;

        for (; i < size && digitValue (text[i], hex) >= 0; ++i, ++digits)
            if (codePoint <= maxCodePoint)
                codePoint = codePoint * (hex ? 16 : 10) + digitValue (text[i], hex);

        if (digits == 0 || codePoint == 0 || codePoint > maxCodePoint || i >= size || text[i] != ';')
            return false;

        ++i;

        if (decoded != nullptr)
        {
            char bytes[4];
            juce::CharPointer_UTF8 end (bytes);
            end.write ((juce::juce_wchar) codePoint);
            decoded->append (bytes, end.getAddress());
        }

        return true;
    }

    if (! readReferenceName (i) || i >= size || text[i] != ';')
        return false;

    const auto nameEnd = i++;

    if (decoded == nullptr)
        return true;

    // JUCE's five, in any case; any other name stands for itself (JUCE
    // reads it in a document type declaration, which is refused). JUCE
    // compares through the host's locale, in which a letter beyond ASCII may
    // have an ASCII capital (a long s, an S): such a name is compared as JUCE
    // compares it, an ASCII one as ASCII, which is quicker and the same.
    const std::string_view name (text + nameStart, nameEnd - nameStart);
    const bool isAscii = std::all_of (name.begin(), name.end(), [] (char c)
        { return (unsigned char) c < 0x80; });

    const auto isEntity = [&] (std::string_view entityAndSemicolon)
    {
        if (! isAscii)
            return juce::CharPointer_UTF8 (name.data()).compareIgnoreCaseUpTo (juce::CharPointer_ASCII (entityAndSemicolon.data()), (int) entityAndSemicolon.size()) == 0;

        const auto entity = entityAndSemicolon.substr (0, entityAndSemicolon.size() - 1);
        return name.size() == entity.size() && std::equal (name.begin(), name.end(), entity.begin(), [] (char a, char b)
                   { return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b; });
    };

    if (isEntity ("amp;"))
        *decoded += '&';
    else if (isEntity ("quot;"))
        *decoded += '"';
    else if (isEntity ("apos;"))
        *decoded += '\'';
    else if (isEntity ("lt;"))
        *decoded += '<';
    else if (isEntity ("gt;"))
        *decoded += '>';
    else
        decoded->append (name);

    return true;
}

/** A quoted attribute value at i (on its opening quote); moves i past it,
    decoding it into `value` when given. JUCE takes it as it stands: line
    ends and blanks are kept. */
bool BoundedXmlParser::readQuotedValue (std::size_t& i, juce::String* value)
{
    const auto quote = text[i++];
    valueBytes.clear();

    while (i < size && text[i] != quote)
    {
        if (text[i] == '&')
        {
            if (! readReference (i, value != nullptr ? &valueBytes : nullptr))
                return false;

            continue;
        }

        const auto start = i;

        while (i < size && text[i] != quote && text[i] != '&')
            ++i;

        if (value != nullptr)
            valueBytes.append (text + start, i - start);
    }

    if (i >= size)
        return false;

    ++i;

    if (value != nullptr)
        *value = stringOf (valueBytes);

    return true;
}

/** An element's start tag at i (on its '<'); moves i past it. */
bool BoundedXmlParser::readOpenTag (std::size_t& i)
{
    const auto nameStart = ++i;

    if (! takeItem() || ! readName (i))
        return false;

    const auto nameEnd = i;
    const bool build = stage != Stage::afterRoot;
    attributes.clear();

    for (;;)
    {
        skipSpace (i);

        if (i >= size)
            return false;

        if (text[i] == '/' || text[i] == '>')
        {
            const bool isEmptyElement = text[i] == '/';

            if (isEmptyElement && (i + 1 >= size || text[i + 1] != '>'))
                return false;

            i += isEmptyElement ? 2 : 1;

            if (depth + 1 > bounds.maxDepth)
                return false;

            if (! isEmptyElement)
                ++depth;

            return ! build || openElement (nameStart, nameEnd, isEmptyElement);
        }

        Attribute attribute;
        attribute.nameStart = i;

        if (! takeItem() || ! readName (i))
            return false;

        attribute.nameEnd = i;

        skipSpace (i);
        if (i >= size || text[i] != '=')
            return false;

        ++i;
        skipSpace (i);
        if (i >= size || (text[i] != '"' && text[i] != '\''))
            return false;

        if (! readQuotedValue (i, build ? &attribute.value : nullptr))
            return false;

        if (build)
            attributes.push_back (std::move (attribute));
    }
}

/** Before the document element JUCE's parser skips what its host's locale
    calls blanks (and comments and instructions); anything else there means
    that there is no element. */
bool BoundedXmlParser::skipBlankBeforeRoot (std::size_t& i) const noexcept
{
    juce::CharPointer_UTF8 p (text + i);

    if (! p.isWhitespace())
        return false;

    ++p;
    i = (std::size_t) (p.getAddress() - text);
    return true;
}

/** Characters of text inside the document element, from i up to the next
    markup or reference. JUCE reads a CR LF, and a CR alone, as one LF. */
void BoundedXmlParser::readText (std::size_t& i)
{
    while (i < size && text[i] != '<' && text[i] != '&')
    {
        if (text[i] == '\r')
        {
            if (i + 1 >= size || text[i + 1] != '\n')
                textBytes += '\n';

            ++i;
            continue;
        }

        const auto start = i;

        if (textHasContent)
        {
            while (i < size && text[i] != '<' && text[i] != '&' && text[i] != '\r')
                ++i;
        }
        else
        {
            juce::CharPointer_UTF8 p (text + i);
            textHasContent = ! p.isWhitespace();
            ++p;
            i = (std::size_t) (p.getAddress() - text);
        }

        textBytes.append (text + start, i - start);
    }
}

void BoundedXmlParser::noteTextContent (std::size_t from) noexcept
{
    if (! textHasContent)
        textHasContent = holdsNonBlank (textBytes.data() + from, textBytes.data() + textBytes.size());
}

/** Ends the stretch of text being read, at markup other than a comment: JUCE
    keeps it as a text element unless it holds blanks only. */
void BoundedXmlParser::endText()
{
    if (textHasContent)
        addChild (std::unique_ptr<juce::XmlElement> (juce::XmlElement::createTextElement (stringOf (textBytes))));

    textBytes.clear();
    textHasContent = false;
}

bool BoundedXmlParser::openElement (std::size_t nameStart, std::size_t nameEnd, bool isEmptyElement)
{
    auto element = makeElement (nameStart, nameEnd);

    if (element == nullptr)
        return false;

    if (! isEmptyElement)
    {
        open.push_back ({ std::move (element), {} });
        stage = Stage::inRoot;
    }
    else if (stage == Stage::beforeRoot)
    {
        root = std::move (element);
        stage = Stage::afterRoot;
    }
    else
    {
        addChild (std::move (element));
    }

    return true;
}

/** The element of the start tag just read, with its attributes in their
    order. JUCE keeps an attribute that a tag repeats as often as the tag
    holds it (its readers find the first, a state takes the last), which no
    public member of its element can make: such an element comes from JUCE's
    own parser, given the tag with empty values, and the values are set in
    place. */
std::unique_ptr<juce::XmlElement> BoundedXmlParser::makeElement (std::size_t nameStart, std::size_t nameEnd) const
{
    const auto nameOf = [this] (const Attribute& a)
    { return std::string_view (text + a.nameStart, a.nameEnd - a.nameStart); };

    bool repeatsAName = false;

    if (attributes.size() > 1)
    {
        std::vector<std::string_view> names;
        names.reserve (attributes.size());
        for (const auto& a : attributes)
            names.push_back (nameOf (a));

        std::sort (names.begin(), names.end());
        repeatsAName = std::adjacent_find (names.begin(), names.end()) != names.end();
    }

    if (! repeatsAName)
    {
        auto element = std::make_unique<juce::XmlElement> (juce::String::CharPointerType (text + nameStart), juce::String::CharPointerType (text + nameEnd));

        for (const auto& a : attributes)
            element->setAttribute (juce::Identifier (juce::String::CharPointerType (text + a.nameStart), juce::String::CharPointerType (text + a.nameEnd)), a.value);

        return element;
    }

    // Checked ASCII names and empty values: nothing in it for JUCE's parser
    // to trip over, and its time in proportion to the tag.
    std::string tag = "<" + std::string (text + nameStart, nameEnd - nameStart);
    for (const auto& a : attributes)
        tag.append (" ").append (nameOf (a)).append ("=\"\"");
    tag += "/>";

    auto element = juce::XmlDocument::parse (juce::String::fromUTF8 (tag.data(), (int) tag.size()));

    if (element == nullptr || element->getNumAttributes() != (int) attributes.size())
        return {};

    // The values are the element's own strings, reached by index.
    for (int k = 0; k < (int) attributes.size(); ++k)
        const_cast<juce::String&> (element->getAttributeValue (k)) = attributes[(std::size_t) k].value;

    return element;
}

/** Ends the innermost open element: it becomes the document element or its
    parent's last child. */
void BoundedXmlParser::closeElement()
{
    auto closing = std::move (open.back());
    open.pop_back();

    // Put in front, last first: each in one step.
    for (auto child = closing.children.rbegin(); child != closing.children.rend(); ++child)
        closing.element->prependChildElement (child->release());

    if (open.empty())
    {
        root = std::move (closing.element);
        stage = Stage::afterRoot;
    }
    else
    {
        addChild (std::move (closing.element));
    }
}

void BoundedXmlParser::addChild (std::unique_ptr<juce::XmlElement> child)
{
    open.back().children.push_back (std::move (child));
}
} // namespace zelk::platform
