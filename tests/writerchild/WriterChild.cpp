// A second process that writes the plug-in's files, for the tests of what
// other processes see: a writer killed while it writes, and hosts that save
// the settings file or the registry store at the same time as the test.
// It runs in the test's private HOME, which it inherits.
//
//   stall <file> <bytes>          writes <bytes> bytes to <file> and stops
//                                 for good halfway (the test kills it)
//   stall-export <file> <bytes>   the same, written as the plug-in writes an
//                                 export (its temporary file noted)
//   settings <key>=<value>...     sets the values in the settings file and
//                                 saves it once
//   settings-repeat <key> <n>     sets <key>.1 to 1 and saves, then <key>.2
//                                 to 2 and saves, ... up to <n>
//   store <name> <value>          sets the product's registry value <name>
//   store-repeat <name> <n>       sets <name>1 to 1, <name>2 to 2, ... <n>
//   hold-lock <lock file>         takes the lock that writers of the file
//                                 beside it take, and holds it for good, as
//                                 a host stopped in the middle of its turn
//                                 (the test kills it, which releases it)
//
// Exits with 0 when every save succeeded.

#include "framework/state/GlobalSettings.h"
#include "framework/state/StateChunk.h"
#include "platform/FileWriteCalls.h"
#include "platform/RegistryStore.h"
#include "platform/SafeFileWrite.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
/** The system's calls, but a write takes half of what it is given and the
    next never returns: the process is caught in the middle of a save. */
class StallingWrites final : public zelk::platform::FileWriteCalls
{
public:
    int open (const char* path, int flags, mode_t mode) noexcept override { return ::open (path, flags, mode); }

    ssize_t write (int descriptor, const void* data, std::size_t numBytes) noexcept override
    {
        if (! halfWritten.exchange (true))
            return ::write (descriptor, data, numBytes / 2);

        for (;;)
            ::pause();
    }

    int fchmod (int descriptor, mode_t mode) noexcept override { return ::fchmod (descriptor, mode); }
    int fsync (int descriptor) noexcept override { return ::fsync (descriptor); }
    int close (int descriptor) noexcept override { return ::close (descriptor); }
    int rename (const char* from, const char* to) noexcept override { return std::rename (from, to); }
    int flock (int descriptor, int operation) noexcept override { return ::flock (descriptor, operation); }

private:
    std::atomic<bool> halfWritten { false };
};

int stall (const juce::File& file, int numBytes, bool asExport)
{
    StallingWrites calls;
    zelk::platform::setFileWriteCallsForTesting (&calls);
    const std::vector<char> bytes ((std::size_t) numBytes, 'x');

    if (asExport)
        (void) zelk::writeExportFile (file, juce::MemoryBlock (bytes.data(), bytes.size()));
    else
        (void) zelk::platform::writeFileSafely (file, bytes.data(), bytes.size());

    return 1; // never reached
}

int saveSettings (const juce::StringArray& assignments)
{
    auto settings = zelk::getSettingsFile();

    for (const auto& assignment : assignments)
        settings->setValue (assignment.upToFirstOccurrenceOf ("=", false, false), assignment.fromFirstOccurrenceOf ("=", false, false));

    return settings->save() ? 0 : 1;
}

int saveSettingsRepeatedly (const juce::String& key, int times)
{
    auto settings = zelk::getSettingsFile();
    bool allSaved = true;

    for (int n = 1; n <= times; ++n)
    {
        settings->setValue (key + "." + juce::String (n), n);
        allSaved = settings->save() && allSaved;
    }

    return allSaved ? 0 : 1;
}

int holdLock (const juce::File& lockFile)
{
    const int descriptor = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);

    if (descriptor < 0 || ::flock (descriptor, LOCK_EX) != 0)
        return 1;

    for (;;)
        ::pause();
}

bool setStoreValue (const juce::String& name, const juce::String& value)
{
    return zelk::platform::RegistryStore::setValue ("HKCU\\Software\\Varnholt\\Kestra\\" + name, value);
}

int setStoreValueRepeatedly (const juce::String& name, int times)
{
    bool allSet = true;

    for (int n = 1; n <= times; ++n)
        allSet = setStoreValue (name + juce::String (n), juce::String (n)) && allSet;

    return allSet ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::StringArray args (argv + 1, argc - 1);

    if (args.size() == 3 && (args[0] == "stall" || args[0] == "stall-export"))
        return stall (juce::File (args[1]), args[2].getIntValue(), args[0] == "stall-export");

    if (args.size() >= 2 && args[0] == "settings")
        return saveSettings (juce::StringArray (args.begin() + 1, args.size() - 1));

    if (args.size() == 3 && args[0] == "settings-repeat")
        return saveSettingsRepeatedly (args[1], args[2].getIntValue());

    if (args.size() == 3 && args[0] == "store")
        return setStoreValue (args[1], args[2]) ? 0 : 1;

    if (args.size() == 2 && args[0] == "hold-lock")
        return holdLock (juce::File (args[1]));

    if (args.size() == 3 && args[0] == "store-repeat")
        return setStoreValueRepeatedly (args[1], args[2].getIntValue());

    std::fprintf (stderr, "usage: see the top of tests/writerchild/WriterChild.cpp\n");
    return 2;
}
