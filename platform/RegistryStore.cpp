#include "platform/RegistryStore.h"

#include "platform/BoundedXml.h"
#include "platform/UnreadableFile.h"
#include "platform/UserFolders.h"

#include <cstring>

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

juce::CriticalSection& storeLock()
{
    static juce::CriticalSection lock;
    return lock;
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
XmlFileReading readStore()
{
    auto reading = readBoundedXmlFile (RegistryStore::getStoreFile(), storeBounds);

    if (reading.outcome == XmlFileReading::Outcome::read && ! reading.root->hasTagName (storeTag))
        return { XmlFileReading::Outcome::refused, nullptr };

    return reading;
}

juce::XmlElement* findValue (juce::XmlElement& store, const juce::String& path)
{
    for (auto* entry : store.getChildWithTagNameIterator (valueTag))
        if (entry->getStringAttribute (pathAttribute).equalsIgnoreCase (path))
            return entry;

    return nullptr;
}

bool writeStore (const juce::XmlElement& store)
{
    const auto file = RegistryStore::getStoreFile();

    if (! file.getParentDirectory().createDirectory())
        return false;

    return store.writeTo (file); // through a temporary file, so readers never see half a store
}
} // namespace

juce::File RegistryStore::getStoreFile()
{
    const auto entry = juce::String (JucePlugin_Manufacturer) + "/" + storeFileName;
    return getRoamingAppDataFolder (entry).getChildFile (entry);
}

juce::String RegistryStore::getValue (const juce::String& valuePath, const juce::String& defaultValue)
{
    const auto path = normalisedValuePath (valuePath);
    if (path.isEmpty())
        return defaultValue;

    const juce::ScopedLock sl (storeLock());

    if (const auto store = readStore(); store.root != nullptr)
        if (auto* entry = findValue (*store.root, path))
            return entry->getStringAttribute (dataAttribute);

    return defaultValue;
}

bool RegistryStore::valueExists (const juce::String& valuePath)
{
    const auto path = normalisedValuePath (valuePath);
    if (path.isEmpty())
        return false;

    const juce::ScopedLock sl (storeLock());
    const auto store = readStore();
    return store.root != nullptr && findValue (*store.root, path) != nullptr;
}

bool RegistryStore::setValue (const juce::String& valuePath, const juce::String& value)
{
    const auto path = normalisedValuePath (valuePath);
    if (path.isEmpty())
        return false;

    const juce::ScopedLock sl (storeLock());
    auto reading = readStore();

    // A store that could not be opened or read holds values that were never
    // read: writing now would lose them. It stays as it lies.
    if (reading.outcome == XmlFileReading::Outcome::failed)
        return false;

    // A store whose content was refused is kept beside the fresh one, never
    // overwritten; one that cannot be kept is left alone.
    if (reading.outcome == XmlFileReading::Outcome::refused && keepUnreadableFile (RegistryStore::getStoreFile()) == juce::File())
        return false;

    auto store = std::move (reading.root);

    if (store == nullptr)
        store = std::make_unique<juce::XmlElement> (storeTag);

    auto* entry = findValue (*store, path);

    if (entry == nullptr)
    {
        entry = store->createNewChildElement (valueTag);
        entry->setAttribute (pathAttribute, path);
    }

    entry->setAttribute (dataAttribute, value);
    return writeStore (*store);
}

bool RegistryStore::deleteValue (const juce::String& valuePath)
{
    const auto path = normalisedValuePath (valuePath);
    if (path.isEmpty())
        return false;

    const juce::ScopedLock sl (storeLock());
    auto store = std::move (readStore().root);

    if (store == nullptr)
        return false;

    auto* entry = findValue (*store, path);

    if (entry == nullptr)
        return false;

    store->removeChildElement (entry, true);
    return writeStore (*store);
}
} // namespace zelk::platform
