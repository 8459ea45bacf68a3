#include "platform/BoundedXml.h"

#include "platform/FileReadCalls.h"
#include "platform/FileSystemEntries.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace zelk::platform
{
namespace
{
/** Checks XML text before JUCE's parser sees it. Accepts what the plug-ins
    write and what users write by hand; refuses what could hurt: nesting deeper
    than the bounds, more elements, attributes and CDATA sections than the
    bounds (each one becomes a node that the readers search), any "<!" other
    than comments and CDATA sections, references other than a name or a
    character number closed by ';', names beyond ASCII, an instruction inside
    an element that text follows, and malformed tags. What it accepts, the
    parser reads as it does, in one pass: element by element, to the same
    depth. */
class XmlPreflight
{
public:
    XmlPreflight (const char* textToCheck, std::size_t numBytes, const XmlBounds& boundsToKeep) noexcept
        : text (textToCheck), size (numBytes), bounds (boundsToKeep), itemsLeft (boundsToKeep.maxItems)
    {
    }

    bool isAcceptable() noexcept
    {
        std::size_t i = 0;
        int depth = 0;

        // Inside an element, the parser skips blanks, comments and
        // instructions looking for the next tag; when it finds text instead,
        // it steps back to read that stretch as text, but its text reading
        // stops at an instruction: it steps back to the same instruction
        // again and again, for ever. So after an instruction inside an
        // element, only blanks, comments, instructions and then a tag may
        // come. (Before and after the root element it only skips them.)
        bool afterInstruction = false;

        while (i < size)
        {
            if (text[i] == '&')
            {
                if (afterInstruction || ! skipReference (i))
                    return false;
                continue;
            }

            if (text[i] != '<')
            {
                if (afterInstruction && ! isSpace (text[i]))
                    return false;

                ++i;
                continue;
            }

            if (startsWith (i, "<!--"))
                i = skipPast (i + 4, "-->");
            else if (startsWith (i, "<?"))
            {
                i = skipPast (i + 2, "?>");
                afterInstruction = depth > 0;
            }
            else
            {
                afterInstruction = false;

                if (startsWith (i, "<![CDATA["))
                    i = takeItem() ? skipPast (i + 9, "]]>") : notFound;
                else if (startsWith (i, "<!"))
                    return false; // a document type declaration: never written, refused
                else if (startsWith (i, "</"))
                {
                    if (--depth < 0)
                        return false;
                    i = skipPast (i + 2, ">");
                }
                else if (! readOpenTag (i, depth))
                    return false;
            }

            if (i == notFound)
                return false;
        }

        return true;
    }

private:
    static constexpr std::size_t notFound = std::numeric_limits<std::size_t>::max();
    static constexpr long long maxCodePoint = 0x10FFFF; // the last Unicode code point

    bool startsWith (std::size_t at, const char* prefix) const noexcept
    {
        const auto length = std::strlen (prefix);
        return at + length <= size && std::memcmp (text + at, prefix, length) == 0;
    }

    std::size_t skipPast (std::size_t from, const char* what) const noexcept
    {
        const auto length = std::strlen (what);

        for (auto i = from; i + length <= size; ++i)
            if (std::memcmp (text + i, what, length) == 0)
                return i + length;

        return notFound;
    }

    static bool isSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    void skipSpace (std::size_t& i) const noexcept
    {
        while (i < size && isSpace (text[i]))
            ++i;
    }

    // Names of elements and attributes: ASCII letters, digits and "_:-.",
    // not starting with a digit, '-' or '.'. JUCE's parser reads the same
    // ASCII names, but whether a character beyond ASCII belongs to a name it
    // asks the host's locale (and never for U+0080 to U+009F): where it ends
    // a name sooner than a check would, it reads on from there, and the
    // attribute values that follow become markup to it, nested as deep as
    // they like.
    static bool isNameStart (unsigned char c) noexcept
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
    }

    static bool isNameCharacter (unsigned char c) noexcept
    {
        return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
    }

    // A reference's name is read by the parser up to its ';', whatever it
    // holds, so letters beyond ASCII do no harm there.
    static bool isReferenceNameStart (unsigned char c) noexcept { return isNameStart (c) || c >= 0x80; }
    static bool isReferenceNameCharacter (unsigned char c) noexcept { return isNameCharacter (c) || c >= 0x80; }

    bool readName (std::size_t& i) const noexcept
    {
        if (i >= size || ! isNameStart ((unsigned char) text[i]))
            return false;

        while (i < size && isNameCharacter ((unsigned char) text[i]))
            ++i;

        return true;
    }

    bool readReferenceName (std::size_t& i) const noexcept
    {
        if (i >= size || ! isReferenceNameStart ((unsigned char) text[i]))
            return false;

        while (i < size && isReferenceNameCharacter ((unsigned char) text[i]))
            ++i;

        return true;
    }

    static int digitValue (char c, bool hex) noexcept
    {
        if (c >= '0' && c <= '9')
            return c - '0';

        if (hex && c >= 'a' && c <= 'f')
            return c - 'a' + 10;

        if (hex && c >= 'A' && c <= 'F')
            return c - 'A' + 10;

        return -1;
    }

    /** A reference at i (on its '&'), moving i past it: a name or a character
        number, closed by ';' at once. JUCE's parser reads on past anything
        else (to the next ';' anywhere, or a dozen characters on), and would
        see what follows, close tags included, as part of the reference. */
    bool skipReference (std::size_t& i) const noexcept
    {
        ++i;

        if (i < size && text[i] == '#')
        {
            ++i;
            const bool hex = i < size && (text[i] == 'x' || text[i] == 'X');
            i += hex ? 1 : 0;

            // The parser reads at most 8 hexadecimal or 12 decimal digits.
            const int maxDigits = hex ? 8 : 12;
            long long codePoint = 0;
            int digits = 0;

            for (; i < size && digitValue (text[i], hex) >= 0; ++i)
            {
                if (++digits > maxDigits)
                    return false;

                codePoint = codePoint * (hex ? 16 : 10) + digitValue (text[i], hex);
            }

            if (digits == 0 || codePoint == 0 || codePoint > maxCodePoint)
                return false;
        }
        else if (! readReferenceName (i))
        {
            return false;
        }

        if (i >= size || text[i] != ';')
            return false;

        ++i;
        return true;
    }

    /** A quoted attribute value at i (on its opening quote); moves i past it. */
    bool skipQuoted (std::size_t& i) const noexcept
    {
        const auto quote = text[i++];

        while (i < size && text[i] != quote)
        {
            if (text[i] != '&')
                ++i;
            else if (! skipReference (i))
                return false;
        }

        if (i >= size)
            return false;

        ++i;
        return true;
    }

    /** Counts one element, attribute or CDATA section against the bounds. */
    bool takeItem() noexcept { return itemsLeft-- > 0; }

    /** An element's start tag at i (on its '<'); moves i past it. */
    bool readOpenTag (std::size_t& i, int& depth) noexcept
    {
        ++i;
        if (! takeItem() || ! readName (i))
            return false;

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

                return true;
            }

            if (! takeItem() || ! readName (i))
                return false;

            skipSpace (i);
            if (i >= size || text[i] != '=')
                return false;

            ++i;
            skipSpace (i);
            if (i >= size || (text[i] != '"' && text[i] != '\''))
                return false;

            if (! skipQuoted (i))
                return false;
        }
    }

    const char* text;
    std::size_t size;
    const XmlBounds& bounds;
    int itemsLeft;
};

