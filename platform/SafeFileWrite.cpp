#include "platform/SafeFileWrite.h"

#include "platform/BoundedXml.h"
#include "platform/FileSystemEntries.h"
#include "platform/FileWriteCalls.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <limits>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace zelk::platform
{
namespace
{
// ".kestra-<pid>-<16 hex digits>.tmp"; earlier versions wrote
// ".kestra-<16 hex digits>.tmp". The note of a write into a folder that no
// sweep reads: ".kestra-<pid>-<16 hex digits>.export", with the same digits.
constexpr const char* temporaryPrefix = ".kestra-";
constexpr const char* temporarySuffix = ".tmp";
constexpr const char* noteSuffix = ".export";
/** A note holds one path. */
constexpr std::size_t maxNoteBytes = PATH_MAX;
constexpr int randomHexDigits = 16;
// JUCE's temporary files: "<name>_temp<hex>.<extension>".
constexpr const char* juceTemporaryMark = "_temp";
/** A new file's mode before the umask, as JUCE created files. */
constexpr mode_t newFileMode = 0644;
/** Names tried when a temporary name is taken (by chance, 16 hex digits). */
constexpr int maxTemporaryNames = 8;

juce::String reasonOf (int error)
{
    return juce::String (juce::CharPointer_UTF8 (std::strerror (error)));
}

juce::String temporaryNameFor (pid_t writer)
{
    return temporaryPrefix + juce::String ((juce::int64) writer) + "-"
           + juce::String::toHexString (juce::Random().nextInt64()).paddedLeft ('0', randomHexDigits) + temporarySuffix;
}

/** The temporary file while it is written: closed and removed when the
    scope ends, unless it was put in the target's place. */
class PendingTemporary
{
public:
    PendingTemporary (int fileDescriptor, std::string filePath)
        : descriptor (fileDescriptor), path (std::move (filePath)) {}

    ~PendingTemporary()
    {
        if (descriptor >= 0)
            closeFile (descriptor);

        if (! path.empty())
            ::unlink (path.c_str());
    }

    PendingTemporary (const PendingTemporary&) = delete;
    PendingTemporary& operator= (const PendingTemporary&) = delete;

    int fd() const noexcept { return descriptor; }
    const std::string& getPath() const noexcept { return path; }

    /** Closes it: 0, or the errno of a close that failed (a network disk
        reports a failed write there). */
    int close() noexcept
    {
        const int result = closeFile (std::exchange (descriptor, -1));
        return result == 0 ? 0 : errno;
    }

    /** It lies in the target's place now: nothing to remove. */
    void placed() noexcept { path.clear(); }

private:
    int descriptor = -1;
    std::string path;
};

/** The note of a write into a folder that no sweep reads: a file in the
    note folder that holds the temporary file's path, there for as long as
    that file may be. Written and removed with the system's own calls (it is
    not the file being written). Declared before the temporary file, so that
    it goes after it. */
class WriteNote
{
public:
    WriteNote() = default;
    ~WriteNote() { forget(); }

    WriteNote (const WriteNote&) = delete;
    WriteNote& operator= (const WriteNote&) = delete;

    /** Notes the temporary file of that name and path, in place of the one
        noted before. Nothing when the note cannot be made: the write goes on
        without it. */
    void note (const std::string& noteFolder, const juce::String& temporaryName, const std::string& temporaryPath)
    {
        forget();

        auto notePath = noteFolder + "/" + (temporaryName.dropLastCharacters ((int) std::strlen (temporarySuffix)) + noteSuffix).toStdString();
        const int descriptor = ::open (notePath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);

        if (descriptor < 0)
            return;

        path = std::move (notePath);

        // A note cut short names no file of its own name's form: the sweep
        // only removes it.
        for (std::size_t done = 0; done < temporaryPath.size();)
        {
            const auto written = ::write (descriptor, temporaryPath.data() + done, temporaryPath.size() - done);

            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                break;

            done += (std::size_t) written;
        }

        ::close (descriptor);
    }

    void forget() noexcept
    {
        if (! path.empty())
            ::unlink (path.c_str());

        path.clear();
    }

private:
    std::string path;
};

/** The whole content, a short write continued: an empty string, or why not. */
juce::String writeWhole (int descriptor, const char* data, std::size_t numBytes)
{
    std::size_t done = 0;

    while (done < numBytes)
    {
        const auto written = writeToFile (descriptor, data + done, numBytes - done);

        if (written < 0)
        {
            if (errno == EINTR)
                continue;

            return reasonOf (errno);
        }

        // A disk that takes nothing yet reports no error is not written to.
        if (written == 0)
            return "Only " + juce::String ((juce::int64) done) + " of " + juce::String ((juce::int64) numBytes) + " bytes could be written";

        done += (std::size_t) written;
    }

    return {};
}

/** Gives the written file the mode of the file it replaces: 0, or the errno
    of the failure. Only a mode the file did not get at its creation is set
    (the umask took bits away, or the set-id bits): a file system without
    modes (FAT through FUSE answers ENOSYS, others EPERM or EOPNOTSUPP)
    refuses even the mode it already shows. There, for a file of the writer's
    own, the written file keeps the mode it was created with, which holds no
    right the replaced file lacked. */
int giveModeOf (const struct stat& replaced, int descriptor) noexcept
{
    const auto wanted = (mode_t) (replaced.st_mode & 07777);
    struct stat written
    {
    };

    if (::fstat (descriptor, &written) == 0 && (mode_t) (written.st_mode & 07777) == wanted)
        return 0;

    if (setFileMode (descriptor, wanted) == 0)
        return 0;

    const int error = errno;
    const bool withoutModes = error == ENOSYS || error == EPERM || error == EOPNOTSUPP;
    return withoutModes && replaced.st_uid == ::geteuid() ? 0 : error;
}

/** Flushes the folder's entries, so that the rename reaches the disk. The
    file is in place whatever this says: a file system that cannot flush a
    folder leaves only the moment it reaches the disk to the system. */
void syncFolder (const std::string& folder) noexcept
{
    const int descriptor = openForWriting (folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);

    if (descriptor < 0)
        return;

    (void) syncFile (descriptor);
    closeFile (descriptor);
}

//==============================================================================
bool isHexDigits (const juce::String& text, int minDigits, int maxDigits)
{
    return text.length() >= minDigits && text.length() <= maxDigits && text.containsOnly ("0123456789abcdef");
}

bool isDecimalDigits (const juce::String& text, int maxDigits)
{
    return text.isNotEmpty() && text.length() <= maxDigits && text.containsOnly ("0123456789");
}

enum class TemporaryForm
{
    none,
    withWriter, // writeFileSafely's, with the writer's process id
    withoutWriter, // of an earlier version
    note // the note of a write into a folder that no sweep reads
};

/** The writer's process id in "<pid>-<16 hex digits>", or 0 when the text
    is not of that form. */
pid_t writerIn (const juce::String& middle)
{
    const auto dash = middle.indexOfChar ('-');
    constexpr int maxPidDigits = 10;

    if (dash <= 0 || ! isDecimalDigits (middle.substring (0, dash), maxPidDigits)
        || ! isHexDigits (middle.substring (dash + 1), randomHexDigits, randomHexDigits))
        return 0;

    const auto id = middle.substring (0, dash).getLargeIntValue();
    return id > 0 && id <= std::numeric_limits<pid_t>::max() ? (pid_t) id : 0;
}

/** The form of a name, and the writer's process id when it carries one. */
TemporaryForm temporaryFormOf (const juce::String& name, const juce::StringArray& earlierTargetNames, pid_t& writer)
{
    if (name.startsWith (temporaryPrefix) && (name.endsWith (temporarySuffix) || name.endsWith (noteSuffix)))
    {
        const bool isNote = name.endsWith (noteSuffix);
        const auto middle = name.substring ((int) std::strlen (temporaryPrefix), name.length() - (int) std::strlen (isNote ? noteSuffix : temporarySuffix));

        if (! isNote && isHexDigits (middle, randomHexDigits, randomHexDigits))
            return TemporaryForm::withoutWriter;

        writer = writerIn (middle);

        if (writer == 0)
            return TemporaryForm::none;

        return isNote ? TemporaryForm::note : TemporaryForm::withWriter;
    }

    // JUCE's: the target's name without its extension, "_temp", hex digits
    // (and "_<n>" when the first name was taken), the target's extension.
    for (const auto& target : earlierTargetNames)
    {
        const juce::File targetFile ("/" + target);
        const auto stem = targetFile.getFileNameWithoutExtension() + juceTemporaryMark;
        const auto extension = targetFile.getFileExtension();

        if (name.length() > stem.length() + extension.length() && name.startsWith (stem) && name.endsWith (extension))
        {
            const auto middle = name.substring (stem.length(), name.length() - extension.length());

            if (middle.containsOnly ("0123456789abcdef_"))
                return TemporaryForm::withoutWriter;
        }
    }

    return TemporaryForm::none;
}

/** True while a process of that id lives here (one of another user included). */
bool processLives (pid_t id) noexcept
{
    return id == ::getpid() || ::kill (id, 0) == 0 || errno != ESRCH;
}

/** Removes the file when it is a temporary file whose writer is gone. */
bool removeWhenAbandoned (const juce::File& file, TemporaryForm form, pid_t writer)
{
    const auto path = file.getFullPathName().toStdString();
    struct stat info
    {
    };

    // The file itself, never what a link of that name points to.
    if (::lstat (path.c_str(), &info) != 0 || ! S_ISREG (info.st_mode))
        return false;

    const auto restedSeconds = (double) std::time (nullptr) - (double) info.st_mtime;

    if (form == TemporaryForm::withWriter && (processLives (writer) || restedSeconds < writerGraceSeconds))
        return false;

    if (form == TemporaryForm::withoutWriter && restedSeconds < earlierFormGraceSeconds)
        return false;

    return ::unlink (path.c_str()) == 0;
}

/** A note whose writer is gone: the temporary file it names goes when it
    was abandoned, and the note once nothing of that write is left (or it
    names nothing of its own form). Returns the number of files removed. */
int removeNotedWhenAbandoned (const juce::File& note, pid_t writer)
{
    const auto notePath = note.getFullPathName().toStdString();
    struct stat info
    {
    };

    if (::lstat (notePath.c_str(), &info) != 0 || ! S_ISREG (info.st_mode)
        || processLives (writer) || (double) std::time (nullptr) - (double) info.st_mtime < writerGraceSeconds)
        return 0;

    const auto reading = readBoundedFile (note, maxNoteBytes);

    if (reading.outcome == FileReading::Outcome::failed)
        return 0; // not known now: the next sweep reads it again

    int removed = 0;
    const auto& bytes = reading.bytes;
    const auto ownName = note.getFileName().dropLastCharacters ((int) std::strlen (noteSuffix)) + temporarySuffix;

    if (reading.outcome == FileReading::Outcome::read && ! bytes.empty() && bytes.front() == '/'
        && juce::CharPointer_UTF8::isValidString (bytes.data(), (int) bytes.size()))
    {
        const auto named = juce::String::fromUTF8 (bytes.data(), (int) bytes.size());

        if (named.fromLastOccurrenceOf ("/", false, false) == ownName)
        {
            const juce::File temporary (named);

            if (removeWhenAbandoned (temporary, TemporaryForm::withWriter, writer))
                ++removed;

            // Still there (not rested yet), or not to be seen now (a disk
            // that is away): the note stays for the next sweep.
            struct stat left
            {
            };
            const bool gone = ::lstat (named.toRawUTF8(), &left) != 0 ? (errno == ENOENT || errno == ENOTDIR) : ! S_ISREG (left.st_mode);

            if (! gone)
                return removed;
        }
    }

    if (::unlink (notePath.c_str()) == 0)
        ++removed;

    return removed;
}
} // namespace

//==============================================================================
juce::Result writeFileSafely (const juce::File& file, const void* data, std::size_t numBytes, const juce::File& noteFolder)
{
    if (file == juce::File())
        return juce::Result::fail ("No file was named");

    // A file that is a link is written where the link points; the link stays.
    const auto target = followLinks (file);
    if (target == juce::File())
        return juce::Result::fail (file.getFullPathName() + " is a link that cannot be followed");

    const auto targetPath = target.getFullPathName().toStdString();
    struct stat existing
    {
    };
    const bool replacing = ::stat (targetPath.c_str(), &existing) == 0;

    // Only a regular file is ever replaced: a folder or a device (a link to
    // /dev/zero) is refused before anything is written beside it.
    if (replacing && S_ISDIR (existing.st_mode))
        return juce::Result::fail (target.getFullPathName() + " is a folder");
    if (replacing && ! S_ISREG (existing.st_mode))
        return juce::Result::fail (target.getFullPathName() + " is no regular file (a device or a pipe)");

    const auto folder = target.getParentDirectory();
    if (! folder.isDirectory())
        return juce::Result::fail (folder.exists() ? folder.getFullPathName() + " is not a folder"
                                                   : "The folder " + folder.getFullPathName() + " does not exist");

    // Created with no more rights than the file it replaces has (so that a
    // private file is never readable by others, not even for a moment), and
    // given exactly its mode below; a new file gets what JUCE gave it.
    const auto creationMode = replacing ? (mode_t) (existing.st_mode & 0777) : newFileMode;
    const auto folderPath = folder.getFullPathName().toStdString();
    const auto noteFolderPath = noteFolder == juce::File() ? std::string() : noteFolder.getFullPathName().toStdString();
    WriteNote note;
    std::string temporaryPath;
    int descriptor = -1;

    for (int attempt = 0; attempt < maxTemporaryNames && descriptor < 0; ++attempt)
    {
        const auto temporaryName = temporaryNameFor (::getpid());
        temporaryPath = folderPath + "/" + temporaryName.toStdString();

        // Noted before the file exists: a writer killed at any point after
        // leaves a note of it.
        if (! noteFolderPath.empty())
            note.note (noteFolderPath, temporaryName, temporaryPath);

        descriptor = openForWriting (temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, creationMode);

        if (descriptor < 0 && errno != EEXIST && errno != EINTR)
            break;
    }

    if (descriptor < 0)
        return juce::Result::fail ("Could not create a file in the folder: " + reasonOf (errno));

    PendingTemporary temporary { descriptor, temporaryPath };

    if (const auto failure = writeWhole (temporary.fd(), static_cast<const char*> (data), numBytes); failure.isNotEmpty())
        return juce::Result::fail (failure);

    if (replacing)
        if (const int error = giveModeOf (existing, temporary.fd()); error != 0)
            return juce::Result::fail ("Could not give the written file the rights of " + target.getFileName() + ": " + reasonOf (error));

    // A file system that cannot flush a file (EINVAL, EOPNOTSUPP) leaves the
    // moment it reaches the disk to the system, as with the folder's flush
    // below; one whose flush fails (EIO, ENOSPC) fails the save.
    if (syncFile (temporary.fd()) != 0 && errno != EINVAL && errno != EOPNOTSUPP)
        return juce::Result::fail ("Could not write the file to the disk: " + reasonOf (errno));

    if (const int error = temporary.close(); error != 0)
        return juce::Result::fail ("Could not write the file to the disk: " + reasonOf (error));

    // One step: readers see the old file or the new one, never a mix. A
    // rename that fails leaves the old file as it was (no copy is tried,
    // which would remove it first).
    if (renameFile (temporary.getPath().c_str(), targetPath.c_str()) != 0)
        return juce::Result::fail ("Could not put the written file in place of " + target.getFileName() + ": " + reasonOf (errno));

    temporary.placed();
    syncFolder (folderPath);
    return juce::Result::ok();
}

int removeAbandonedTemporaryFiles (const juce::File& folder, int depth, const juce::StringArray& earlierTargetNames, const std::atomic<bool>* stopRequested)
{
    const auto stopped = [stopRequested]
    { return stopRequested != nullptr && stopRequested->load(); };

    struct Level
    {
        juce::File folder;
        int depth = 0;
    };

    std::vector<Level> folders { { folder, 0 } };
    int entriesRead = 0;
    int removed = 0;

    // Appending as it goes: a level at a time, as the preset walks.
    for (std::size_t i = 0; i < folders.size() && entriesRead < maxSweptEntries && ! stopped(); ++i)
    {
        const auto current = folders[i];
        const auto listing = listFolder (current.folder, maxSweptEntries - entriesRead);
        entriesRead += listing.entriesRead;

        for (const auto& entry : listing.entries)
        {
            if (stopped())
                return removed;

            const auto child = current.folder.getChildFile (entry.name);

            // A link leads out of the tree (or round in it): not followed.
            if (entry.kind == EntryKind::folder)
            {
                if (! entry.isLink && current.depth < depth && ! entry.name.startsWithChar ('.'))
                    folders.push_back ({ child, current.depth + 1 });

                continue;
            }

            if (entry.kind != EntryKind::regularFile)
                continue;

            pid_t writer = 0;
            const auto form = temporaryFormOf (entry.name, current.depth == 0 ? earlierTargetNames : juce::StringArray(), writer);

            if (form == TemporaryForm::note)
                removed += removeNotedWhenAbandoned (child, writer);
            else if (form != TemporaryForm::none && removeWhenAbandoned (child, form, writer))
                ++removed;
        }
    }

    return removed;
}
} // namespace zelk::platform
