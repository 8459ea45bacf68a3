#include "platform/UnreadableFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace zelk::platform
{
namespace
{
constexpr const char* keptSuffix = ".unreadable";
constexpr int maxKeptFiles = 1000; // per file name; beyond that nothing more is kept (nor written)

juce::File keptName (const juce::File& file, int number)
{
    const auto name = file.getFileName() + (number > 1 ? "." + juce::String (number) : juce::String()) + keptSuffix;
    return file.getSiblingFile (name);
}

/** Renames without ever replacing the target: 0, or the errno. */
int renameWithoutReplacing (const char* from, const char* to)
{
    if (::renameat2 (AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;

    if (errno != EINVAL && errno != ENOSYS)
        return errno;

    // A file system that cannot rename without replacing: look first.
    struct stat existing
    {
    };

    if (::lstat (to, &existing) == 0)
        return EEXIST;

    return std::rename (from, to) == 0 ? 0 : errno;
}
} // namespace

juce::File keepUnreadableFile (const juce::File& file)
{
    if (file == juce::File())
        return {};

    const auto from = file.getFullPathName();

    for (int number = 1; number <= maxKeptFiles; ++number)
    {
        const auto kept = keptName (file, number);
        const auto error = renameWithoutReplacing (from.toRawUTF8(), kept.getFullPathName().toRawUTF8());

        if (error == 0)
            return kept;

        if (error != EEXIST)
            return {};
    }

    return {};
}
} // namespace zelk::platform
