#include "framework/state/SettingsFile.h"

#include "platform/BoundedXml.h"
#include "platform/ExclusiveFileLock.h"
#include "platform/OneLineXml.h"
#include "platform/SafeFileWrite.h"
#include "platform/UnreadableFile.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace zelk
{
namespace
{
/** What a settings file may hold: a dozen short values, a few hundred bytes
    as written. Anything beyond is not a file of ours. */
constexpr platform::XmlBounds settingsFileBounds { 256u << 10, 32, 4096 };
/** A value stored as XML sits two levels down (the root, then its entry),
    and must leave the file within the bounds when it is read again. */
constexpr platform::XmlBounds valueAsXmlBounds { settingsFileBounds.maxBytes, settingsFileBounds.maxDepth - 2, settingsFileBounds.maxItems };

// JUCE's XML form of a properties file, the one form written and read.
constexpr const char* fileTag = "PROPERTIES";
constexpr const char* valueTag = "VALUE";
constexpr const char* nameAttribute = "name";
constexpr const char* valueAttribute = "val";

/** The values of a checked file, taken as JUCE takes them from its own: an
    entry holding an element has that element's text on one line as its
    value (written by our own writer: JUCE's crashes on some trees). */
juce::StringPairArray valuesOf (const juce::XmlElement& root, bool ignoreCaseOfKeys)
{
    juce::StringPairArray values { ignoreCaseOfKeys };

    for (auto* entry : root.getChildWithTagNameIterator (valueTag))
    {
        const auto name = entry->getStringAttribute (nameAttribute);

        if (name.isEmpty())
            continue;

        const auto* element = entry->getFirstChildElement();
        values.set (name, element != nullptr ? platform::oneLineXmlOf (*element) : entry->getStringAttribute (valueAttribute));
    }

    return values;
}

/** One value as the file will hold it. */
struct WrittenEntry
{
    std::unique_ptr<juce::XmlElement> asText; // the value in "val"
    std::unique_ptr<juce::XmlElement> asXml; // the value as an element of the entry; null when it must stay text
    std::size_t textBytes = 0, xmlBytes = 0; // what each form adds to the file as written
    int textItems = 0, xmlItems = 0; // elements and attributes of each form
    bool written = true;
    // Left out first when the file has no room: 0 a value the file on disk
    // holds, 1 one it lacks, 2 a default filled in for a key it lacks.
    int expendability = 0;

    [[nodiscard]] bool isXml() const noexcept { return asXml != nullptr; }
    [[nodiscard]] std::size_t bytes() const noexcept { return isXml() ? xmlBytes : textBytes; }
    [[nodiscard]] int items() const noexcept { return isXml() ? xmlItems : textItems; }
};

/** Elements and attributes, as the reader counts them (text is neither). */
int itemsOf (const juce::XmlElement& element)
{
    if (element.isTextElement())
        return 0;

    int items = 1 + element.getNumAttributes();
    for (const auto* child : element.getChildIterator())
        items += itemsOf (*child);
    return items;
}

/** The bytes of a document as the settings file is written: JUCE's default
    text format. */
std::size_t writtenBytesOf (const juce::XmlElement& document)
{
    juce::MemoryOutputStream out;
    document.writeTo (out, juce::XmlElement::TextFormat());
    return out.getDataSize();
}

/** The bytes of the file holding only this entry. */
std::size_t writtenBytesWith (juce::XmlElement& entry)
{
    juce::XmlElement document { fileTag };
    document.addChildElement (&entry);
    const auto bytes = writtenBytesOf (document);
    document.removeChildElement (&entry, false);
    return bytes;
}

/** The values as JUCE writes them, within the bounds that the file is read
    with. A value that is XML becomes an element of its entry, as in JUCE,
    when that element reads back as the very same text (parsed within bounds
    first, so that XML that would hang or exhaust JUCE's parser stays text)
    and JUCE's own one-line writer can write it: an element that it crashes
    on stays text, so that JUCE's properties file and earlier versions of the
    plug-in, which read an element through that writer, read the file too.
    JUCE writes such elements indented, line by line, so a file of values
    that are XML can be written larger, or with more elements, than its
    reader accepts: the next start would set it aside and every setting of
    the user would be lost. So the file is measured as it will be written,
    and while it is over a bound the values that weigh most are stored as
    text instead, and, when even their text is too much, not written at all:
    the user's own settings (a few short values) stay. Where even that is not
    enough, what the file on disk lacks is left out first: the defaults
    filled in at start-up (the next start fills them in again), then the
    other values this process added; the values on disk go last. */
std::unique_ptr<juce::XmlElement> documentOf (const juce::StringPairArray& values, const juce::StringPairArray& onDisk, const juce::StringPairArray& filledInDefaults)
{
    const auto& keys = values.getAllKeys();
    const auto& texts = values.getAllValues();
    std::vector<WrittenEntry> entries ((std::size_t) values.size());

    for (int i = 0; i < values.size(); ++i)
    {
        auto& entry = entries[(std::size_t) i];
        entry.asText = std::make_unique<juce::XmlElement> (valueTag);
        entry.asText->setAttribute (nameAttribute, keys[i]);
        entry.asText->setAttribute (valueAttribute, texts[i]);
        entry.textItems = itemsOf (*entry.asText);

        if (! onDisk.containsKey (keys[i]))
            entry.expendability = filledInDefaults.containsKey (keys[i]) && filledInDefaults[keys[i]] == texts[i] ? 2 : 1;

        const auto* utf8 = texts[i].toRawUTF8();

        if (auto element = platform::parseBoundedXml (utf8, std::strlen (utf8), valueAsXmlBounds);
            element != nullptr && platform::jucesOneLineWriterCanWrite (*element) && platform::oneLineXmlOf (*element) == texts[i])
        {
            entry.asXml = std::make_unique<juce::XmlElement> (valueTag);
            entry.asXml->setAttribute (nameAttribute, keys[i]);
            entry.asXml->addChildElement (element.release());
            entry.xmlItems = itemsOf (*entry.asXml);
        }
    }

    // JUCE writes every entry on lines of its own below the root, the same
    // whatever comes before or after it: the file's size is what the root
    // takes plus what each entry adds. Both are measured on a small entry
    // written once and twice.
    std::size_t rootBytes = 0;
    {
        juce::XmlElement document { fileTag };
        document.createNewChildElement (valueTag)->setAttribute (nameAttribute, "x");
        const auto once = writtenBytesOf (document);
        document.createNewChildElement (valueTag)->setAttribute (nameAttribute, "x");
        rootBytes = 2 * once - writtenBytesOf (document);
    }

    for (auto& entry : entries)
    {
        entry.textBytes = writtenBytesWith (*entry.asText) - rootBytes;
        if (entry.isXml())
            entry.xmlBytes = writtenBytesWith (*entry.asXml) - rootBytes;
    }

    std::size_t bytes = rootBytes;
    int items = 1; // the root
    for (const auto& entry : entries)
    {
        bytes += entry.bytes();
        items += entry.items();
    }

    const auto byWeight = [&entries] (auto weight)
    {
        std::vector<WrittenEntry*> order;
        for (auto& entry : entries)
            order.push_back (&entry);
        std::stable_sort (order.begin(), order.end(), [&weight] (const WrittenEntry* a, const WrittenEntry* b)
            { return weight (*a) > weight (*b); });
        return order;
    };

    const auto storeAsText = [&bytes, &items] (WrittenEntry& entry)
    {
        bytes = bytes - entry.xmlBytes + entry.textBytes;
        items = items - entry.xmlItems + entry.textItems;
        entry.asXml.reset();
    };

    const auto elementsOf = [] (const WrittenEntry& e)
    { return e.isXml() ? e.xmlItems : 0; };
    const auto bytesSavedAsText = [] (const WrittenEntry& e)
    { return e.isXml() ? (double) e.xmlBytes - (double) e.textBytes : 0.0; };
    const auto bytesOf = [] (const WrittenEntry& e)
    { return e.bytes(); };

    // Too many elements: the values with the most go to text first.
    for (auto* entry : byWeight (elementsOf))
        if (items > settingsFileBounds.maxItems && entry->isXml())
            storeAsText (*entry);

    // Too many bytes: the values whose text is shortest beside their
    // elements go to text first (escaped, text can be the longer form).
    for (auto* entry : byWeight (bytesSavedAsText))
        if (bytes > settingsFileBounds.maxBytes && entry->isXml() && entry->textBytes < entry->xmlBytes)
            storeAsText (*entry);

    // Still too much: the most expendable values are not written, the
    // heaviest of them first.
    const auto order = byWeight (bytesOf);

    for (int expendability = 2; expendability >= 0; --expendability)
    {
        for (auto* entry : order)
        {
            if (bytes <= settingsFileBounds.maxBytes && items <= settingsFileBounds.maxItems)
                break;

            if (! entry->written || entry->expendability < expendability)
                continue;

            bytes -= entry->bytes();
            items -= entry->items();
            entry->written = false;
        }
    }

    auto document = std::make_unique<juce::XmlElement> (fileTag);

    for (auto& entry : entries)
        if (entry.written)
            document->addChildElement ((entry.isXml() ? entry.asXml : entry.asText).release());

    return document;
}

/** The values that lie at the location, none when nothing does; no values
    at all (nullopt) when what lies there must not be saved over: a file that
    could not be opened or read now, or refused content that could not be
    moved aside. Refused content is moved aside first, and what lies there
    then is read in its place. */
std::optional<juce::StringPairArray> readSettingsAt (const juce::File& location, bool ignoreCaseOfKeys)
{
    using Outcome = platform::XmlFileReading::Outcome;

    // Once for the file, and once more for what lies there after it was
    // moved aside (nothing, as a rule).
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        const auto reading = platform::readBoundedXmlFile (location, settingsFileBounds);

        switch (reading.outcome)
        {
            case Outcome::absent:
                return juce::StringPairArray { ignoreCaseOfKeys };

            case Outcome::failed:
                return std::nullopt;

            case Outcome::read:
                // JUCE writes UTF-8; other bytes are not a file it wrote.
                if (reading.isUnicodeText && reading.root->hasTagName (fileTag))
                    return valuesOf (*reading.root, ignoreCaseOfKeys);
                break;

            case Outcome::refused:
                break;
        }

        if (platform::keepUnreadableFile (location) == juce::File())
            return std::nullopt;
    }

    return std::nullopt;
}

/** The values on disk with this process's changes laid over them: every key
    whose value differs from the one last read or saved (a new key included)
    takes this process's value, and every key removed since is removed. */
juce::StringPairArray withChangesLaidOver (juce::StringPairArray onDisk, const juce::StringPairArray& saved, const juce::StringPairArray& current)
{
    const auto& keys = current.getAllKeys();
    const auto& texts = current.getAllValues();

    for (int i = 0; i < keys.size(); ++i)
        if (! saved.containsKey (keys[i]) || saved[keys[i]] != texts[i])
            onDisk.set (keys[i], texts[i]);

    for (const auto& key : saved.getAllKeys())
        if (! current.containsKey (key))
            onDisk.remove (juce::StringRef (key));

    return onDisk;
}

/** JUCE's part holds the values, guards them and broadcasts their changes;
    it neither reads nor writes a file. */
juce::PropertiesFile::Options inMemory (juce::PropertiesFile::Options options)
{
    jassert (options.storageFormat == juce::PropertiesFile::storeAsXML);
    options.doNotSave = true;
    options.millisecondsBeforeSaving = -1;
    return options;
}
} // namespace

