// The one writer of the plug-in's files: whole files with the rights of the
// file they replace, and the start-up sweep of what writers killed while
// writing left behind, with real writers killed in the middle of a save.
// (Every writer of the plug-in under every write fault: tests/gui.)

#include "platform/SafeFileWrite.h"
#include "platform/FileWriteCalls.h"
#include "tests/common/FileBytes.h"
#include "tests/common/FileWriteFault.h"
#include "tests/common/WriterChild.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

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

TEST_F (SafeFileWriteTest, ModesAndFlushesGoAsFarAsTheFileSystemHasThem)
{
    // What a FAT stick through FUSE, a file system that cannot flush or a
    // dying disk answers. A file created under the umask 022 shows 0644, the
    // mode it is created with: only a 0666 file needs its mode set.
    using Call = kestra_test::FileWriteFault::Call;
    const auto before = ::umask (022);
    const auto target = folder.getChildFile ("Soft.ksrapreset");
    constexpr int theWritersOwn = -1;

    struct Case
    {
        const char* what;
        mode_t mode; // of the file replaced
        Call call;
        int error;
        bool saved;
        mode_t modeAfter; // when saved
        int owner = theWritersOwn;
    };

    const Case cases[] = {
        { "a mode already right is not set again", 0644, Call::changeMode, EIO, true, 0644 },
        { "fchmod answers ENOSYS (FAT through FUSE)", 0666, Call::changeMode, ENOSYS, true, 0644 },
        { "fchmod answers EPERM", 0666, Call::changeMode, EPERM, true, 0644 },
        { "fchmod answers EOPNOTSUPP", 0666, Call::changeMode, EOPNOTSUPP, true, 0644 },
        { "fchmod fails with EIO", 0666, Call::changeMode, EIO, false, 0 },
        { "fchmod answers EPERM for another account's file", 0666, Call::changeMode, EPERM, false, 0, 12345 },
        { "the flush answers EINVAL (it cannot flush)", 0644, Call::sync, EINVAL, true, 0644 },
        { "the flush answers EOPNOTSUPP", 0644, Call::sync, EOPNOTSUPP, true, 0644 },
        { "the flush fails with EIO", 0644, Call::sync, EIO, false, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (target.replaceWithText ("the old preset"));
        ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), c.mode), 0);
        if (c.owner != theWritersOwn)
        {
            ASSERT_EQ (::chown (target.getFullPathName().toRawUTF8(), (uid_t) c.owner, (gid_t) c.owner), 0);
        }

        juce::Result result = juce::Result::ok();
        {
            const kestra_test::ScopedFileWriteFault answers { { c.what, c.call, c.error } };
            result = write (target, "the new preset");
        }

        EXPECT_EQ (result.wasOk(), c.saved) << result.getErrorMessage();
        EXPECT_EQ (kestra_test::bytesOf (target), c.saved ? "the new preset" : "the old preset");
        EXPECT_EQ (modeOf (target), c.saved ? c.modeAfter : c.mode);
        EXPECT_EQ (temporaryFilesIn (folder), 0);
    }

    ::umask (before);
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

//==============================================================================
/** Notes of writes into folders that no sweep reads: written into `notes`. */
class NotedWriteTest : public SafeFileWriteTest
{
protected:
    void SetUp() override
    {
        SafeFileWriteTest::SetUp();
        notes.deleteRecursively();
        ASSERT_TRUE (notes.createDirectory());
    }

    void TearDown() override
    {
        notes.deleteRecursively();
        SafeFileWriteTest::TearDown();
    }

    juce::Array<juce::File> notesLeft() const
    {
        return notes.findChildFiles (juce::File::findFilesAndDirectories, false, ".kestra-*.export");
    }

    /** The note a writer of that id leaves for the temporary file of that
        name's random part: the temporary file's name ending in ".export". */
    juce::File noteFor (int writer, const juce::String& hex) const
    {
        return notes.getChildFile (".kestra-" + juce::String (writer) + "-" + hex + ".export");
    }

    const juce::File notes = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("notes");
};

