// What the disk holds, read without opening a file: the kinds of entries
// with links followed, a folder's listing within its bound, and the end of a
// chain of links.

#include "platform/FileSystemEntries.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using zelk::platform::EntryKind;

// A temporary folder, made on construction and removed with all its contents on destruction.
struct Folder
{
    Folder() { root.createDirectory(); }
    ~Folder()
    {
        // Names that are no text are out of JUCE's reach.
        std::error_code ignored;
        // The error_code overload reports failures there instead of throwing, so the destructor
        // never throws.
        std::filesystem::remove_all (root.getFullPathName().toStdString(), ignored);
    }

    juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("kestra-entries", "");
};

// Makes a symbolic link at at whose target is to, exactly as given; a relative target is resolved
// from the link's own folder.
void link (const juce::String& to, const juce::File& at)
{
    ASSERT_EQ (::symlink (to.toRawUTF8(), at.getFullPathName().toRawUTF8()), 0) << at.getFullPathName();
}

TEST (FileSystemEntries, ListsKindsWithLinksFollowedAndLeavesOutNamesThatAreNoText)
{
    Folder f;
    f.root.getChildFile ("file").replaceWithText ("x");
    f.root.getChildFile ("folder").createDirectory();
    // A pipe is neither a file nor a folder, so it is expected as other.
    ASSERT_EQ (::mkfifo (f.root.getChildFile ("pipe").getFullPathName().toRawUTF8(), 0600), 0);
    link ("file", f.root.getChildFile ("to file"));
    link ("folder", f.root.getChildFile ("to folder"));
    link ("/dev/zero", f.root.getChildFile ("to device"));
    // dangling and loop have no end to follow, so both are expected as missing; loop points at
    // itself.
    link ("nowhere", f.root.getChildFile ("dangling"));
    link ("loop", f.root.getChildFile ("loop"));
    // fopen takes the name as raw bytes, which makes a name that JUCE cannot hold as text.
    const auto notText = f.root.getFullPathName().toStdString() + "/bad\xff\xfe";
    auto* bad = std::fopen (notText.c_str(), "w");
    ASSERT_NE (bad, nullptr);
    std::fclose (bad);

    const std::map<juce::String, EntryKind> expected {
        { "file", EntryKind::regularFile },
        { "folder", EntryKind::folder },
        { "pipe", EntryKind::other },
        { "to file", EntryKind::regularFile },
        { "to folder", EntryKind::folder },
        { "to device", EntryKind::other },
        { "dangling", EntryKind::missing },
        { "loop", EntryKind::missing },
    };

    const auto listing = zelk::platform::listFolder (f.root, 100);
    EXPECT_TRUE (listing.complete);
    // Nine entries lie on disk: the eight expected ones plus the name that is no text, which is
    // counted but not listed.
    EXPECT_EQ (listing.entriesRead, 9) << "the name that is no text is read and counted";
    std::map<juce::String, EntryKind> listed;
    for (const auto& entry : listing.entries)
    {
        listed[entry.name] = entry.kind;
        // isLink describes the entry itself, so it is true for all five links, even those whose
        // targets are missing.
        EXPECT_EQ (entry.isLink, entry.name.startsWith ("to ") || entry.name == "dangling" || entry.name == "loop") << entry.name;
    }
    EXPECT_EQ (listed, expected);

    // entryKindOf on a single path should agree with the kind the listing gave.
    for (const auto& [name, kind] : expected)
        EXPECT_EQ (zelk::platform::entryKindOf (f.root.getChildFile (name)), kind) << name;

    // The bound: no more entries are read than it allows.
    for (const int bound : { 0, 1, 4, 9 })
    {
        // Each bound stops the reading after exactly that many entries; only 9, the full count,
        // gives a complete listing.
        const auto part = zelk::platform::listFolder (f.root, bound);
        EXPECT_EQ (part.entriesRead, bound);
        EXPECT_EQ (part.complete, bound == 9) << bound;
    }

    // What is no folder is not opened as one.
    for (const auto* name : { "file", "pipe", "to device", "dangling", "missing" })
    {
        // A file, a pipe, a link to a device, a dangling link and a name with nothing at it:
        // nothing is read and no listing is complete.
        const auto none = zelk::platform::listFolder (f.root.getChildFile (name), 100);
        EXPECT_EQ (none.entriesRead, 0) << name;
        EXPECT_FALSE (none.complete) << name;
    }
}

