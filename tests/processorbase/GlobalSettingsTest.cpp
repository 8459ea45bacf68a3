// The process-wide settings file mirrored into every instance's "globalparams".

#include "BaseTestProcessor.h"

#include "framework/state/ReferencePitch.h"
#include "tests/common/FileBytes.h"
#include "tests/common/FileCallFailure.h"
#include "tests/common/HostileXml.h"
#include "tests/common/ReadsBack.h"
#include "tests/common/WriterChild.h"

using namespace basetest;
namespace ids = zelk::StateIds;

namespace
{
juce::String storedOnDisk (const juce::Identifier& key)
{
    // A fresh object reads the file as it lies on disk now.
    return zelk::getSettingsFile()->getValue (key.toString(), "<missing>");
}

/** The bytes of a settings file holding "guiscale" 77, in one of JUCE's other
    forms (which the plug-in never writes). */
std::string settingsInForm (juce::PropertiesFile::StorageFormat format)
{
    const juce::TemporaryFile temporary;
    juce::PropertiesFile::Options options;
    options.storageFormat = format;
    {
        juce::PropertiesFile file (temporary.getFile(), options);
        file.setValue (ids::guiscale.toString(), "77");
        EXPECT_TRUE (file.save());
    }

    return kestra_test::bytesOf (temporary.getFile());
}

void put (const juce::File& file, const std::string& bytes)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
}

/** The user's own settings: the file as an instance leaves it, with a GUI
    scale of 150 %. Returns its bytes. */
std::string writeUsersSettings()
{
    {
        BaseTestProcessor proc;
        proc.globalParams.setProperty (ids::guiscale, 150.0, nullptr);
    }

    return kestra_test::bytesOf (zelk::getSettingsFileLocation());
}

/** The names of the files beside the settings file (a file set aside among
    them), but for the lock file that saves take their turns on. */
juce::StringArray filesBesideSettings()
{
    juce::StringArray names;

    for (const auto& file : zelk::getSettingsFileLocation().getParentDirectory().findChildFiles (juce::File::findFiles, false))
        if (file.getFileName() != ".Kestra.settings.lock")
            names.add (file.getFileName());

    names.sort (false);
    return names;
}
} // namespace

TEST_F (ProcessorBaseTest, SettingsFileLiesInTheMakersFolder)
{
    const auto appData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    EXPECT_EQ (zelk::getSettingsFileLocation(), appData.getChildFile ("Varnholt").getChildFile ("Kestra").getChildFile ("Kestra.settings"));

    {
        BaseTestProcessor proc;
    }

    EXPECT_TRUE (zelk::getSettingsFileLocation().existsAsFile());
    EXPECT_FALSE (appData.getChildFile ("Varnholt\\Kestra").exists());
}

TEST_F (ProcessorBaseTest, AMissingFileGetsTheDefaultsInTreeAndFile)
{
    {
        BaseTestProcessor proc;
        EXPECT_EQ ((double) proc.globalParams[ids::guiscale], 120.0);
    }

    EXPECT_EQ (storedOnDisk (ids::tooltips), "1");
    EXPECT_EQ (storedOnDisk (ids::cycleallpresets), "0");
    EXPECT_EQ (storedOnDisk (ids::guiscale).getDoubleValue(), 120.0);
    EXPECT_EQ (storedOnDisk (ids::tuning).getDoubleValue(), 440.0);
    EXPECT_EQ (storedOnDisk (ids::guicolorscheme), "bright");
    EXPECT_EQ (storedOnDisk (ids::guirate).getDoubleValue(), 30.0);
}

