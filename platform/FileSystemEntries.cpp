#include "platform/FileSystemEntries.h"

#include "platform/FileReadCalls.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace zelk::platform
{
namespace
{
// The system gives up on a chain of links after 40 as well.
constexpr int maxLinksFollowed = 40;

EntryKind kindOfMode (mode_t mode) noexcept
{
    if (S_ISREG (mode))
        return EntryKind::regularFile;
    if (S_ISDIR (mode))
        return EntryKind::folder;
    return EntryKind::other;
}

bool isUtf8 (const char* text, std::size_t numBytes) noexcept
{
    return numBytes <= (std::size_t) std::numeric_limits<int>::max()
           && juce::CharPointer_UTF8::isValidString (text, (int) numBytes);
}

/** The folder itself when it exists, else its nearest existing parent. */
std::string nearestExistingFolder (const juce::File& folder)
{
    for (auto part = folder; part != juce::File(); part = part.getParentDirectory())
    {
        if (part.isDirectory())
            return part.getFullPathName().toStdString();
        if (part.getParentDirectory() == part)
            break;
    }
    return "/";
}

/** The folder's path with every link and ".." resolved, or empty when it
    cannot be reached. */
std::string realFolder (const std::string& folder)
{
    char* resolved = ::realpath (folder.c_str(), nullptr);
    if (resolved == nullptr)
        return {};

    std::string result (resolved);
    std::free (resolved);
    return result;
}

/** `name` in the folder that `path` lies in, that folder taken as the system
    finds it (through any links of its own path, ".." stepping out of where
    the system reached); empty when the folder cannot be reached. */
std::string inRealFolderOf (const std::string& path, const std::string& name)
{
    const auto slash = path.find_last_of ('/');
    const auto folder = realFolder (slash == 0 || slash == std::string::npos ? std::string ("/") : path.substr (0, slash));
    if (folder.empty())
        return {};

    return folder + (folder == "/" ? "" : "/") + name;
}

long pathConfiguration (const juce::File& folder, int name, long fallback)
{
    errno = 0;
    const auto value = ::pathconf (nearestExistingFolder (folder).c_str(), name);
    return value > 0 ? value : fallback;
}
} // namespace

EntryKind entryKindOf (const juce::File& file)
{
    struct stat info
    {
    };

    if (file == juce::File() || ::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return EntryKind::missing;

    return kindOfMode (info.st_mode);
}

FolderListing listFolder (const juce::File& folder, int maxEntries)
{
    FolderListing listing;
    if (folder == juce::File())
        return listing;

    // O_DIRECTORY: anything else in the folder's place is refused, not opened.
    const int fd = openForReading (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return listing;

    auto* dir = ::fdopendir (fd);
    if (dir == nullptr)
    {
        ::close (fd);
        return listing;
    }

    for (;;)
    {
        errno = 0;
        const auto* entry = ::readdir (dir);
        if (entry == nullptr)
        {
            listing.complete = errno == 0;
            break;
        }

        const char* name = entry->d_name;
        if (std::strcmp (name, ".") == 0 || std::strcmp (name, "..") == 0)
            continue;

        if (listing.entriesRead >= maxEntries)
            break; // more than may be read: incomplete

        ++listing.entriesRead;

        const auto length = std::strlen (name);
        if (! isUtf8 (name, length))
            continue;

        // The entry's own type spares a look-up, except for a link (whose
        // target decides) or a file system that does not tell (asked about
        // the entry itself first, then about where a link leads).
        const auto kindOfTarget = [&]
        {
            struct stat info
            {
            };
            return ::fstatat (::dirfd (dir), name, &info, 0) == 0 ? kindOfMode (info.st_mode) : EntryKind::missing;
        };

        auto kind = EntryKind::missing;
        bool isLink = false;

        if (entry->d_type == DT_REG)
            kind = EntryKind::regularFile;
        else if (entry->d_type == DT_DIR)
            kind = EntryKind::folder;
        else if (entry->d_type == DT_LNK)
            isLink = true;
        else if (entry->d_type != DT_UNKNOWN)
            kind = EntryKind::other;
        else if (struct stat own {}; ::fstatat (::dirfd (dir), name, &own, AT_SYMLINK_NOFOLLOW) == 0)
        {
            isLink = S_ISLNK (own.st_mode);
            kind = kindOfMode (own.st_mode);
        }

        if (isLink)
            kind = kindOfTarget();

        listing.entries.push_back ({ juce::String::fromUTF8 (name, (int) length), kind, isLink });
    }

    ::closedir (dir); // closes fd too
    return listing;
}

juce::File followLinks (const juce::File& file)
{
    if (file == juce::File())
        return {};

    auto path = file.getFullPathName().toStdString();

    for (int links = 0; links <= maxLinksFollowed; ++links)
    {
        struct stat info
        {
        };

        // No link (or nothing to be seen: the write itself says why).
        if (::lstat (path.c_str(), &info) != 0 || ! S_ISLNK (info.st_mode))
        {
            // A link's ".." steps out of the folder the system reached, not
            // the one its text names (JUCE would take it by the text): the
            // folder is taken as the system finds it.
            if (links > 0)
            {
                path = inRealFolderOf (path, path.substr (path.find_last_of ('/') + 1));
                if (path.empty())
                    return {};
            }

            if (! isUtf8 (path.data(), path.size()))
                return {};
            return juce::File (juce::String::fromUTF8 (path.data(), (int) path.size()));
        }

        std::string target (PATH_MAX, '\0');
        const auto length = ::readlink (path.c_str(), target.data(), target.size());
        if (length <= 0 || (std::size_t) length >= target.size())
            return {};
        target.resize ((std::size_t) length);

        if (target.front() == '/')
        {
            path = target;
            continue;
        }

        // A relative link counts from the folder the link lies in, as the
        // system finds it (through any links of the folder's own path).
        path = inRealFolderOf (path, target);
        if (path.empty())
            return {};
    }

    return {}; // a loop
}

int maxNameBytesIn (const juce::File& folder)
{
    return (int) pathConfiguration (folder, _PC_NAME_MAX, NAME_MAX);
}

int maxPathBytesIn (const juce::File& folder)
{
    return (int) pathConfiguration (folder, _PC_PATH_MAX, PATH_MAX);
}
} // namespace zelk::platform
