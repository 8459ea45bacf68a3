#pragma once

#include <juce_core/juce_core.h>

namespace zelk::platform
{
/** The current user's registry values, for the few string values that the
    plug-ins read (such as "DataPath", which moves the data folder).

    Values are addressed as on Windows, by their full path:
    "HKEY_CURRENT_USER\Software\<maker>\<product>\<value name>" ("HKCU\" is
    accepted for the root; key paths compare without regard to case). Only the
    current user's hive exists; paths under any other root name no value.

    On this system the hive is one small XML file in the user's application-
    data folder, "Registry.xml" in the maker's folder beside the data folders,
    which users and tests edit. It is read within the bounds of a small file
    (platform/BoundedXml.h): a missing, oversized or unreadable file holds no
    values, and writing a value keeps an unreadable one beside the new store
    ("Registry.xml.unreadable") rather than overwrite it. A store that cannot
    be opened or read at the moment (out of descriptors, an I/O error) holds
    no values for that call, and is never written over nor set aside: a
    write then fails.

    The store is read once per change: its values are kept, and a look-up
    reads the file again only when what lies on disk is no longer what was
    read (another inode, size, modification or change time), so that a
    change by another process or by hand is seen at the next look-up. A
    change reads the file as it lies, changes it and writes it (see
    platform/SafeFileWrite.h) under a lock that every process takes for it
    (".Registry.xml.lock" beside it), so that two processes never undo each
    other's values. Any thread; calls within the process are serialised. */
class RegistryStore
{
public:
    /** The string value, or defaultValue when it does not exist. */
    [[nodiscard]] static juce::String getValue (const juce::String& valuePath, const juce::String& defaultValue = {});

    [[nodiscard]] static bool valueExists (const juce::String& valuePath);

    /** Creates or replaces the value; false when the store cannot be read
        or written now, an unreadable store cannot be kept aside, or the
        store would be written past the bounds it is read with. */
    static bool setValue (const juce::String& valuePath, const juce::String& value);

    /** Removes the value; false when it did not exist or the store cannot be written. */
    static bool deleteValue (const juce::String& valuePath);

    /** Where the store lives (the file need not exist); invalid when the
        user has no config folder (platform/UserFolders.h). */
    [[nodiscard]] static juce::File getStoreFile();

    RegistryStore() = delete;
};
} // namespace zelk::platform