TEST_F (ProcessorBaseTest, TwoInstancesShareTheFileAndTheLastOneWritesIt)
{
    auto first = std::make_unique<BaseTestProcessor>();
    auto second = std::make_unique<BaseTestProcessor>();

    first->globalParams.setProperty (ids::guiscale, 150.0, nullptr);
    first->globalParams.setProperty (ids::guicolorscheme, "dark", nullptr);
    runMessageLoop();

    EXPECT_TRUE (second->globalParams[ids::guiscale].isString()) << "the file holds text";
    EXPECT_EQ (second->globalParams[ids::guiscale].toString(), "150.0");
    EXPECT_EQ (second->globalParams[ids::guicolorscheme].toString(), "dark");

    // The shared file object holds it: a third instance starts with it.
    {
        BaseTestProcessor third;
        EXPECT_EQ (third.globalParams[ids::guiscale].toString(), "150.0");
    }

    // And back the other way.
    second->globalParams.setProperty (ids::tooltips, false, nullptr);
    runMessageLoop();
    EXPECT_FALSE ((bool) first->globalParams[ids::tooltips]);

    first.reset();
    second.reset(); // the last one: pending changes go to disk at once
    EXPECT_EQ (storedOnDisk (ids::guiscale), "150.0");
    EXPECT_EQ (storedOnDisk (ids::guicolorscheme), "dark");
    EXPECT_EQ (storedOnDisk (ids::tooltips), "0");

    BaseTestProcessor later;
    EXPECT_EQ ((double) later.globalParams[ids::guiscale], 150.0);
    EXPECT_FALSE ((bool) later.globalParams[ids::tooltips]);
}

TEST_F (ProcessorBaseTest, AChangeIsSavedAfterADelayWhileInstancesLive)
{
    BaseTestProcessor proc;
    proc.globalParams.setProperty (ids::guiscale, 150.0, nullptr);

    // The save countdown runs on the message thread.
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;
    while (storedOnDisk (ids::guiscale) != "150.0" && juce::Time::getMillisecondCounter() < deadline)
    {
        runMessageLoop();
        juce::Thread::sleep (20);
    }

    EXPECT_EQ (storedOnDisk (ids::guiscale), "150.0");
    EXPECT_EQ (storedOnDisk (ids::tuning).getDoubleValue(), 440.0) << "the defaults with it";
}

TEST_F (ProcessorBaseTest, StoredValuesAreNeverReplacedByDefaults)
{
    {
        auto file = zelk::getSettingsFile();
        file->setValue (ids::tooltips.toString(), "no");
        file->setValue (ids::cycleallpresets.toString(), "maybe");
        file->setValue (ids::guiscale.toString(), "huge");
        file->setValue (ids::tuning.toString(), "432");
        file->setValue (ids::guicolorscheme.toString(), "Midnight");
        file->setValue (ids::guirate.toString(), "abc");
        file->setValue ("lastexportfolder", "/tmp");
        ASSERT_TRUE (file->save());
    }

    BaseTestProcessor proc;

    EXPECT_EQ (proc.globalParams[ids::tooltips].toString(), "no");
    EXPECT_EQ (proc.globalParams[ids::cycleallpresets].toString(), "maybe");
    EXPECT_EQ (proc.globalParams[ids::guiscale].toString(), "huge");
    EXPECT_EQ (proc.globalParams[ids::guicolorscheme].toString(), "Midnight");
    EXPECT_EQ (proc.globalParams["lastexportfolder"].toString(), "/tmp");
    EXPECT_EQ (zelk::referencePitchA4.load(), 432.0);
    EXPECT_EQ (proc.getTimerInterval(), 1000) << "text without a number is 0 Hz, clamped to 1 Hz";

    proc.globalParams.setProperty (ids::tuning, 440.0, nullptr);
}

TEST_F (ProcessorBaseTest, AnUnreadableFileGivesTheDefaults)
{
    const auto location = zelk::getSettingsFileLocation();
    ASSERT_TRUE (location.getParentDirectory().createDirectory());
    ASSERT_TRUE (location.replaceWithText ("<PROPERTIES><VALUE name=\"guiscale\" val=\"1"));

    BaseTestProcessor proc;
    EXPECT_EQ ((double) proc.globalParams[ids::guiscale], 120.0);
    EXPECT_EQ (proc.getTimerInterval(), 33);
}