SettingsFile::SettingsFile (const juce::File& fileLocation, const Options& fileOptions)
    : juce::PropertiesFile (juce::File(), inMemory (fileOptions))
    , location (fileLocation)
    , ignoreCaseOfKeys (fileOptions.ignoreCaseOfKeyNames)
    , millisecondsBeforeSaving (fileOptions.millisecondsBeforeSaving)
{
    const juce::ScopedLock valuesLock (getLock());

    if (auto values = readSettingsAt (location, ignoreCaseOfKeys))
    {
        // Straight into the set, as JUCE loads: reading is no change.
        getAllProperties().addArray (*values);
        savedValues = *values;
        inMemoryOnly = false;
    }
}

SettingsFile::~SettingsFile()
{
    // The last save: nothing can try it again later, so it waits for another
    // process's turn, within the bound.
    const juce::ScopedLock valuesLock (getLock());
    saveTimer.stopTimer();

    if (needsToBeSaved())
        (void) writeChanges (platform::maxFileLockWaitMs);
}

bool SettingsFile::save()
{
    return saveWaitingAtMost (platform::maxFileLockWaitMs);
}

bool SettingsFile::saveWithoutWaiting()
{
    return saveWaitingAtMost (0);
}

namespace
{
/** A save that could not be made is tried again after this long, in ms,
    then after twice as long each time, up to the longest: a few tries while
    another process takes its turn, one every few seconds while a host
    stopped in a debugger holds the lock or the disk is full. */
constexpr int firstRetryDelayMs = 200;
constexpr int longestRetryDelayMs = 5000;
} // namespace

