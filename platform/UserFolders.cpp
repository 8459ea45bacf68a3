#include "platform/UserFolders.h"

#include "platform/BoundedXml.h"

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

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

juce::File getRoamingAppDataFolder (const juce::String& entry)
{
    const auto config = getUserConfigFolder();
    const auto earlier = getUserHomeFolder().getChildFile (".config");

    // Anything at the entry's place counts, a link that leads nowhere yet
    // included: it is the user's own arrangement.
    const auto holds = [&entry] (const juce::File& folder)
    {
        struct stat info
        {
        };
        return ::lstat (folder.getChildFile (entry).getFullPathName().toRawUTF8(), &info) == 0;
    };

    if (config != earlier && ! holds (config) && holds (earlier))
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

    return home.getChildFile ("Documents");
}
} // namespace zelk::platform
