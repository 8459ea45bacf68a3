#include "framework/state/GlobalSettings.h"

#include "framework/state/DataFolder.h"
#include "framework/state/StateIds.h"
#include "platform/OptionalMessageManagerLock.h"

#include <atomic>
#include <mutex>

namespace zelk
{
namespace
{
constexpr const char* makerName = JucePlugin_Manufacturer;
constexpr const char* productName = JucePlugin_Name;
constexpr const char* settingsFileSuffix = "settings";
/** The file is written this long after its last change. */
constexpr int settingsSaveDelayMs = 3000;

// The one file object of the process and the count of mirrors using it. The
// message-manager lock keeps them in step with the message thread's change
// broadcasts; the mutex keeps them consistent even when that lock cannot be
// had (no message manager, or the message thread is going away).
std::mutex settingsFileMutex;
SettingsFile* settingsFile = nullptr;
std::atomic<int> instanceCount { 0 };
} // namespace

juce::File getSettingsFileLocation()
{
    // In the data folder's default place, wherever the registry moves the data.
    const auto folder = getDefaultDataFolder();

    if (folder == juce::File())
        return {};

    return folder.getChildFile (juce::String (productName) + "." + settingsFileSuffix);
}

std::unique_ptr<SettingsFile> getSettingsFile()
{
    juce::PropertiesFile::Options options;
    options.applicationName = productName;
    options.filenameSuffix = settingsFileSuffix;
    // JUCE would take a backslash here literally on this system; the file is
    // handed over as a full path below, so the folder name only documents it.
    options.folderName = juce::String (makerName) + juce::File::getSeparatorString() + productName;
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = settingsSaveDelayMs;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;

    return std::make_unique<SettingsFile> (getSettingsFileLocation(), options);
}

//==============================================================================
GlobalSettings::GlobalSettings (const juce::ValueTree& stateRoot)
{
    const platform::OptionalMessageManagerLock mmLock;

    {
        const std::scoped_lock lock (settingsFileMutex);
        ++instanceCount;

        // A file that could not be read when the object was made (the
        // process out of descriptors for a moment, say) is read again by
        // each new instance until it can be.
        openedFile = settingsFile == nullptr;

        if (openedFile)
            settingsFile = getSettingsFile().release();
        else
            settingsFile->rereadIfInMemoryOnly();
    }

    globalParams = stateRoot.getChildWithName (StateIds::globalparams);
    globalParams.addListener (this);

    // The file's broadcasts come later (startFollowingFile): until then a host
    // thread may still be building the rest of the tree.
    copyFileIntoTree();
}

GlobalSettings::~GlobalSettings()
{
    const platform::OptionalMessageManagerLock mmLock;

    settingsFile->removeChangeListener (this);
    globalParams.removeListener (this);

    const std::scoped_lock lock (settingsFileMutex);

    if (--instanceCount == 0)
    {
        delete settingsFile; // writes pending changes now
        settingsFile = nullptr;
    }
}

void GlobalSettings::startFollowingFile()
{
    const platform::OptionalMessageManagerLock mmLock;
    settingsFile->addChangeListener (this);

    // What other instances wrote since construction was broadcast to them alone.
    copyFileIntoTree();
}

bool GlobalSettings::saveFileNow()
{
    return settingsFile->saveWithoutWaiting();
}

void GlobalSettings::fillInDefault (const juce::Identifier& key, const juce::var& value)
{
    if (globalParams.hasProperty (key))
        return;

    // Noted as a default before the tree's change reaches the file (which
    // then finds the value there already). Where another instance has put
    // the key into the file since this tree copied it, the tree takes that.
    const auto name = key.toString();

    if (settingsFile->fillInDefault (name, value.toString()))
        globalParams.setProperty (key, value, nullptr);
    else
        globalParams.setProperty (key, settingsFile->getValue (name), nullptr);
}

bool GlobalSettings::fileWasRead() const
{
    return settingsFile->savesToLocation();
}

void GlobalSettings::stopFollowingFile()
{
    const platform::OptionalMessageManagerLock mmLock;
    settingsFile->removeChangeListener (this);
}

//==============================================================================
void GlobalSettings::changeListenerCallback (juce::ChangeBroadcaster*)
{
    copyFileIntoTree();
}

void GlobalSettings::copyFileIntoTree()
{
    if (! globalParams.isValid())
        return;

    // A copy, so that the tree's listeners (this one included, which writes
    // back into the file) run without the file's lock held.
    juce::StringPairArray values;
    {
        const juce::ScopedLock lock (settingsFile->getLock());
        values = settingsFile->getAllProperties();
    }

    const auto& keys = values.getAllKeys();
    const auto& texts = values.getAllValues();

    for (int i = 0; i < keys.size(); ++i)
    {
        if (keys[i].isEmpty())
            continue;

        // Equal values are silent (JUCE compares type and value); only
        // changes reach the tree's listeners.
        globalParams.setProperty (juce::Identifier (keys[i]), texts[i], nullptr);
    }
}

void GlobalSettings::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree != globalParams)
        return;

    const auto key = property.toString();

    if (! tree.hasProperty (property))
    {
        if (settingsFile->containsKey (key))
            settingsFile->removeValue (key);

        return;
    }

    const auto text = tree[property].toString();

    // Setting a value marks the file changed, broadcasts to every instance and
    // restarts the save countdown: only real differences get that far (a key
    // the file lacks counts as empty text).
    if (settingsFile->getValue (key) != text)
        settingsFile->setValue (key, text);
}
} // namespace zelk
