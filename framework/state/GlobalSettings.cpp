#include "framework/state/GlobalSettings.h"

#include "framework/state/StateIds.h"
#include "platform/BoundedXml.h"
#include "platform/OptionalMessageManagerLock.h"
#include "platform/UnreadableFile.h"
#include "platform/UserFolders.h"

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
/** What a settings file may hold: a dozen short values, a few hundred bytes
    as written. Anything beyond is not a file of ours. */
constexpr platform::XmlBounds settingsFileBounds { 256u << 10, 32, 4096 };
/** The root element of JUCE's XML form of a properties file, the form written. */
constexpr const char* settingsRootTag = "PROPERTIES";

// The one file object of the process and the count of mirrors using it. The
// message-manager lock keeps them in step with the message thread's change
// broadcasts; the mutex keeps them consistent even when that lock cannot be
// had (no message manager, or the message thread is going away).
std::mutex settingsFileMutex;
juce::PropertiesFile* settingsFile = nullptr;
std::atomic<int> instanceCount { 0 };
/** True when JUCE may read what lies there: nothing, or the form that the
    plug-in writes (XML in UTF-8, as JUCE reads it) within the bounds. */
bool isForJuceToRead (const juce::File& location)
{
    using Outcome = platform::XmlFileReading::Outcome;
    const auto reading = platform::readBoundedXmlFile (location, settingsFileBounds);
    return reading.outcome == Outcome::absent
           || (reading.outcome == Outcome::read && reading.isUnicodeText && reading.root->hasTagName (settingsRootTag));
}
} // namespace

juce::File getSettingsFileLocation()
{
    return platform::getRoamingAppDataFolder()
        .getChildFile (makerName)
        .getChildFile (productName)
        .getChildFile (juce::String (productName) + "." + settingsFileSuffix);
}

std::unique_ptr<juce::PropertiesFile> getSettingsFile()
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

    // JUCE reads the file as soon as the object is made, in every form it
    // knows (binary and compressed ones first), with no bound on its nesting
    // and opening any file that a document type names. Only the one form the
    // plug-in writes gets that far; anything else is kept beside it and the
    // settings start from their defaults. Where it cannot be kept, the values
    // live in memory only rather than overwrite it.
    auto location = getSettingsFileLocation();

    if (! isForJuceToRead (location))
    {
        (void) platform::keepUnreadableFile (location);

        if (! isForJuceToRead (location))
            location = juce::File();
    }

    return std::make_unique<juce::PropertiesFile> (location, options);
}

//==============================================================================
GlobalSettings::GlobalSettings (const juce::ValueTree& stateRoot)
{
    const platform::OptionalMessageManagerLock mmLock;

    {
        const std::scoped_lock lock (settingsFileMutex);
        ++instanceCount;

        if (settingsFile == nullptr)
            settingsFile = getSettingsFile().release();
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
