// The lock that writers of a shared file take their turns on: what lies in
// its place and what the file system answers never stop the writes for
// good, and wherever it can still be had it keeps writers apart.

#include "platform/ExclusiveFileLock.h"
#include "tests/common/FileWriteFault.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using zelk::platform::ExclusiveFileLock;
using Call = kestra_test::FileWriteFault::Call;

// Each test gets an empty folder under the home directory, made in SetUp and removed in TearDown;
// lockFile is the lock's path inside it.
class ExclusiveFileLockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Deleting first clears anything an earlier run left behind.
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override { folder.deleteRecursively(); }

    const juce::File folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("locks");
    const juce::File lockFile = folder.getChildFile (".Kestra.settings.lock");
};

TEST_F (ExclusiveFileLockTest, ANewLockFileIsWritableByTheUsersGroupWithinTheUmask)
{
    // For each mask, the new lock file should end up with 0664 minus the mask's bits: 002 gives
    // 0664, 022 gives 0644 and 077 gives 0600.
    for (const mode_t mask : { (mode_t) 002, (mode_t) 022, (mode_t) 077 })
    {
        SCOPED_TRACE (mask);
        lockFile.deleteFile();
        // umask returns the mask it replaces, and that mask is restored once the lock has gone out
        // of scope.
        const auto before = ::umask (mask);
        {
            const ExclusiveFileLock lock { lockFile, 0 };
            EXPECT_TRUE (lock.isHeld());
        }
        ::umask (before);

        struct stat info
        {
        };
        ASSERT_EQ (::stat (lockFile.getFullPathName().toRawUTF8(), &info), 0);
        // Only the permission bits are compared, because st_mode also carries the file's type.
        EXPECT_EQ (info.st_mode & 0777, 0664 & ~mask);
    }
}

TEST_F (ExclusiveFileLockTest, ALockThatCannotBeOpenedForWritingStillKeepsWritersApart)
{
    // Each case prepares what lies at the lock's path and, optionally, an error for a file call to
    // answer with.
    struct Case
    {
        const char* what;
        std::function<void()> put;
        std::optional<kestra_test::FileWriteFault> answer;
    };

    const Case cases[] = {
        { "a lock file as it is made", [] {}, std::nullopt },
        { "a folder in its place", [this]
            { ASSERT_TRUE (lockFile.createDirectory()); },
            std::nullopt },
        { "another account's lock file, readable", [this]
            {
                ASSERT_TRUE (lockFile.create());
                // Handing the file to another user and group (12345) makes it another account's
                // file; the fault then makes opening the lock answer EACCES.
                ASSERT_EQ (::chown (lockFile.getFullPathName().toRawUTF8(), 12345, 12345), 0);
            },
            kestra_test::FileWriteFault { "", Call::lockOpen, EACCES } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // deleteRecursively also clears the folder left by the previous round.
        lockFile.deleteRecursively();
        c.put();

        // The fault lasts only while this optional holds it, up to the end of the loop body.
        std::optional<kestra_test::ScopedFileWriteFault> answers;
        if (c.answer)
            answers.emplace (*c.answer);

        {
            const ExclusiveFileLock first { lockFile, 0 };
            ASSERT_TRUE (first.isHeld());
            // While first is held, a second lock on the same path fails, whether it is asked for
            // at once or after a wait of 20.
            EXPECT_FALSE (ExclusiveFileLock (lockFile, 0).isHeld()) << "a second writer had it at the same time";
            EXPECT_FALSE (ExclusiveFileLock (lockFile, 20).isHeld()) << "nor after a wait";
        }

        // Once first's scope ends the lock is released, so a new one is had again.
        EXPECT_TRUE (ExclusiveFileLock (lockFile, 0).isHeld()) << "free again";
    }
}

TEST_F (ExclusiveFileLockTest, WhereThereIsNoLockToHaveEveryWriterWrites)
{
    const auto outside = folder.getSiblingFile ("outside");
    const auto linkTarget = outside.getChildFile ("lock");

    struct Case
    {
        const char* what;
        std::function<void()> put;
        std::optional<kestra_test::FileWriteFault> answer;
    };

    // Makes the lock call itself fail with the given error.
    const auto answer = [] (int error)
    { return kestra_test::FileWriteFault { "", Call::lock, error }; };

    // The cases are errors that flock may give where a file system cannot lock, a dangling link to
    // a target outside the folder, and a lock file that may not be created.
    const Case cases[] = {
        { "flock answers ENOSYS (a cluster file system without its lock option)", [] {}, answer (ENOSYS) },
        { "flock answers ENOLCK", [] {}, answer (ENOLCK) },
        { "flock answers EOPNOTSUPP", [] {}, answer (EOPNOTSUPP) },
        { "flock answers EINVAL", [] {}, answer (EINVAL) },
        { "flock answers EBADF (a network disk that locks only what is open for writing)", [] {}, answer (EBADF) },
        { "a link that points nowhere, outside the folder", [&]
            { ASSERT_EQ (::symlink (linkTarget.getFullPathName().toRawUTF8(), lockFile.getFullPathName().toRawUTF8()), 0); },
            std::nullopt },
        { "no lock file, and none may be made (EACCES)", [] {}, kestra_test::FileWriteFault { "", Call::lockOpen, EACCES } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        lockFile.deleteRecursively();
        outside.deleteRecursively();
        // outside is recreated empty each round, so linkTarget's absence afterwards shows that the
        // lock made no file through the link.
        ASSERT_TRUE (outside.createDirectory());
        c.put();

        std::optional<kestra_test::ScopedFileWriteFault> answers;
        if (c.answer)
            answers.emplace (*c.answer);

        const ExclusiveFileLock first { lockFile, 0 };
        EXPECT_TRUE (first.isHeld());
        // With no lock to take, a second lock at the same time also reports held; none is refused.
        EXPECT_TRUE (ExclusiveFileLock (lockFile, 0).isHeld()) << "held for every writer at once";
        EXPECT_FALSE (linkTarget.exists()) << "made outside the folder";
    }

    // outside is a sibling of folder, so TearDown does not remove it.
    outside.deleteRecursively();
}
} // namespace