TEST_F (ProcessorBaseTest, CharacterNumbersWithLeadingZerosAreRead)
{
    // Well formed however many zeros lead (more than JUCE's parser reads):
    // the file is read, not kept aside.
    put (zelk::getSettingsFileLocation(), kestra_test::xmlDeclaration + R"(<PROPERTIES><VALUE name="guicolorscheme" val="&#x0000000041;&#0000000000066;"/></PROPERTIES>)");

    BaseTestProcessor proc;
    EXPECT_EQ (proc.globalParams[ids::guicolorscheme].toString(), "AB");
    EXPECT_EQ (filesBesideSettings(), juce::StringArray ("Kestra.settings"));
}

TEST_F (ProcessorBaseTest, AnInstanceBeingDestroyedHearsNoMoreSettings)
{
    auto first = std::make_unique<BaseTestProcessor>();
    auto going = std::make_unique<BaseTestProcessor>();

    // What a product's destructor does first, before its own tree listeners go.
    going->stopProcessorTimer();

    first->globalParams.setProperty (ids::guiscale, 150.0, nullptr);
    runMessageLoop();
    EXPECT_EQ (going->globalParams[ids::guiscale], juce::var (120.0)) << "the message thread wrote into it";

    going.reset();
    first.reset();
    EXPECT_EQ (storedOnDisk (ids::guiscale), "150.0");
}

TEST_F (ProcessorBaseTest, AnInstanceFollowsTheFileOnceItsStartUpIsDone)
{
    // Another instance changes a global setting while this one is still
    // being built on a host thread. The broadcast arrives on the message
    // thread, which must not write into the tree that the host thread is
    // still building. The host thread learns that the broadcast has been
    // delivered through a relaxed flag, which orders nothing: under
    // ThreadSanitizer, with JUCE instrumented, a write of the message thread
    // into that tree is a race with the host thread's read after it.
    auto first = std::make_unique<BaseTestProcessor>();
    std::unique_ptr<BaseTestProcessor> second;
    juce::var whileBuilding;

    onAHostThread ([&]
        {
        second = std::make_unique<BaseTestProcessor> (false);

        // The tree's own changes reach the file from the start.
        second->globalParams.setProperty (ids::cycleallpresets, true, nullptr);

        std::atomic<bool> delivered { false };
        {
            const juce::MessageManagerLock lock;
            first->globalParams.setProperty (ids::guiscale, 150.0, nullptr);
        }
        // Messages are delivered in order: this one comes after the broadcast.
        juce::MessageManager::callAsync ([&delivered]
            { delivered.store (true, std::memory_order_relaxed); });

        while (! delivered.load (std::memory_order_relaxed))
            std::this_thread::yield();

        whileBuilding = second->globalParams[ids::guiscale];
        second->completeStartUp(); });

    EXPECT_EQ ((double) whileBuilding, 120.0) << "the message thread wrote into an instance being built";
    EXPECT_EQ ((double) second->globalParams[ids::guiscale], 150.0) << "copied when it starts following";
    EXPECT_TRUE ((bool) first->globalParams[ids::cycleallpresets]);

    first->globalParams.setProperty (ids::guiscale, 90.0, nullptr);
    runMessageLoop();
    EXPECT_EQ ((double) second->globalParams[ids::guiscale], 90.0) << "and follows it from then on";

    onAHostThread ([&]
        { second.reset(); });
}

TEST_F (ProcessorBaseTest, AnUnreadableFileIsKeptBesideTheNewOne)
{
    const auto location = zelk::getSettingsFileLocation();
    const auto kept = location.getSiblingFile ("Kestra.settings.unreadable");
    const auto other = location.getSiblingFile ("other.dtd");

    constexpr std::size_t settingsBytes = 256u << 10;
    auto cases = kestra_test::hostileXmlFiles ("PROPERTIES", R"(<VALUE name="guiscale" val="&x;"/>)", other.getFullPathName().toStdString(), settingsBytes);
    cases.push_back ({ "JUCE's binary form", settingsInForm (juce::PropertiesFile::storeAsBinary) });
    cases.push_back ({ "JUCE's compressed binary form", settingsInForm (juce::PropertiesFile::storeAsCompressedBinary) });
    cases.push_back ({ "XML of another kind", kestra_test::xmlDeclaration + R"(<registry><VALUE name="guiscale" val="77"/></registry>)" });
    cases.push_back ({ "truncated XML", R"(<PROPERTIES><VALUE name="guiscale" val="1)" });
    // JUCE steps over the three bytes after 0xF0 unseen, quote included, and
    // so reads the value of "b" as markup: nesting that the text does not show.
    cases.push_back ({ "bytes that are not UTF-8", std::string (R"(<PROPERTIES><VALUE name="guiscale" val=")") + "\xf0" + R"("><z b=">)" + kestra_test::nestedXml ("k", "", 100).substr (kestra_test::xmlDeclaration.size()) + R"(</VALUE>"/></VALUE></PROPERTIES>)" });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        clearUserFolders();
        put (other, kestra_test::otherFileText ("77"));
        put (location, c.bytes);

        {
            BaseTestProcessor proc;
            EXPECT_EQ ((double) proc.globalParams[ids::guiscale], 120.0) << "the defaults";
            EXPECT_EQ (proc.getTimerInterval(), 33);

            proc.globalParams.setProperty (ids::guiscale, 150.0, nullptr);
        }

        EXPECT_TRUE (kestra_test::bytesOf (kept) == c.bytes) << "kept byte for byte";
        EXPECT_EQ (storedOnDisk (ids::guiscale), "150.0") << "the new file holds the new value";
        kestra_test::expectSettingsReadBack();
    }

    // A second unreadable file is kept beside the first, which stays as it was.
    const auto first = kestra_test::bytesOf (kept);
    put (location, "not a settings file");
    {
        BaseTestProcessor proc;
    }
    EXPECT_TRUE (kestra_test::bytesOf (kept) == first);
    EXPECT_EQ (kestra_test::bytesOf (location.getSiblingFile ("Kestra.settings.2.unreadable")), "not a settings file");
    EXPECT_EQ (storedOnDisk (ids::guiscale).getDoubleValue(), 120.0);
}

TEST_F (ProcessorBaseTest, AFileThatCannotBeReadNowIsLeftAsItLies)
{
    const auto location = zelk::getSettingsFileLocation();

    for (const auto& fault : kestra_test::passingFileFaults())
    {
        SCOPED_TRACE (fault.what);
        clearUserFolders();
        const auto users = writeUsersSettings();
        ASSERT_NE (users, "<missing>");

        {
            std::unique_ptr<BaseTestProcessor> proc;
            {
                const kestra_test::ScopedPassingFileFault during { location, fault };
                proc = std::make_unique<BaseTestProcessor>();
                EXPECT_EQ ((double) proc->globalParams[ids::guiscale], 120.0) << "the defaults";
                proc->globalParams.setProperty (ids::guiscale, 90.0, nullptr);

                auto file = zelk::getSettingsFile();
                EXPECT_FALSE (file->savesToLocation());
                file->setValue (ids::guiscale.toString(), "80");
                EXPECT_FALSE (file->save()) << "in memory only";
            }

            // Once the fault has passed, this instance's values still live in
            // memory only: they were never read from the file.
            proc->globalParams.setProperty (ids::tooltips, false, nullptr);
            runMessageLoop();
            EXPECT_EQ ((double) proc->globalParams[ids::guiscale], 90.0);
        } // the last instance goes: its pending changes would be written now

        EXPECT_TRUE (kestra_test::bytesOf (location) == users) << "left byte for byte";
        EXPECT_EQ (filesBesideSettings(), juce::StringArray ("Kestra.settings")) << "nothing set aside";

        BaseTestProcessor later;
        EXPECT_EQ (later.globalParams[ids::guiscale].toString(), "150.0") << "the user's settings are there next time";
    }
}

TEST_F (ProcessorBaseTest, AFileReadableAgainIsReadByTheNextInstance)
{
    const auto location = zelk::getSettingsFileLocation();
    writeUsersSettings();
    {
        // A value of the defaults that the user's file lacks.
        auto file = zelk::getSettingsFile();
        file->removeValue (ids::cycleallpresets.toString());
        ASSERT_TRUE (file->save());
    }
    const auto users = kestra_test::bytesOf (location);

    std::unique_ptr<BaseTestProcessor> first;
    {
        const kestra_test::ScopedFileCallFailure failure { location, kestra_test::ScopedFileCallFailure::Call::open, EMFILE };
        first = std::make_unique<BaseTestProcessor>();
    }
    first->globalParams.setProperty (ids::guiscale, 90.0, nullptr);
    EXPECT_TRUE (kestra_test::bytesOf (location) == users);

    // The next instance reads the file, and its values take over in every instance.
    auto second = std::make_unique<BaseTestProcessor>();
    runMessageLoop();
    EXPECT_EQ (second->globalParams[ids::guiscale].toString(), "150.0");
    EXPECT_EQ (first->globalParams[ids::guiscale].toString(), "150.0");
    EXPECT_TRUE (kestra_test::bytesOf (location) == users) << "nothing written by the take-over itself";

    first.reset();
    second.reset();
    EXPECT_EQ (storedOnDisk (ids::guiscale), "150.0");
    EXPECT_EQ (storedOnDisk (ids::cycleallpresets), "0") << "what the file lacked is added";
    EXPECT_EQ (filesBesideSettings(), juce::StringArray ("Kestra.settings"));
}

TEST_F (ProcessorBaseTest, SettingsAreSavedAndReadInJucesForm)
{
    const auto location = zelk::getSettingsFileLocation();
    const std::vector<std::pair<juce::String, juce::String>> values = {
        { "guiscale", "150.0" },
        { "tooltips", "1" },
        { "guicolorscheme", "Midnight blue" },
        { "empty", "" },
        { "marked", "a \"quoted\" & <marked> text, 'single' too" },
        { "unicode", juce::String (juce::CharPointer_UTF8 ("Gr\xc3\xbc\xc3\x9f\x65 \xe2\x99\xaa")) },
        { "xml", "<scheme name=\"x\"><colour id=\"1\" value=\"ff00ff00\"/></scheme>" },
        { "lastexportfolder", "/home/user/My Presets" },
    };

    const juce::TemporaryFile juceWritten;
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    {
        juce::PropertiesFile juceFile (juceWritten.getFile(), options);
        auto ours = zelk::getSettingsFile();

        for (const auto& [key, value] : values)
        {
            juceFile.setValue (key, value);
            ours->setValue (key, value);
        }

        ASSERT_TRUE (juceFile.save());
        ASSERT_TRUE (ours->save());
    }

    EXPECT_TRUE (kestra_test::bytesOf (location) == kestra_test::bytesOf (juceWritten.getFile())) << kestra_test::bytesOf (location);

    // And reads them back as JUCE does.
    juce::PropertiesFile juceReading (location, options);
    const auto ours = zelk::getSettingsFile();
    EXPECT_TRUE (ours->getAllProperties() == juceReading.getAllProperties());
    EXPECT_EQ (ours->getAllProperties().getAllKeys(), juceReading.getAllProperties().getAllKeys()) << "in the file's order";
    EXPECT_EQ (ours->getValue ("xml"), values[6].second);

    // XML nested deeper than a settings file may hold is saved as its text,
    // which reads back (as an element, the file would be refused).
    const auto deep = juce::String (kestra_test::nestedXml ("deep", "", 40).substr (kestra_test::xmlDeclaration.size())).trim();
    ours->setValue ("deep", deep);
    ASSERT_TRUE (ours->save());
    EXPECT_EQ (zelk::getSettingsFile()->getValue ("deep"), deep);
    EXPECT_EQ (filesBesideSettings(), juce::StringArray ("Kestra.settings"));
}

TEST_F (ProcessorBaseTest, TwoHostsNeverUndoEachOthersSettings)
{
    // Host B is open, with its own copy of the settings (a file object of
    // its own, as in another process). Host A, a real second process, sets
    // 150 % and the dark scheme and closes; then B exports a preset (a new
    // "lastexportfolder"), turns off "cycleallpresets" by removing it, and
    // closes.
    {
        BaseTestProcessor first; // the defaults on disk
    }
    auto hostB = zelk::getSettingsFile();

    const auto hostA = kestra_test::startWriterChild ({ "settings", "guiscale=150.0", "guicolorscheme=dark" });
    ASSERT_NE (hostA, nullptr);
    ASSERT_TRUE (hostA->waitForProcessToFinish (20000));
    EXPECT_EQ (hostA->getExitCode(), 0u);

    hostB->setValue (ids::lastexportfolder.toString(), "/home/user/Exports");
    hostB->removeValue (ids::cycleallpresets.toString());
    ASSERT_TRUE (hostB->save());

    EXPECT_EQ (storedOnDisk (ids::guiscale), "150.0") << "B undid A's change";
    EXPECT_EQ (storedOnDisk (ids::guicolorscheme), "dark");
    EXPECT_EQ (storedOnDisk (ids::lastexportfolder), "/home/user/Exports");
    EXPECT_EQ (storedOnDisk (ids::cycleallpresets), "<missing>");
    EXPECT_EQ (storedOnDisk (ids::tooltips), "1") << "what neither changed";

    // B keeps its own values until it next opens the file; the next
    // instance to start gets both hosts' changes.
    EXPECT_EQ (hostB->getValue (ids::guiscale.toString()).getDoubleValue(), 120.0);
    hostB.reset();
    BaseTestProcessor next;
    EXPECT_EQ (next.globalParams[ids::guiscale].toString(), "150.0");
    EXPECT_EQ (next.globalParams[ids::lastexportfolder].toString(), "/home/user/Exports");
    EXPECT_EQ (filesBesideSettings(), juce::StringArray ("Kestra.settings"));
}

TEST_F (ProcessorBaseTest, HostsSavingAtOnceLoseNoneOfEachOthersChanges)
{
    // Two other processes and this one save the file over and over at the
    // same time, each adding a key of its own with every save: a save that
    // undid another's would lose that key for good.
    constexpr int saves = 40;
    {
        BaseTestProcessor first;
    }

    const auto a = kestra_test::startWriterChild ({ "settings-repeat", "fromA", juce::String (saves) });
    const auto b = kestra_test::startWriterChild ({ "settings-repeat", "fromB", juce::String (saves) });
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);

    auto own = zelk::getSettingsFile();
    for (int n = 1; n <= saves; ++n)
    {
        own->setValue ("fromTest." + juce::String (n), n);
        EXPECT_TRUE (own->save());
    }

    ASSERT_TRUE (a->waitForProcessToFinish (60000) && b->waitForProcessToFinish (60000));
    EXPECT_EQ (a->getExitCode(), 0u) << "every save of A succeeded";
    EXPECT_EQ (b->getExitCode(), 0u);

    const auto onDisk = zelk::getSettingsFile();
    for (const auto* writer : { "fromA.", "fromB.", "fromTest." })
        for (int n = 1; n <= saves; ++n)
            EXPECT_EQ (onDisk->getValue (writer + juce::String (n)), juce::String (n)) << writer << n;

    EXPECT_EQ (storedOnDisk (ids::guiscale).getDoubleValue(), 120.0);
    EXPECT_EQ (filesBesideSettings(), juce::StringArray ("Kestra.settings")) << "no temporary file left";
}

TEST_F (ProcessorBaseTest, TheFileIsWrittenWithinTheBoundsItIsReadWith)
{
    const auto location = zelk::getSettingsFileLocation();

    // Values that are text reading as XML, which a file within its bounds
    // holds as text; written as the elements they read as, they would take it
    // past a bound: JUCE writes each element on a line of its own, indented.
    juce::String deep = "x";
    for (int level = 0; level < 28; ++level)
        deep = "<a>" + deep + "</a>";

    struct Case
    {
        const char* what;
        juce::String value;
        int count;
        bool written;
    };

    const Case cases[] = {
        { "elements past the item bound", "<a>" + juce::String::repeatedString ("<b/>", 40) + "</a>", 100, true },
        { "indentation past the size bound", deep, 130, true },
        { "XML that would not read back as the same text", "<a  b='1'/>", 1, true },
        { "text that is written longer than it is read", juce::String::repeatedString (juce::String::charToString (0xe9), 100000), 1, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        clearUserFolders();
        writeUsersSettings();

        // The user's file with the values as text, as one within the bounds
        // holds them (letters beyond ASCII as they are, not as references).
        const auto escaped = c.value.replace ("&", "&amp;").replace ("<", "&lt;").replace (">", "&gt;").replace ("\"", "&quot;");
        juce::String entries;
        for (int i = 0; i < c.count; ++i)
            entries << "<VALUE name=\"value" << i << "\" val=\"" << escaped << "\"/>";
        ASSERT_TRUE (location.replaceWithText (location.loadFileAsString().replace ("</PROPERTIES>", entries + "</PROPERTIES>")));
        ASSERT_LE (location.getSize(), 256 << 10);

        {
            BaseTestProcessor proc;
            ASSERT_EQ (proc.globalParams["value0"].toString(), c.value) << "read";
            proc.globalParams.setProperty (ids::tooltips, false, nullptr); // saved as the last instance goes
        }

        EXPECT_LE (location.getSize(), 256 << 10);
        const auto file = zelk::getSettingsFile();
        EXPECT_EQ (filesBesideSettings(), juce::StringArray ("Kestra.settings")) << "nothing set aside";
        EXPECT_EQ (file->getValue (ids::guiscale.toString()), "150.0") << "the user's settings stay";
        EXPECT_EQ (file->getValue (ids::tooltips.toString()), "0");

        int otherwise = 0;
        for (int i = 0; i < c.count; ++i)
            otherwise += file->getValue ("value" + juce::String (i), "<missing>") == (c.written ? c.value : juce::String ("<missing>")) ? 0 : 1;
        EXPECT_EQ (otherwise, 0) << "values " << (c.written ? "written as they were" : "not written");

        kestra_test::expectSettingsReadBack();
    }
}

TEST_F (ProcessorBaseTest, AFileAtItsBoundsKeepsTheUsersValuesAndLeavesTheDefaultsUnsaved)
{
    // A file that the plug-in reads, at one of its bounds, and that holds
    // none of the defaults: filled in at start-up (with "initpresetcreated"
    // when the "Init" preset is written), they would take it past the bound.
    // The user's values are heavier than any default: were the heaviest left
    // out, they would go.
    const auto location = zelk::getSettingsFileLocation();

    struct Case
    {
        const char* what;
        int count; // values "user.setting.N"
        bool atTheSizeBound; // else at the item bound: the root and three items per value
    };

    const Case cases[] = {
        { "4,096 items", 1365, false },
        { "262,000 bytes", 10, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        clearUserFolders();

        juce::StringPairArray users;
        for (int i = 0; i < c.count; ++i)
            users.set ("user.setting." + juce::String (i), "the user's own value " + juce::String (i));

        {
            auto file = zelk::getSettingsFile();
            file->getAllProperties().addArray (users);
            file->setNeedsToBeSaved (true);
            ASSERT_TRUE (file->save());

            if (c.atTheSizeBound)
            {
                // One long value, its text making the file 262,000 bytes.
                const auto padding = 262000 - location.getSize();
                ASSERT_GT (padding, 0);
                users.set ("user.setting.0", users["user.setting.0"] + juce::String::repeatedString ("x", (int) padding));
                file->setValue ("user.setting.0", users["user.setting.0"]);
                ASSERT_TRUE (file->save());
                ASSERT_EQ (location.getSize(), 262000);
            }
        }
        ASSERT_EQ (zelk::getSettingsFile()->getAllProperties().size(), c.count) << "read, at the bound";

        for (int start = 0; start < 2; ++start)
        {
            SCOPED_TRACE (start == 0 ? "the first start" : "the next start");
            {
                BaseTestProcessor proc;
                EXPECT_EQ ((double) proc.globalParams[ids::guiscale], 120.0) << "the defaults";
                EXPECT_EQ (proc.getTimerInterval(), 33);
            }

            const auto file = zelk::getSettingsFile();
            EXPECT_EQ (filesBesideSettings(), juce::StringArray ("Kestra.settings")) << "nothing set aside";
            EXPECT_LE (location.getSize(), 256 << 10);

            int lost = 0;
            for (int i = 0; i < c.count; ++i)
                lost += file->getValue ("user.setting." + juce::String (i), "<missing>") == users.getAllValues()[i] ? 0 : 1;
            EXPECT_EQ (lost, 0) << "the user's values stay";
        }
    }
}