bool SettingsFile::saveWaitingAtMost (int maxLockWaitMs)
{
    const juce::ScopedLock valuesLock (getLock());
    saveTimer.stopTimer();

    if (writeChanges (maxLockWaitMs))
    {
        retryDelayMs = 0;
        return true;
    }

    // Tried again, ever less often, until it is made. Values that live in
    // memory only wait for the file to be read again instead.
    if (needsToBeSaved() && ! inMemoryOnly && millisecondsBeforeSaving >= 0)
    {
        retryDelayMs = retryDelayMs == 0 ? firstRetryDelayMs : juce::jmin (retryDelayMs * 2, longestRetryDelayMs);
        saveTimer.startTimer (retryDelayMs);
    }

    return false;
}

bool SettingsFile::writeChanges (int maxLockWaitMs)
{
    if (inMemoryOnly || location == juce::File() || location.isDirectory() || ! location.getParentDirectory().createDirectory())
        return false;

    // Another process may have saved since this one read the file: in turn
    // with every process, the file is read again as it lies and only this
    // process's changes go onto it.
    const platform::ExclusiveFileLock turn { platform::lockFileFor (location), maxLockWaitMs };

    if (! turn.isHeld())
        return false;

    // A file that cannot be read now is not written over (its values were
    // never read); refused content is moved aside, as when it is first read.
    const auto onDisk = readSettingsAt (location, ignoreCaseOfKeys);

    if (! onDisk)
        return false;

    const auto& values = getAllProperties();
    const auto merged = onDisk->size() > 0 ? withChangesLaidOver (*onDisk, savedValues, values) : values;

    // JUCE's bytes, written whole or not at all.
    juce::MemoryOutputStream bytes;
    documentOf (merged, *onDisk, filledInDefaults)->writeTo (bytes, juce::XmlElement::TextFormat());

    if (platform::writeFileSafely (location, bytes.getData(), bytes.getDataSize()).failed())
        return false;

    savedValues = values;
    setNeedsToBeSaved (false);
    return true;
}

