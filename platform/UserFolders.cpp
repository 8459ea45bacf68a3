#include "platform/UserFolders.h"

#include "platform/BoundedXml.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zelk::platform
{
namespace
{
constexpr const char* userDirsFileName = "user-dirs.dirs";
constexpr const char* documentsKey = "XDG_DOCUMENTS_DIR";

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
    {
        if (home == juce::File())
            return {};

        text = home.getFullPathName() + text.substring (5);
    }

    return juce::File::isAbsolutePath (text) && ! text.startsWithChar ('~') ? juce::File (text) : juce::File();
}

/** The home folder of the process's account in the password database, or
    an invalid File when it has none that is an absolute path. Looked up once:
    the database may be a network service. */
juce::File accountHomeFolder()
{
    static const juce::File home = []
    {
        const auto suggested = ::sysconf (_SC_GETPW_R_SIZE_MAX);
        std::vector<char> buffer ((std::size_t) (suggested > 0 ? suggested : 4096));

        // The entry's strings live in the buffer: it grows while it is too small.
        for (int attempt = 0; attempt < 8; ++attempt)
        {
            passwd entry {};
            passwd* found = nullptr;
            const int error = ::getpwuid_r (::getuid(), &entry, buffer.data(), buffer.size(), &found);

            if (error == ERANGE)
            {
                buffer.resize (buffer.size() * 4);
                continue;
            }

            if (error != 0 || found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/')
                return juce::File();

            return juce::File (juce::CharPointer_UTF8 (found->pw_dir));
        }

        return juce::File();
    }();

    return home;
}
} // namespace

juce::File getUserHomeFolder()
{
    // JUCE takes $HOME as it is: an empty one is the root's folder, a
    // relative one the host's working folder of the moment.
    if (const char* home = std::getenv ("HOME"); home != nullptr && home[0] == '/')
        return juce::File (juce::CharPointer_UTF8 (home));

    return accountHomeFolder();
}

juce::File getUserConfigFolder()
{
    if (const char* configHome = std::getenv ("XDG_CONFIG_HOME"); configHome != nullptr && configHome[0] == '/')
        return juce::File (juce::CharPointer_UTF8 (configHome));

    const auto home = getUserHomeFolder();
    return home == juce::File() ? juce::File() : home.getChildFile (".config");
}

juce::File getRoamingAppDataFolder (const juce::String& entry)
{
    const auto config = getUserConfigFolder();
    const auto home = getUserHomeFolder();
    const auto earlier = home == juce::File() ? juce::File() : home.getChildFile (".config");

    if (config == juce::File())
        return {};

    // Anything at the entry's place counts, a link that leads nowhere yet
    // included: it is the user's own arrangement.
    const auto holds = [&entry] (const juce::File& folder)
    {
        struct stat info
        {
        };
        return ::lstat (folder.getChildFile (entry).getFullPathName().toRawUTF8(), &info) == 0;
    };

    if (earlier != juce::File() && config != earlier && ! holds (config) && holds (earlier))
        return earlier;

    return config;
}

juce::File getUserDocumentsFolder()
{
    const auto home = getUserHomeFolder();
    // Read as every file from outside is: a regular file within its bound
    // only, opened without waiting.
    const auto reading = readBoundedFile (getUserConfigFolder().getChildFile (userDirsFileName), maxUserDirsFileBytes);
    const auto& bytes = reading.bytes;

    if (reading.outcome == FileReading::Outcome::read && ! bytes.empty())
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

    return home == juce::File() ? juce::File() : home.getChildFile ("Documents");
}
} // namespace zelk::platform
