// The one writer of the plug-in's files: whole files with the rights of the
// file they replace, and the start-up sweep of what writers killed while
// writing left behind, with real writers killed in the middle of a save.
// (Every writer of the plug-in under every write fault: tests/gui.)

#include "platform/SafeFileWrite.h"
#include "tests/common/FileBytes.h"
#include "tests/common/WriterChild.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
/** A folder of its own for each test, in the private HOME. */
class SafeFileWriteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override
    {
        folder.deleteRecursively();
        folder.getSiblingFile ("shared").deleteRecursively();
    }

    static mode_t modeOf (const juce::File& file)
    {
        struct stat info
        {
        };
        return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (mode_t) (info.st_mode & 07777) : (mode_t) 0;
    }

    static juce::Result write (const juce::File& file, const std::string& bytes)
    {
        return zelk::platform::writeFileSafely (file, bytes.data(), bytes.size());
    }

    /** The temporary files (of any writer) left in a folder. */
    static int temporaryFilesIn (const juce::File& where)
    {
        return where.getNumberOfChildFiles (juce::File::findFiles, ".kestra-*");
    }

    const juce::File folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("written");
};

TEST_F (SafeFileWriteTest, AFileIsReplacedWholeAndKeepsItsRights)
{
    const auto umaskNow = ::umask (0);
    ::umask (umaskNow);

    const auto target = folder.getChildFile ("Kestra.settings");
    const auto elsewhere = folder.getChildFile ("dotfiles");
    ASSERT_TRUE (elsewhere.createDirectory());
    const auto linked = elsewhere.getChildFile ("Kestra.settings");
    const std::string content (10000, 'n');

    struct Case
    {
        const char* what;
        std::function<void()> put; // what lies at `target` before
        juce::File written; // where the content lands
        mode_t mode;
    };
    const auto fileWithMode = [] (const juce::File& file, mode_t mode)
    { return [=]
      { ASSERT_TRUE (file.replaceWithText ("old"));
        ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), mode), 0); }; };

    const Case cases[] = {
        { "a new file", [] {}, target, (mode_t) (0644 & ~umaskNow) },
        { "a private file", fileWithMode (target, 0600), target, 0600 },
        { "a file of its group", fileWithMode (target, 0640), target, 0640 },
        { "a file open to all", fileWithMode (target, 0666), target, 0666 },
        { "a link to a private file in another folder", [&]
            { fileWithMode (linked, 0600)();
              ASSERT_EQ (::symlink ("dotfiles/Kestra.settings", target.getFullPathName().toRawUTF8()), 0); },
            linked,
            0600 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        target.deleteFile();
        linked.deleteFile();
        c.put();
        const bool wasLink = target.isSymbolicLink();

        ASSERT_TRUE (write (target, content).wasOk());
        EXPECT_TRUE (kestra_test::bytesOf (c.written) == content);
        EXPECT_EQ (modeOf (c.written), c.mode);
        EXPECT_EQ (target.isSymbolicLink(), wasLink) << "a link stays a link";
        EXPECT_EQ (temporaryFilesIn (folder) + temporaryFilesIn (elsewhere), 0);
    }
}

