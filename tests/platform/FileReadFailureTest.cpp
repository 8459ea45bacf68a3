// The bounded reader when the system fails to open or read a good file: that
// says nothing about what the file holds, so it is neither absent nor refused.

#include "platform/BoundedXml.h"
#include "tests/common/FileCallFailure.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using kestra_test::ScopedFileCallFailure;
using Call = ScopedFileCallFailure::Call;
using Outcome = zelk::platform::XmlFileReading::Outcome;

// Small bounds; the file here lies well within them, so only the forced call failure decides the
// outcome.
constexpr zelk::platform::XmlBounds bounds { 4096, 4, 16 };
} // namespace

TEST (FileReadFailure, AFailedOpenOrReadIsNeitherAbsentNorRefused)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("kestra-xml", "");
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("f.xml");
    // A well-formed file that reads as Outcome::read when no failure is forced.
    ASSERT_TRUE (file.replaceWithText ("<r v=\"1\"/>"));

    struct Case
    {
        Call call;
        int error;
        int times;
        Outcome outcome;
    };

    // always makes the call fail every time; a count such as 3 fails it that many times and then
    // lets it through.
    constexpr int always = ScopedFileCallFailure::always;
    // Open errors that say nothing about the file give failed. ENOENT and ENOTDIR mean there is no
    // file, so absent. ELOOP gives refused. Read errors give failed, except EINTR, where the
    // reader reads again and reaches read.
    const std::vector<Case> cases = {
        { Call::open, EMFILE, always, Outcome::failed },
        { Call::open, ENFILE, always, Outcome::failed },
        { Call::open, EIO, always, Outcome::failed },
        { Call::open, EINTR, always, Outcome::failed },
        { Call::open, ENOMEM, always, Outcome::failed },
        { Call::open, EACCES, always, Outcome::failed },
        { Call::open, EPERM, always, Outcome::failed },
        { Call::open, EAGAIN, always, Outcome::failed },
        { Call::open, ENOENT, always, Outcome::absent },
        { Call::open, ENOTDIR, always, Outcome::absent },
        { Call::open, ELOOP, always, Outcome::refused },
        { Call::read, EIO, always, Outcome::failed },
        { Call::read, ENOMEM, always, Outcome::failed },
        { Call::read, EAGAIN, always, Outcome::failed },
        { Call::read, EINTR, 3, Outcome::read }, // an interrupted read is made again
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << (c.call == Call::open ? "open" : "read") << " failing with " << std::strerror (c.error));

        // The failure applies to calls on this one file while the object lives.
        const ScopedFileCallFailure failure { file, c.call, c.error, c.times };
        const auto reading = zelk::platform::readBoundedXmlFile (file, bounds);

        // failures() counts the calls that were made to fail; a count above zero shows the outcome
        // came from the failing call.
        EXPECT_GT (failure.failures(), 0) << "the call went through the stand-in";
        EXPECT_EQ (reading.outcome, c.outcome);
        EXPECT_EQ (reading.root != nullptr, c.outcome == Outcome::read);
    }

    // Other files are opened and read as ever meanwhile.
    const auto other = folder.getChildFile ("other.xml");
    ASSERT_TRUE (other.replaceWithText ("<r v=\"2\"/>"));
    {
        // Every read of file fails with EIO while other is read, and the count stays 0, so the
        // failure touches only its own path.
        const ScopedFileCallFailure failure { file, Call::read, EIO };
        EXPECT_EQ (zelk::platform::readBoundedXmlFile (other, bounds).outcome, Outcome::read);
        EXPECT_EQ (failure.failures(), 0);
    }

    folder.deleteRecursively();
}