/** Closes the descriptor when it goes. */
struct ScopedDescriptor
{
    explicit ScopedDescriptor (int fd) noexcept
        : descriptor (fd) {}
    ~ScopedDescriptor()
    {
        if (descriptor >= 0)
            ::close (descriptor);
    }

    ScopedDescriptor (const ScopedDescriptor&) = delete;
    ScopedDescriptor& operator= (const ScopedDescriptor&) = delete;

    const int descriptor;
};

/** Reads at most limit + 1 bytes, so that more than the limit shows; false,
    with errno set, when the file cannot be read. The buffer is as large as
    the file was when it was measured, and one byte more to see it grow; it
    grows only while the file does, and never past limit + 1. */
bool readUpTo (int descriptor, std::size_t measuredSize, std::size_t limit, std::vector<char>& bytes)
{
    bytes.resize (std::min (measuredSize, limit) + 1);
    std::size_t got = 0;

    while (got < bytes.size())
    {
        const auto result = readFromFile (descriptor, bytes.data() + got, bytes.size() - got);

        if (result == 0)
            break;

        if (result < 0)
        {
            if (errno == EINTR)
                continue;

            return false;
        }

        got += (std::size_t) result;

        if (got == bytes.size() && got <= limit)
        {
            // It has grown since: on towards the bound, never beyond it.
            const auto larger = std::min (limit + 1, 2 * got);
            bytes.resize (larger);
        }
    }

    bytes.resize (got);
    return true;
}