TEST_F (SafeFileWriteTest, TheSweepTakesOnlyWhatWritersKilledWhileWritingLeft)
{
    using kestra_test::setRested;
    const auto target = folder.getChildFile ("Kestra.settings");
    ASSERT_TRUE (target.replaceWithText ("the user's settings"));

    // A writer killed in the middle of its save, as a host killed then.
    const auto leftBehind = kestra_test::temporaryFileOfAKilledWriter (target);
    ASSERT_NE (leftBehind, juce::File());
    EXPECT_EQ (kestra_test::bytesOf (target), "the user's settings") << "the killed save changed nothing";
    const auto killedWriter = kestra_test::writerOf (leftBehind);

    // A writer still at work: a host in the middle of a save, on a slow disk.
    const auto stillWriting = kestra_test::startWriterChild ({ "stall", target.getFullPathName(), "4096" });
    ASSERT_NE (stillWriting, nullptr);
    const auto ofTheLiveWriter = kestra_test::waitForTemporaryFileIn (folder, { leftBehind });
    ASSERT_NE (ofTheLiveWriter, juce::File());

    const auto named = [&] (const juce::String& name)
    { return folder.getChildFile (name); };
    const auto ofKilledWriter = [&] (const char* hex)
    { return named (".kestra-" + juce::String (killedWriter) + "-" + hex + ".tmp"); };

    struct Case
    {
        juce::File file;
        int restedSeconds; // 0: just written
        bool removed;
    };
    const int minutes = 60, hours = 3600;
    const Case cases[] = {
        // The killed writer's: once it has rested a minute.
        { leftBehind, 0, false },
        { ofKilledWriter ("00000000000000aa"), 2 * minutes, true },
        // A live writer's, however old.
        { ofTheLiveWriter, 10 * hours, false },
        { named (".kestra-" + juce::String (::getpid()) + "-00000000000000bb.tmp"), 10 * hours, false },
        // Earlier versions' names carry no writer: after an hour.
        { named (".kestra-00000000000000cc.tmp"), 30 * minutes, false },
        { named (".kestra-00000000000000dd.tmp"), 2 * hours, true },
        { named ("Kestra_temp1a2b3c4d.settings"), 30 * minutes, false },
        { named ("Kestra_tempfff.settings"), 2 * hours, true },
        { named ("Kestra_temp1a2b3c4d_2.settings"), 2 * hours, true },
        // The user's own files, whatever their age.
        { target, 10 * hours, false },
        { named ("Kestra_template.settings"), 10 * hours, false },
        { named ("Registry_temp1a2b.xml"), 10 * hours, false }, // not a file this folder's writer wrote
        { named (".kestra-notes.tmp"), 10 * hours, false },
        { named ("notes.tmp"), 10 * hours, false },
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (c.file.existsAsFile() || c.file.replaceWithText ("half a file"));
        ASSERT_TRUE (c.restedSeconds == 0 || setRested (c.file, c.restedSeconds));
    }

    // A link and a folder of a temporary file's name are neither removed nor followed.
    const auto linkedFile = folder.getChildFile ("linked");
    ASSERT_TRUE (linkedFile.replaceWithText ("a file a link points to"));
    const auto link = ofKilledWriter ("00000000000000ee");
    ASSERT_EQ (::symlink ("linked", link.getFullPathName().toRawUTF8()), 0);
    const auto folderOfThatName = ofKilledWriter ("00000000000000ff");
    ASSERT_TRUE (folderOfThatName.createDirectory());
    ASSERT_TRUE (setRested (linkedFile, 10 * hours) && setRested (folderOfThatName, 10 * hours));

    EXPECT_EQ (zelk::platform::removeAbandonedTemporaryFiles (folder, 0, { "Kestra.settings" }), 4);

    for (const auto& c : cases)
        EXPECT_EQ (c.file.existsAsFile(), ! c.removed) << c.file.getFileName();
    EXPECT_TRUE (link.isSymbolicLink() && linkedFile.existsAsFile());
    EXPECT_TRUE (folderOfThatName.isDirectory());

    // Once the live writer is killed too, its file goes with the next sweep.
    stillWriting->kill();
    stillWriting->waitForProcessToFinish (20000);
    EXPECT_EQ (zelk::platform::removeAbandonedTemporaryFiles (folder, 0), 1);
    EXPECT_FALSE (ofTheLiveWriter.exists());
    EXPECT_EQ (kestra_test::bytesOf (target), "the user's settings") << "the target itself stays";
}

TEST_F (SafeFileWriteTest, TheSweepGoesAsDeepAsItIsToldAndNeverThroughALink)
{
    // A writer killed in the middle of saving a preset three folders down.
    const auto deep = folder.getChildFile ("Vocals/Soft/Breathy");
    ASSERT_TRUE (deep.createDirectory());
    const auto leftBehind = kestra_test::temporaryFileOfAKilledWriter (deep.getChildFile ("Air.ksrapreset"));
    ASSERT_NE (leftBehind, juce::File());
    ASSERT_TRUE (kestra_test::setRested (leftBehind, 3600));

    // The same left in a hidden folder, and in folders reached only through
    // links: one to a folder beside the tree, one to the root of the system
    // (from where the sweep would read everything down to its bound).
    const auto hidden = folder.getChildFile (".hidden/" + leftBehind.getFileName());
    const auto shared = folder.getSiblingFile ("shared");
    const auto throughLink = shared.getChildFile (leftBehind.getFileName());
    shared.deleteRecursively();
    ASSERT_TRUE (hidden.getParentDirectory().createDirectory() && shared.createDirectory());
    ASSERT_TRUE (leftBehind.copyFileTo (hidden) && leftBehind.copyFileTo (throughLink));
    ASSERT_TRUE (kestra_test::setRested (hidden, 3600) && kestra_test::setRested (throughLink, 3600));
    ASSERT_EQ (::symlink ("../../shared", folder.getChildFile ("Vocals/linked").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("/", folder.getChildFile ("Everything").getFullPathName().toRawUTF8()), 0);

    EXPECT_EQ (zelk::platform::removeAbandonedTemporaryFiles (folder, 2), 0);
    EXPECT_TRUE (leftBehind.existsAsFile()) << "three levels down";
    EXPECT_TRUE (throughLink.existsAsFile()) << "beyond a link";

    // Asked to stop, a sweep removes nothing more.
    const std::atomic<bool> stop { true };
    EXPECT_EQ (zelk::platform::removeAbandonedTemporaryFiles (folder, 3, {}, &stop), 0);
    EXPECT_TRUE (leftBehind.existsAsFile());

    EXPECT_EQ (zelk::platform::removeAbandonedTemporaryFiles (folder, 3), 1);
    EXPECT_FALSE (leftBehind.exists());
    EXPECT_TRUE (hidden.existsAsFile());
    EXPECT_TRUE (throughLink.existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("Vocals/linked").isSymbolicLink()) << "the links themselves stay";
}

} // namespace
