// The user's folders as the plug-ins find them, in the private HOME that the
// test main sets up: the config folder from the environment alone, and the
// documents folder from a user-dirs.dirs read within its bound, whatever lies
// in that file's place.

#include "platform/UserFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
/** Sets (or unsets) an environment variable for the life of the object. */
class ScopedEnvironment
{
public:
    ScopedEnvironment (const char* variableName, const char* value)
        : name (variableName)
    {
        if (const char* old = std::getenv (name))
            before = old;

        if (value != nullptr)
            setenv (name, value, 1);
        else
            unsetenv (name);
    }

    ~ScopedEnvironment()
    {
        if (before)
            setenv (name, before->c_str(), 1);
        else
            unsetenv (name);
    }

private:
    const char* name;
    std::optional<std::string> before;
};

juce::File home() { return zelk::platform::getUserHomeFolder(); }

TEST (UserFolders, TheConfigFolderComesFromTheEnvironment)
{
    const auto dotConfig = home().getChildFile (".config");
    const auto other = home().getChildFile ("Elsewhere/config");
    ASSERT_TRUE (home().isAChildOf (juce::File::getSpecialLocation (juce::File::tempDirectory))) << "the tests' own home";

    struct Case
    {
        const char* what;
        const char* configHome; // null: unset
        juce::File config;
    };
    const std::string otherPath = other.getFullPathName().toStdString();
    const Case cases[] = {
        { "an absolute XDG_CONFIG_HOME", otherPath.c_str(), other },
        { "a relative one", "relative/config", dotConfig },
        { "an empty one", "", dotConfig },
        { "none", nullptr, dotConfig },
    };
    for (const auto& c : cases)
    {
        const ScopedEnvironment environment { "XDG_CONFIG_HOME", c.configHome };
        EXPECT_EQ (zelk::platform::getUserConfigFolder().getFullPathName(), c.config.getFullPathName()) << c.what;
        EXPECT_EQ (zelk::platform::getRoamingAppDataFolder ("Varnholt/Kestra").getFullPathName(), c.config.getFullPathName()) << c.what << ": no product folder anywhere yet";
    }
}

TEST (UserFolders, AHomeThatIsNoAbsolutePathGivesTheAccountsHome)
{
    // An empty HOME made the plug-in create /.config at the root; a relative
    // one wrote its files relative to the host's working folder, which
    // changes; "~" is expanded by JUCE through HOME again, for ever. Only the
    // folders' names are looked at here: the account's home is not the
    // tests' own.
    const auto* account = getpwuid (getuid());
    ASSERT_NE (account, nullptr);
    const juce::File accountHome { juce::CharPointer_UTF8 (account->pw_dir) };
    const auto privateHome = home();
    const std::string xdg = privateHome.getChildFile (".config").getFullPathName().toStdString();

    for (const char* value : { "", "relative/home", "./home", "~", (const char*) nullptr })
    {
        SCOPED_TRACE (value == nullptr ? "HOME unset" : std::string ("HOME=\"") + value + "\"");
        const ScopedEnvironment homeVariable { "HOME", value };
        {
            const ScopedEnvironment configHome { "XDG_CONFIG_HOME", nullptr };
            EXPECT_EQ (zelk::platform::getUserHomeFolder().getFullPathName(), accountHome.getFullPathName());
            EXPECT_EQ (zelk::platform::getUserConfigFolder().getFullPathName(), accountHome.getChildFile (".config").getFullPathName());
            EXPECT_EQ (zelk::platform::getRoamingAppDataFolder ("Varnholt/Kestra").getFullPathName(), accountHome.getChildFile (".config").getFullPathName());
        }
        {
            // An absolute XDG_CONFIG_HOME holds the files whatever HOME says
            // (and, here, no list of the desktop's folders).
            const ScopedEnvironment configHome { "XDG_CONFIG_HOME", xdg.c_str() };
            EXPECT_EQ (zelk::platform::getRoamingAppDataFolder ("Varnholt/Kestra").getFullPathName(), juce::String (xdg));
            EXPECT_EQ (zelk::platform::getUserDocumentsFolder().getFullPathName(), accountHome.getChildFile ("Documents").getFullPathName());
        }
    }

    EXPECT_EQ (home(), privateHome) << "an absolute HOME is taken as it is";
}