/** What an error opening a file says about it. The file is absent when it
    or a folder on its path is not there. What lies there is not a file of
    ours when it is a link that loops, or a device or socket that cannot be
    opened. Any other error (out of descriptors or memory, an I/O error, no
    permission, an interruption) is a failure of this attempt, not a verdict
    on the content. */
XmlFileReading::Outcome outcomeOfOpenError (int error) noexcept
{
    using Outcome = XmlFileReading::Outcome;

    switch (error)
    {
        case ENOENT:
        case ENOTDIR:
            return Outcome::absent;

        case ELOOP:
        case ENXIO:
        case ENODEV:
        case EOVERFLOW:
            return Outcome::refused;

        default:
            return Outcome::failed;
    }
}
} // namespace

std::unique_ptr<juce::XmlElement> parseBoundedXml (const void* data, std::size_t numBytes, const XmlBounds& bounds)
{
    if (data == nullptr || numBytes == 0 || numBytes > bounds.maxBytes || numBytes > (std::size_t) std::numeric_limits<int>::max())
        return {};

    // The text exactly as the parser will see it: decoded, up to its first
    // NUL. Parsed from memory, the parser has no file to open others from.
    const auto text = juce::String::createStringFromData (data, (int) numBytes);
    const auto* utf8 = text.toRawUTF8();

    if (! XmlPreflight (utf8, std::strlen (utf8), bounds).isAcceptable())
        return {};

    return juce::XmlDocument::parse (text);
}

FileReading readBoundedFile (const juce::File& file, std::size_t maxBytes)
{
    using Outcome = FileReading::Outcome;

    if (file == juce::File())
        return {};

    const auto* path = file.getFullPathName().toRawUTF8();

    // Only a regular file is read at all, and anything else is not even
    // opened where that shows beforehand: opening a device can act on it.
    if (const auto kind = entryKindOf (file); kind == EntryKind::folder || kind == EntryKind::other)
        return { Outcome::refused, {} };

    // Non-blocking, so that a pipe put in the file's place meanwhile cannot
    // hold the host, and never taking a terminal as the host's own.
    const ScopedDescriptor fd { openForReading (path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY) };

    if (fd.descriptor < 0)
        return { outcomeOfOpenError (errno), {} };

    struct stat info
    {
    };

    if (::fstat (fd.descriptor, &info) != 0)
        return { Outcome::failed, {} };

    if (! S_ISREG (info.st_mode) || (std::size_t) info.st_size > maxBytes)
        return { Outcome::refused, {} };

    std::vector<char> bytes;

    if (! readUpTo (fd.descriptor, (std::size_t) info.st_size, maxBytes, bytes))
        return { Outcome::failed, {} };

    if (bytes.size() > maxBytes)
        return { Outcome::refused, {} };

    return { Outcome::read, std::move (bytes) };
}

XmlFileReading readBoundedXmlFile (const juce::File& file, const XmlBounds& bounds)
{
    using Outcome = XmlFileReading::Outcome;

    auto reading = readBoundedFile (file, bounds.maxBytes);

    if (reading.outcome != Outcome::read)
        return { reading.outcome, nullptr };

    const auto& bytes = reading.bytes;

    if (bytes.empty())
        return {}; // an empty file holds nothing: as good as none

    auto root = parseBoundedXml (bytes.data(), bytes.size(), bounds);

    if (root == nullptr)
        return { Outcome::refused, nullptr };

    const auto* data = bytes.data();
    const bool utf16 = bytes.size() >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (data) || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (data));
    const bool unicode = utf16 || juce::CharPointer_UTF8::isValidString (data, (int) bytes.size());
    return { Outcome::read, std::move (root), unicode };
}
} // namespace zelk::platform