/** The system's calls, looking at the notes in the folder at each write. */
class NotesSeenWhileWriting final : public zelk::platform::FileWriteCalls
{
public:
    explicit NotesSeenWhileWriting (juce::File folderOfNotes)
        : notes (std::move (folderOfNotes))
    {
        zelk::platform::setFileWriteCallsForTesting (this);
    }

    ~NotesSeenWhileWriting() override { zelk::platform::setFileWriteCallsForTesting (nullptr); }

    NotesSeenWhileWriting (const NotesSeenWhileWriting&) = delete;
    NotesSeenWhileWriting& operator= (const NotesSeenWhileWriting&) = delete;

    int open (const char* path, int flags, mode_t mode) noexcept override
    {
        const int descriptor = ::open (path, flags, mode);
        if (descriptor >= 0 && (flags & O_DIRECTORY) == 0)
            openedPath = path;
        return descriptor;
    }

    ssize_t write (int descriptor, const void* data, std::size_t numBytes) noexcept override
    {
        for (const auto& note : notes.findChildFiles (juce::File::findFiles, false, ".kestra-*.export"))
            seen.push_back ({ note.getFileName(), kestra_test::bytesOf (note) });
        return ::write (descriptor, data, numBytes);
    }

    int fchmod (int descriptor, mode_t mode) noexcept override { return ::fchmod (descriptor, mode); }
    int fsync (int descriptor) noexcept override { return ::fsync (descriptor); }
    int close (int descriptor) noexcept override { return ::close (descriptor); }
    int rename (const char* from, const char* to) noexcept override { return std::rename (from, to); }
    int flock (int descriptor, int operation) noexcept override { return ::flock (descriptor, operation); }

    const juce::File notes;
    std::string openedPath; // the temporary file's
    std::vector<std::pair<juce::String, std::string>> seen; // the notes' names and contents at each write
};

TEST_F (NotedWriteTest, AWriteIsNotedWhileItsTemporaryFileLiesThere)
{
    const auto target = folder.getChildFile ("Soft.ksrapreset");
    const std::string content (5000, 'e');
    {
        NotesSeenWhileWriting calls { notes };
        ASSERT_TRUE (zelk::platform::writeFileSafely (target, content.data(), content.size(), notes).wasOk());

        // One note, named as the temporary file, holding its path.
        ASSERT_FALSE (calls.seen.empty());
        const auto temporaryName = juce::File (calls.openedPath).getFileName();
        for (const auto& [name, bytes] : calls.seen)
        {
            EXPECT_EQ (name, temporaryName.upToLastOccurrenceOf (".", false, false) + ".export");
            EXPECT_EQ (bytes, calls.openedPath);
        }
    }

    EXPECT_TRUE (kestra_test::bytesOf (target) == content);
    EXPECT_TRUE (notesLeft().isEmpty()) << "the note goes with the write";

    // However the write fails, neither the temporary file nor its note stays.
    for (const auto& fault : kestra_test::fileWriteFaults())
    {
        SCOPED_TRACE (fault.what);
        {
            const kestra_test::ScopedFileWriteFault failing { fault };
            EXPECT_TRUE (zelk::platform::writeFileSafely (target, "new", 3, notes).failed());
        }
        EXPECT_TRUE (kestra_test::bytesOf (target) == content);
        EXPECT_EQ (temporaryFilesIn (folder), 0);
        EXPECT_TRUE (notesLeft().isEmpty());
    }

    // A note folder that cannot hold the note does not stop the write.
    EXPECT_TRUE (zelk::platform::writeFileSafely (target, "new", 3, notes.getChildFile ("missing")).wasOk());
    EXPECT_EQ (kestra_test::bytesOf (target), "new");
}