TEST (FileSystemEntries, FollowsAChainOfLinksToItsEnd)
{
    Folder f;
    const auto shared = f.root.getChildFile ("Shared");
    const auto presets = f.root.getChildFile ("Presets");
    shared.createDirectory();
    presets.createDirectory();
    // Linked leads to Shared and is crossed by the path of to nothing yet.
    link ("Shared", f.root.getChildFile ("Linked")); // a folder link on the way of a relative one
    link (shared.getChildFile ("Real").getFullPathName(), presets.getChildFile ("absolute"));
    link ("../Shared/Real", presets.getChildFile ("relative"));
    link ("absolute", presets.getChildFile ("chain"));
    // The '..' after Linked is taken from Shared, where Linked leads, so the end is Shared/New,
    // which does not exist yet.
    link ("../Linked/../Shared/New", presets.getChildFile ("to nothing yet"));
    const auto deep = f.root.getChildFile ("Deep/Er");
    deep.createDirectory();
    deep.getParentDirectory().getChildFile ("Real").replaceWithText ("x");
    link (deep.getFullPathName(), f.root.getChildFile ("ToDeep"));
    // ToDeep leads to Deep/Er, so '..' from it is Deep and the end is Deep/Real; read as plain
    // text, the path would give the root's Real instead.
    link ("../ToDeep/../Real", presets.getChildFile ("up through a link")); // Deep/Real, not ./Real
    // The folder Missing does not exist, so there is no end and an empty path is expected.
    link ("../Missing/Real", presets.getChildFile ("into no folder"));
    // a and b point at each other, a loop with no end.
    link ("b", presets.getChildFile ("a"));
    link ("a", presets.getChildFile ("b"));

    struct Case
    {
        const char* name;
        juce::String end; // empty: no end
    };
    const Case cases[] = {
        { "plain", presets.getChildFile ("plain").getFullPathName() },
        { "absolute", shared.getChildFile ("Real").getFullPathName() },
        { "relative", shared.getChildFile ("Real").getFullPathName() },
        { "chain", shared.getChildFile ("Real").getFullPathName() },
        { "to nothing yet", shared.getChildFile ("New").getFullPathName() },
        { "up through a link", f.root.getChildFile ("Deep/Real").getFullPathName() },
        { "into no folder", {} },
        { "a", {} },
    };
    for (const auto& c : cases)
    {
        // An empty expected end relies on a File with no path giving an empty full path name.
        const auto end = zelk::platform::followLinks (presets.getChildFile (c.name));
        EXPECT_EQ (end.getFullPathName(), c.end) << c.name;
    }

    // Where the path leads as the system follows it.
    shared.getChildFile ("New").replaceWithText ("x");
    // Once New exists, the end found for to nothing yet is a regular file.
    EXPECT_EQ (zelk::platform::entryKindOf (zelk::platform::followLinks (presets.getChildFile ("to nothing yet"))), EntryKind::regularFile);
}

TEST (FileSystemEntries, NameAndPathLimitsOfTheDisk)
{
    Folder f;
    // The name limit should equal what pathconf gives for _PC_NAME_MAX on the same folder.
    EXPECT_EQ (zelk::platform::maxNameBytesIn (f.root), (int) ::pathconf (f.root.getFullPathName().toRawUTF8(), _PC_NAME_MAX));
    EXPECT_EQ (zelk::platform::maxNameBytesIn (f.root.getChildFile ("not/yet")), zelk::platform::maxNameBytesIn (f.root))
        << "a folder not made yet is asked through its nearest existing parent";
    // 256 is only a lower bound, since path limits differ between file systems.
    EXPECT_GE (zelk::platform::maxPathBytesIn (f.root), 256);
}
} // namespace