TEST (UserFolders, EachProductFolderIsFoundWhereItLies)
{
    // The plug-ins kept their folders in ~/.config whatever XDG_CONFIG_HOME
    // said. With XDG_CONFIG_HOME set, each entry is looked for by itself: a
    // maker's folder in the config folder that holds only another product
    // (or nothing) must not hide the user's Kestra folder in ~/.config.
    const auto dotConfig = home().getChildFile (".config");
    const auto xdg = home().getChildFile ("Elsewhere/config");
    const std::string xdgPath = xdg.getFullPathName().toStdString();
    const juce::String product = "Varnholt/Kestra";
    const juce::String store = "Varnholt/Registry.xml";

    const auto folderAt = [] (const juce::File& config, const char* path)
    { return [=]
      { ASSERT_TRUE (config.getChildFile (path).createDirectory()); }; };
    const auto fileAt = [] (const juce::File& config, const char* path)
    { return [=]
      { ASSERT_TRUE (config.getChildFile (path).getParentDirectory().createDirectory());
        ASSERT_TRUE (config.getChildFile (path).replaceWithText ("<registry/>")); }; };
    const auto danglingLinkAt = [] (const juce::File& config, const char* path)
    { return [=]
      { ASSERT_TRUE (config.getChildFile (path).getParentDirectory().createDirectory());
        ASSERT_EQ (symlink ("/nowhere/yet", config.getChildFile (path).getFullPathName().toRawUTF8()), 0); }; };

    struct Case
    {
        const char* what;
        std::vector<std::function<void()>> puts;
        juce::File productIn, storeIn; // the config folder each entry is taken from
    };
    const Case cases[] = {
        { "nothing anywhere", {}, xdg, xdg },
        { "the product only in ~/.config", { folderAt (dotConfig, "Varnholt/Kestra") }, dotConfig, xdg },
        { "an empty maker's folder in the config folder", { folderAt (xdg, "Varnholt"), folderAt (dotConfig, "Varnholt/Kestra") }, dotConfig, xdg },
        { "another product in the config folder", { folderAt (xdg, "Varnholt/Other"), folderAt (dotConfig, "Varnholt/Kestra"), fileAt (dotConfig, "Varnholt/Registry.xml") }, dotConfig, dotConfig },
        { "the product in both", { folderAt (xdg, "Varnholt/Kestra"), folderAt (dotConfig, "Varnholt/Kestra") }, xdg, xdg },
        { "the product only in the config folder", { folderAt (xdg, "Varnholt/Kestra") }, xdg, xdg },
        { "the store only in ~/.config, the product in the config folder", { folderAt (xdg, "Varnholt/Kestra"), fileAt (dotConfig, "Varnholt/Registry.xml") }, xdg, dotConfig },
        { "the store in both", { fileAt (xdg, "Varnholt/Registry.xml"), fileAt (dotConfig, "Varnholt/Registry.xml") }, xdg, xdg },
        { "a link to a folder not there yet in the config folder", { danglingLinkAt (xdg, "Varnholt/Kestra"), folderAt (dotConfig, "Varnholt/Kestra") }, xdg, xdg },
    };

    const ScopedEnvironment environment { "XDG_CONFIG_HOME", xdgPath.c_str() };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        home().getChildFile ("Elsewhere").deleteRecursively();
        dotConfig.getChildFile ("Varnholt").deleteRecursively();
        for (const auto& put : c.puts)
            put();

        EXPECT_EQ (zelk::platform::getRoamingAppDataFolder (product).getFullPathName(), c.productIn.getFullPathName());
        EXPECT_EQ (zelk::platform::getRoamingAppDataFolder (store).getFullPathName(), c.storeIn.getFullPathName());
    }

    // Without XDG_CONFIG_HOME, or with it naming ~/.config, there is one place.
    for (const char* configHome : { (const char*) nullptr, dotConfig.getFullPathName().toRawUTF8() })
    {
        const ScopedEnvironment unset { "XDG_CONFIG_HOME", configHome };
        EXPECT_EQ (zelk::platform::getRoamingAppDataFolder (product).getFullPathName(), dotConfig.getFullPathName());
    }

    home().getChildFile ("Elsewhere").deleteRecursively();
    dotConfig.getChildFile ("Varnholt").deleteRecursively();
}

TEST (UserFolders, TheDocumentsFolderIsReadWithinItsBound)
{
    const auto config = zelk::platform::getUserConfigFolder();
    const auto userDirs = config.getChildFile ("user-dirs.dirs");
    const auto documents = home().getChildFile ("Documents");
    const auto papers = home().getChildFile ("Papers");
    ASSERT_TRUE (config.createDirectory());
    ASSERT_TRUE (papers.createDirectory());

    const auto write = [&] (const std::string& text)
    { return [&, text]
      { ASSERT_TRUE (userDirs.replaceWithData (text.data(), text.size())); }; };
    const auto makePipe = [&]
    { ASSERT_EQ (mkfifo (userDirs.getFullPathName().toRawUTF8(), 0600), 0); };
    const auto linkTo = [&] (const char* target)
    { return [&, target]
      { ASSERT_EQ (symlink (target, userDirs.getFullPathName().toRawUTF8()), 0); }; };
    const std::string naming = "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n";

    struct Case
    {
        const char* what;
        std::function<void()> put;
        juce::File expected;
    };
    const Case cases[] = {
        { "no file", [] {}, documents },
        { "the desktop's own file", write ("# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n" + naming), papers },
        { "an absolute path", write ("XDG_DOCUMENTS_DIR=\"" + papers.getFullPathName().toStdString() + "\"\n"), papers },
        { "a folder that does not exist", write ("XDG_DOCUMENTS_DIR=\"$HOME/Missing\"\n"), documents },
        { "a relative path", write ("XDG_DOCUMENTS_DIR=\"Papers\"\n"), documents },
        { "another key that starts the same", write ("XDG_DOCUMENTS_DIRS=\"$HOME/Papers\"\n"), documents },
        { "text beyond the bound", write (naming + std::string (zelk::platform::maxUserDirsFileBytes, '#')), documents },
        { "a pipe", makePipe, documents },
        { "a link to a device that never ends", linkTo ("/dev/zero"), documents },
        { "a link to a device that waits", linkTo ("/dev/tty"), documents },
        { "a folder", [&]
            { ASSERT_TRUE (userDirs.createDirectory()); },
            documents },
    };

    for (const auto& c : cases)
    {
        userDirs.deleteRecursively();
        c.put();

        EXPECT_EQ (zelk::platform::getUserDocumentsFolder().getFullPathName(), c.expected.getFullPathName()) << c.what;
        // The data folder's parent needs no look at the file at all.
        EXPECT_EQ (zelk::platform::getRoamingAppDataFolder ("Varnholt/Kestra").getFullPathName(), config.getFullPathName()) << c.what;
    }

    userDirs.deleteRecursively();
    papers.deleteRecursively();
}
} // namespace