TEST_F (NotedWriteTest, TheSweepFollowsANoteToTheTemporaryFileOfAKilledWriterAndNoFurther)
{
    using kestra_test::setRested;
    const int minutes = 60;

    // Ids of a writer that is gone and of one at work (this process).
    const auto ofKilled = kestra_test::temporaryFileOfAKilledWriter (folder.getChildFile ("Any.ksrapreset"));
    ASSERT_NE (ofKilled, juce::File());
    const auto gone = kestra_test::writerOf (ofKilled);
    const auto alive = (int) ::getpid();

    const auto temporaryOf = [&] (int writer, const juce::String& hex)
    { return folder.getChildFile (".kestra-" + juce::String (writer) + "-" + hex + ".tmp"); };
    const auto usersFile = folder.getChildFile ("Soft.ksrapreset");
    ASSERT_TRUE (usersFile.replaceWithText ("the user's preset"));
    const auto linkOfTheName = temporaryOf (gone, "00000000000000f0");
    ASSERT_EQ (::symlink ("Soft.ksrapreset", linkOfTheName.getFullPathName().toRawUTF8()), 0);

    struct Case
    {
        const char* what;
        juce::File note;
        std::string content; // what the note holds
        juce::File temporary; // what lies where it points, if anything of ours
        int noteRested, temporaryRested;
        bool temporaryGoes, noteGoes;
    };
    const auto pathOf = [] (const juce::File& file)
    { return file.getFullPathName().toStdString(); };
    const Case cases[] = {
        { "a killed writer's, both rested", noteFor (gone, "00000000000000a1"), pathOf (temporaryOf (gone, "00000000000000a1")), temporaryOf (gone, "00000000000000a1"), 2 * minutes, 2 * minutes, true, true },
        { "the note not rested yet", noteFor (gone, "00000000000000a2"), pathOf (temporaryOf (gone, "00000000000000a2")), temporaryOf (gone, "00000000000000a2"), 0, 2 * minutes, false, false },
        { "the temporary file not rested yet", noteFor (gone, "00000000000000a3"), pathOf (temporaryOf (gone, "00000000000000a3")), temporaryOf (gone, "00000000000000a3"), 2 * minutes, 0, false, false },
        { "a writer at work", noteFor (alive, "00000000000000a4"), pathOf (temporaryOf (alive, "00000000000000a4")), temporaryOf (alive, "00000000000000a4"), 2 * minutes, 2 * minutes, false, false },
        { "its temporary file gone already", noteFor (gone, "00000000000000a5"), pathOf (temporaryOf (gone, "00000000000000a5")), {}, 2 * minutes, 0, false, true },
        // Notes that name anything but their own write's file.
        { "the user's file", noteFor (gone, "00000000000000b1"), pathOf (usersFile), {}, 2 * minutes, 0, false, true },
        { "another write's temporary file", noteFor (gone, "00000000000000b2"), pathOf (temporaryOf (gone, "00000000000000b3")), temporaryOf (gone, "00000000000000b3"), 2 * minutes, 2 * minutes, false, true },
        { "a link of the temporary file's name", noteFor (gone, "00000000000000f0"), pathOf (linkOfTheName), {}, 2 * minutes, 0, false, true },
        { "a relative path", noteFor (gone, "00000000000000b4"), ".kestra-" + std::to_string (gone) + "-00000000000000b4.tmp", {}, 2 * minutes, 0, false, true },
        { "nothing", noteFor (gone, "00000000000000b5"), "", {}, 2 * minutes, 0, false, true },
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (c.content.empty() ? c.note.create().wasOk() : c.note.replaceWithData (c.content.data(), c.content.size()));
        ASSERT_TRUE (c.noteRested == 0 || setRested (c.note, c.noteRested));
        if (c.temporary != juce::File())
        {
            ASSERT_TRUE (c.temporary.replaceWithText ("half a preset") && (c.temporaryRested == 0 || setRested (c.temporary, c.temporaryRested)));
        }
    }

    zelk::platform::removeAbandonedTemporaryFiles (notes, 0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (c.note.existsAsFile(), ! c.noteGoes);
        if (c.temporary != juce::File())
        {
            EXPECT_EQ (c.temporary.existsAsFile(), ! c.temporaryGoes);
        }
    }
    EXPECT_EQ (kestra_test::bytesOf (usersFile), "the user's preset");
    EXPECT_TRUE (linkOfTheName.isSymbolicLink());
    EXPECT_TRUE (ofKilled.existsAsFile()) << "the folder itself is not walked";
}
} // namespace
