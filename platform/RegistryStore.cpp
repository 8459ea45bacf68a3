#include "platform/RegistryStore.h"

#include "platform/BoundedXml.h"
#include "platform/ExclusiveFileLock.h"
#include "platform/SafeFileWrite.h"
#include "platform/UnreadableFile.h"
#include "platform/UserFolders.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/stat.h>

namespace zelk::platform
{
namespace
{
constexpr const char* storeFileName = "Registry.xml";
constexpr const char* storeTag = "registry";
constexpr const char* valueTag = "value";
constexpr const char* pathAttribute = "path";
constexpr const char* dataAttribute = "data";
constexpr const char* currentUserRoot = "HKEY_CURRENT_USER\\";
constexpr const char* currentUserShortRoot = "HKCU\\";
/** A hand-edited file of a few values; anything beyond is not ours. */
constexpr XmlBounds storeBounds { 1u << 20, 32, 4096 };

/** What lies at a path, as stat gives it: a file rewritten through a rename
    is another inode; one written in place has another size or time. */
struct DiskIdentity
{
    bool present = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified {};
    timespec changed {};

    bool operator== (const DiskIdentity& other) const noexcept
    {
        const auto sameTime = [] (const timespec& a, const timespec& b)
        { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; };

        return present == other.present && device == other.device && inode == other.inode && size == other.size
               && sameTime (modified, other.modified) && sameTime (changed, other.changed);
    }
};

/** What lies at the path, or nothing when the path cannot be looked at now
    (then nothing read is kept). */
std::optional<DiskIdentity> identityOf (const juce::File& file)
{
    struct stat info
    {
    };

    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? std::optional<DiskIdentity> (DiskIdentity {}) : std::nullopt;

    return DiskIdentity { true, info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim };
}

/** The store as last read, for the look-ups; under storeLock. */
struct ReadStore
{
    juce::File file;
    DiskIdentity identity;
    std::unique_ptr<juce::XmlElement> root; // null: nothing there, or refused
};

juce::CriticalSection& storeLock()
{
    static juce::CriticalSection lock;
    return lock;
}

/** Under storeLock. */
std::optional<ReadStore>& lastRead()
{
    static std::optional<ReadStore> store;
    return store;
}

/** The path in its stored form, or empty when it names no value of the current user. */
juce::String normalisedValuePath (const juce::String& valuePath)
{
    auto path = valuePath.trim();

    if (path.startsWithIgnoreCase (currentUserShortRoot))
        path = currentUserRoot + path.substring ((int) std::strlen (currentUserShortRoot));

    if (! path.startsWithIgnoreCase (currentUserRoot))
        return {};

    // A value needs a key and a name below the root.
    const auto belowRoot = path.substring ((int) std::strlen (currentUserRoot));
    if (! belowRoot.containsChar ('\\') || belowRoot.endsWithChar ('\\'))
        return {};

    return path;
}

/** The store as it lies on disk: absent, failed (it could not be opened or
    read now), refused (over the bounds, not XML, or XML of another kind), or
    read with its values. */
XmlFileReading readStore (const juce::File& file)
{
    auto reading = readBoundedXmlFile (file, storeBounds);

    if (reading.outcome == XmlFileReading::Outcome::read && ! reading.root->hasTagName (storeTag))
        return { XmlFileReading::Outcome::refused, nullptr };

    return reading;
}

/** The store's values for a look-up, read again only when what lies on disk
    changed since the last read; null when it holds none (or cannot be read
    now). Under storeLock. */
const juce::XmlElement* storeForLookUp()
{
    const auto file = RegistryStore::getStoreFile();
    const auto identity = identityOf (file);
    auto& store = lastRead();

    if (! identity)
    {
        store.reset();
        return nullptr;
    }

    if (store && store->file == file && store->identity == *identity)
        return store->root.get();

    // Looked at before the read: a file that changes meanwhile is read once more next time.
    auto reading = readStore (file);

    if (reading.outcome == XmlFileReading::Outcome::failed)
    {
        store.reset();
        return nullptr;
    }

    store = ReadStore { file, *identity, std::move (reading.root) };
    return store->root.get();
}

juce::XmlElement* findValue (const juce::XmlElement& store, const juce::String& path)
{
    for (auto* entry : store.getChildWithTagNameIterator (valueTag))
        if (entry->getStringAttribute (pathAttribute).equalsIgnoreCase (path))
            return entry;

    return nullptr;
}

/** A change of the store: the store as it lies now, changed by `change`
    (which returns false when nothing is to be written), written back, all of
    it under the lock that every process takes for it. False when the store
    cannot be read or written now, or the change wrote nothing. Under
    storeLock. */
template <typename Change>
bool changeStore (bool startWhenMissing, Change&& change)
{
    const auto file = RegistryStore::getStoreFile();

    // Whatever happens, the next look-up reads what lies there then.
    lastRead().reset();

    if (file == juce::File())
        return false;

    // A removal needs a store, and makes no folder for one.
    if (! (startWhenMissing ? file.getParentDirectory().createDirectory().wasOk() : file.getParentDirectory().isDirectory()))
        return false;

    const ExclusiveFileLock lock { lockFileFor (file), maxFileLockWaitMs };

    if (! lock.isHeld())
        return false;

    auto reading = readStore (file);

    // A store that could not be opened or read holds values that were never
    // read: writing now would lose them. It stays as it lies.
    if (reading.outcome == XmlFileReading::Outcome::failed)
        return false;

    if (reading.root == nullptr && ! startWhenMissing)
        return false;

    // A store whose content was refused is kept beside the fresh one, never
    // overwritten; one that cannot be kept is left alone.
    if (reading.outcome == XmlFileReading::Outcome::refused && keepUnreadableFile (file) == juce::File())
        return false;

    auto store = std::move (reading.root);

    if (store == nullptr)
        store = std::make_unique<juce::XmlElement> (storeTag);

    if (! change (*store))
        return false;

    juce::MemoryOutputStream bytes;
    store->writeTo (bytes, juce::XmlElement::TextFormat());

    // What was read within the bounds can be written past them: JUCE writes
    // letters beyond ASCII as references, several bytes each, and indents
    // every element. Such a store would be refused when it is next read, and
    // every value in it lost; it stays as it lies, and the change fails.
    if (parseBoundedXml (bytes.getData(), bytes.getDataSize(), storeBounds) == nullptr)
        return false;

    return writeFileSafely (file, bytes.getData(), bytes.getDataSize()).wasOk();
}
} // namespace

juce::File RegistryStore::getStoreFile()
{
    const auto entry = juce::String (JucePlugin_Manufacturer) + "/" + storeFileName;
    const auto folder = getRoamingAppDataFolder (entry);
    return folder == juce::File() ? juce::File() : folder.getChildFile (entry);
}

juce::String RegistryStore::getValue (const juce::String& valuePath, const juce::String& defaultValue)
{
    const auto path = normalisedValuePath (valuePath);
    if (path.isEmpty())
        return defaultValue;

    const juce::ScopedLock sl (storeLock());

    if (const auto* store = storeForLookUp())
        if (const auto* entry = findValue (*store, path))
            return entry->getStringAttribute (dataAttribute);

    return defaultValue;
}

bool RegistryStore::valueExists (const juce::String& valuePath)
{
    const auto path = normalisedValuePath (valuePath);
    if (path.isEmpty())
        return false;

    const juce::ScopedLock sl (storeLock());
    const auto* store = storeForLookUp();
    return store != nullptr && findValue (*store, path) != nullptr;
}

bool RegistryStore::setValue (const juce::String& valuePath, const juce::String& value)
{
    const auto path = normalisedValuePath (valuePath);
    if (path.isEmpty())
        return false;

    const juce::ScopedLock sl (storeLock());

    return changeStore (true, [&] (juce::XmlElement& store)
        {
        auto* entry = findValue (store, path);

        if (entry == nullptr)
        {
            entry = store.createNewChildElement (valueTag);
            entry->setAttribute (pathAttribute, path);
        }

        entry->setAttribute (dataAttribute, value);
        return true; });
}

bool RegistryStore::deleteValue (const juce::String& valuePath)
{
    const auto path = normalisedValuePath (valuePath);
    if (path.isEmpty())
        return false;

    const juce::ScopedLock sl (storeLock());

    return changeStore (false, [&] (juce::XmlElement& store)
        {
        auto* entry = findValue (store, path);

        if (entry == nullptr)
            return false;

        store.removeChildElement (entry, true);
        return true; });
}
} // namespace zelk::platform
