// The presets/options menu's import and export through JUCE's own file
// browser, as a user without a desktop chooser meets them: where the browser
// opens, and what an export onto an existing file asks before it writes.

#include "tests/editor/KestraGUICommandsFixture.h"

#include <cstdlib>

namespace kestra_test
{
namespace
{
template <typename Window>
Window* windowOnDesktop()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* window = dynamic_cast<Window*> (desktop.getComponent (i)))
            return window;
    return nullptr;
}

/** The first component below the parent, at any depth, of the type (and
    that `matches`, when given). */
template <typename Child>
Child* childOf (juce::Component& parent, const std::function<bool (Child&)>& matches = {})
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<Child*> (child); found != nullptr && (! matches || matches (*found)))
            return found;
        if (auto* found = childOf<Child> (*child, matches))
            return found;
    }
    return nullptr;
}

class PresetChoosers : public KestraGUICommands
{
protected:
    PresetChoosers()
    {
        zelk::setFileChooserLauncherForTesting ({}); // the real chooser
        outside.createDirectory();
    }

    ~PresetChoosers() override { documents.deleteRecursively(); }

    /** JUCE's own browser stands in for a desktop chooser only where the
        desktop has none; JUCE looks for one once per process, on the PATH. */
    static bool juceBrowserRuns()
    {
        const auto path = juce::SystemStats::getEnvironmentVariable ("PATH", {});
        setenv ("PATH", "", 1);
        const auto desktopChooser = juce::FileChooser::isPlatformDialogAvailable();
        setenv ("PATH", path.toRawUTF8(), 1);
        return ! desktopChooser;
    }

    /** Opens the menu item's chooser: the browser showing on the desktop. */
    juce::FileBrowserComponent* openChooser (const juce::String& item)
    {
        choose (menu(), item);
        runPostedCalls();
        auto* dialog = windowOnDesktop<juce::FileChooserDialogBox>();
        return dialog != nullptr ? childOf<juce::FileBrowserComponent> (*dialog) : nullptr;
    }

    static void click (juce::Component& window, const juce::String& text)
    {
        auto* button = childOf<juce::Button> (window, [&text] (juce::Button& b) { return b.getButtonText() == text; });
        ASSERT_NE (button, nullptr) << text;
        button->triggerClick();
        runPostedCalls();
    }

    const juce::File home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const juce::File documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
};

TEST_F (PresetChoosers, OpenInAFolderThatExists)
{
    if (! juceBrowserRuns())
        GTEST_SKIP() << "the desktop's own chooser is installed";

    ASSERT_TRUE (documents.isAChildOf (home)) << "the tests' own home";
    globals().setProperty (ids::lastexportfolder, "", nullptr);
    params().setProperty (ids::progname, "Soft", nullptr);
    open();

    // No Documents folder, as on servers and minimal desktops: the home
    // folder. Once there is one: Documents.
    for (const bool documentsExist : { false, true })
    {
        if (documentsExist)
            documents.createDirectory();
        else
            documents.deleteRecursively();

        for (const auto* item : { "import preset..", "export current preset.." })
        {
            auto* browser = openChooser (item);
            ASSERT_NE (browser, nullptr) << item;
            EXPECT_EQ (browser->getRoot(), documentsExist ? documents : home) << item;
            click (*windowOnDesktop<juce::FileChooserDialogBox>(), "Cancel");
            EXPECT_EQ (windowOnDesktop<juce::FileChooserDialogBox>(), nullptr);
        }
    }
    EXPECT_EQ (globals()[ids::lastexportfolder].toString(), "");
}

TEST_F (PresetChoosers, ExportOntoAnExistingFileAsksBeforeItWrites)
{
    if (! juceBrowserRuns())
        GTEST_SKIP() << "the desktop's own chooser is installed";

    const auto existing = outside.getChildFile ("Soft.ksrapreset");
    const juce::String earlier = "an earlier export, kept byte for byte";
    params().setProperty (ids::progname, "Vocals\\Soft", nullptr);
    open();

    // The question reaches the user through the desktop's message box; what
    // it says is noted on the way.
    std::vector<juce::String> asked;
    auto& manager = *gui().presetGUIManager;
    manager.askOkCancel = [&asked, ask = manager.askOkCancel] (const juce::String& title, const juce::String& message,
                              juce::Component* associated, std::function<void (int)> answer) {
        asked.push_back (title + " | " + message);
        ask (title, message, associated, std::move (answer));
    };

    struct Case
    {
        const char* typed; // empty: the name as proposed
        bool replace;
        const char* questionTitle; // the question's window
        const char* yes;
    };
    const Case cases[] = {
        // The browser asks its own question about the file that is written.
        { "", false, "File already exists", "Overwrite" },
        { "", true, "File already exists", "Overwrite" },
        // Typed without the extension, the browser sees no such file: the
        // plug-in asks once the extension is on.
        { "Soft", false, "Replace existing preset?", " OK " },
        { "Soft", true, "Replace existing preset?", " OK " },
    };

    for (const auto& c : cases)
    {
        const auto what = juce::String (c.typed) + (c.replace ? ", replaced" : ", kept");
        ASSERT_TRUE (existing.replaceWithText (earlier));
        globals().setProperty (ids::lastexportfolder, outside.getFullPathName(), nullptr);
        asked.clear();

        auto* browser = openChooser ("export current preset..");
        ASSERT_NE (browser, nullptr) << what;
        EXPECT_EQ (browser->getRoot(), outside) << what << ": the remembered folder";
        if (*c.typed != 0)
            browser->setFileName (c.typed);

        click (*windowOnDesktop<juce::FileChooserDialogBox>(), "Save");
        auto* question = windowOnDesktop<juce::AlertWindow>();
        ASSERT_NE (question, nullptr) << what << ": no question before the file is replaced";
        EXPECT_EQ (question->getName(), c.questionTitle) << what;
        writePicture (question->createComponentSnapshot (question->getLocalBounds(), true, 1.0f), "export-question-" + juce::String (&c - cases), 2);
        EXPECT_EQ (existing.loadFileAsString(), earlier) << what << ": nothing written before the answer";

        question->triggerButtonClick (c.replace ? c.yes : "Cancel");
        runPostedCalls();
        if (auto* stillOpen = windowOnDesktop<juce::FileChooserDialogBox>(); stillOpen != nullptr && ! c.replace)
            click (*stillOpen, "Cancel"); // the browser stays open after its own question is declined
        EXPECT_EQ (windowOnDesktop<juce::FileChooserDialogBox>(), nullptr) << what;
        EXPECT_EQ (windowOnDesktop<juce::AlertWindow>(), nullptr) << what;

        if (c.replace)
        {
            EXPECT_TRUE (existing.loadFileAsString().startsWith ("<?xml")) << what << ": the state replaced it";
        }
        else
        {
            juce::MemoryBlock bytes;
            ASSERT_TRUE (existing.loadFileAsData (bytes));
            EXPECT_EQ (bytes, juce::MemoryBlock (earlier.toRawUTF8(), earlier.getNumBytesAsUTF8())) << what;
        }
        EXPECT_FALSE (outside.getChildFile ("Soft").exists()) << what;
        EXPECT_EQ (outside.findChildFiles (juce::File::findFiles, false, "*").size(), 1) << what;

        const juce::String ourQuestion = "Replace existing preset? | \"Soft.ksrapreset\" already exists in " + outside.getFullPathName()
                                         + ". Do you want to overwrite the file?";
        EXPECT_EQ (asked, *c.typed != 0 ? std::vector<juce::String> { ourQuestion } : std::vector<juce::String>()) << what;
    }
}
} // namespace
} // namespace kestra_test