bool SettingsFile::saveIfNeeded()
{
    const juce::ScopedLock valuesLock (getLock());
    return ! needsToBeSaved() || save();
}

void SettingsFile::saveIfNeededWithoutWaiting()
{
    const juce::ScopedLock valuesLock (getLock());

    if (needsToBeSaved())
        (void) saveWithoutWaiting();
    else
        saveTimer.stopTimer();
}

bool SettingsFile::savesToLocation() const
{
    const juce::ScopedLock valuesLock (getLock());
    return ! inMemoryOnly;
}

bool SettingsFile::rereadIfInMemoryOnly()
{
    const juce::ScopedLock valuesLock (getLock());

    if (! inMemoryOnly)
        return true;

    auto& values = getAllProperties();
    auto fromFile = readSettingsAt (location, ignoreCaseOfKeys);

    if (! fromFile)
        return false;

    inMemoryOnly = false;
    savedValues = *fromFile;

    // The file's values in its order; what only this process holds (the
    // defaults its instances filled in, as a rule) follows and is saved.
    auto merged = *fromFile;
    const auto& keys = values.getAllKeys();

    for (int i = 0; i < keys.size(); ++i)
        if (! merged.containsKey (keys[i]))
            merged.set (keys[i], values.getAllValues()[i]);

    const bool changed = ! (merged == values);
    const bool fileLacksValues = merged.size() > fromFile->size();

    values.clear();
    values.addArray (merged);

    setNeedsToBeSaved (fileLacksValues);

    if (fileLacksValues)
        scheduleSave();

    if (changed)
        sendChangeMessage();

    return true;
}

bool SettingsFile::fillInDefault (const juce::String& key, const juce::String& value)
{
    const juce::ScopedLock valuesLock (getLock());

    if (containsKey (key))
        return false;

    filledInDefaults.set (key, value);
    setValue (key, value);
    return true;
}

void SettingsFile::propertyChanged()
{
    juce::PropertiesFile::propertyChanged(); // broadcasts, marks the values changed
    scheduleSave();
}

void SettingsFile::scheduleSave()
{
    if (millisecondsBeforeSaving > 0)
        saveTimer.startTimer (millisecondsBeforeSaving);
    else if (millisecondsBeforeSaving == 0)
        saveIfNeededWithoutWaiting();
}
} // namespace zelk
