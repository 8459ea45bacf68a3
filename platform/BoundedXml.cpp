#include "platform/BoundedXml.h"

#include "platform/BoundedXmlParser.h"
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

    // The text decoded as JUCE decodes it (UTF-16 by its mark, UTF-8 as it
    // lies when it is that, else Windows-1252), up to its first NUL.
    return BoundedXmlParser (juce::String::createStringFromData (data, (int) numBytes), bounds).parse();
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
