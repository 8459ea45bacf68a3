#include "platform/UserFolders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zelk::platform
{
namespace
{
constexpr const char* userDirsFileName = "user-dirs.dirs";
constexpr const char* documentsKey = "XDG_DOCUMENTS_DIR";

/** The bytes of a regular file of at most `limit` bytes; empty for anything
    else (no file, a pipe, a device, a folder, a larger file, a read error).
    Opened without waiting, so a pipe with no writer cannot hold the caller. */
std::vector<char> readSmallRegularFile (const juce::File& file, std::size_t limit)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return {};

    std::vector<char> bytes;
    struct stat info
    {
    };

    if (::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && (std::size_t) info.st_size <= limit)
    {
        // One byte more than the limit shows a file that grew meanwhile.
        bytes.resize (limit + 1);
        std::size_t got = 0;
        while (got < bytes.size())
        {
            const auto result = ::read (fd, bytes.data() + got, bytes.size() - got);
            if (result == 0)
                break;
            if (result < 0 && errno == EINTR)
                continue;
            if (result < 0)
            {
                got = bytes.size();
                break;
            }
            got += (std::size_t) result;
        }
        bytes.resize (got <= limit ? got : 0);
    }

    ::close (fd);
    return bytes;
}

/** The folder a line of user-dirs.dirs gives the key, as the desktop writes
    it: KEY="$HOME/Folder" or KEY="/absolute/folder". Invalid otherwise. */
juce::File folderOfLine (const juce::String& line, const char* key, const juce::File& home)
{
    auto text = line.trim();
    if (! text.startsWith (key))
        return {};

    text = text.substring ((int) std::strlen (key)).trimStart();
    if (! text.startsWithChar ('='))
        return {};

    text = text.substring (1).trim();
    if (text.length() >= 2 && text.startsWithChar ('"') && text.endsWithChar ('"'))
        text = text.substring (1, text.length() - 1);

    if (text == "$HOME" || text.startsWith ("$HOME/"))
        text = home.getFullPathName() + text.substring (5);

    return juce::File::isAbsolutePath (text) && ! text.startsWithChar ('~') ? juce::File (text) : juce::File();
}
} // namespace

juce::File getUserHomeFolder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

juce::File getUserConfigFolder()
{
    if (const char* configHome = std::getenv ("XDG_CONFIG_HOME"); configHome != nullptr && configHome[0] == '/')
        return juce::File (juce::CharPointer_UTF8 (configHome));

    return getUserHomeFolder().getChildFile (".config");
}

juce::File getRoamingAppDataFolder()
{
    const auto config = getUserConfigFolder();
    const auto earlier = getUserHomeFolder().getChildFile (".config");

    if (config != earlier && ! config.getChildFile (JucePlugin_Manufacturer).exists()
        && earlier.getChildFile (JucePlugin_Manufacturer).isDirectory())
        return earlier;

    return config;
}

juce::File getUserDocumentsFolder()
{
    const auto home = getUserHomeFolder();
    const auto bytes = readSmallRegularFile (getUserConfigFolder().getChildFile (userDirsFileName), maxUserDirsFileBytes);

    if (! bytes.empty())
    {
        const auto text = juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
        for (const auto& line : juce::StringArray::fromLines (text))
        {
            // The first line that names an existing folder, as JUCE took it.
            const auto folder = folderOfLine (line, documentsKey, home);
            if (folder != juce::File() && folder.isDirectory())
                return folder;
        }
    }

    return home.getChildFile ("Documents");
}
} // namespace zelk::platform
