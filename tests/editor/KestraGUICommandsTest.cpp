// The editor's commands as a user meets them: the undo, redo and level keys,
// the presets/options menu with each of its items (the user's answers to the
// dialogs given in place of the desktop's), the manual, and every late answer
// arriving after the editor has closed.

#include "tests/editor/KestraGUICommandsFixture.h"

namespace kestra_test
{
namespace
{
//==============================================================================
TEST_F (KestraGUICommands, KeysUndoRedoAndMoveTheSLevel)
{
    auto& editor = open();
    const juce::ModifierKeys none, ctrl (juce::ModifierKeys::ctrlModifier), shift (juce::ModifierKeys::shiftModifier);
    const juce::ModifierKeys ctrlShift (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier);
    const juce::ModifierKeys ctrlAlt (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier);

    // Ctrl+Z with nothing to undo is still the shortcut, and changes nothing.
    undo().clearUndoHistory();
    // With the history just cleared there is nothing to undo, but keyPressed still returns true:
    // the editor claims Ctrl+Z as its shortcut either way, and the level stays at 0.
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress ('z', ctrl, 0)));
    EXPECT_DOUBLE_EQ (levelNonS(), 0.0);

    // Passing &undo() records the -6 dB change, and closing the transaction makes it one undo
    // step, so the first Ctrl+Z in the table takes back exactly this change.
    params().setProperty (ProductStateIds::level_nons, -6.0, &undo());
    undo().beginNewTransaction();

    // One key press: whether the editor should claim it, and the non-S and S levels expected after
    // it.
    struct Step
    {
        const char* what;
        juce::KeyPress key;
        bool handled;
        double levelNonS, levelS;
    };
    // The rows are cumulative, each starting from what the previous row left. For S: up takes 0 to
    // 1.0, Ctrl+up to 1.1, Shift+up to 2.1, down to 1.1 and Ctrl+down to 1.0, while left leaves it
    // at 1.0. The non-S level swings between 0 and -6 through the undo and redo rows, and the
    // unclaimed Z rows leave it at -6.
    const Step steps[] = {
        { "Ctrl+Z undoes", { 'z', ctrl, 0 }, true, 0.0, 0.0 },
        { "Ctrl+Shift+Z redoes", { 'Z', ctrlShift, 0 }, true, -6.0, 0.0 },
        { "Ctrl+Z (capital) undoes", { 'Z', ctrl, 0 }, true, 0.0, 0.0 },
        { "Ctrl+Y redoes", { 'y', ctrl, 0 }, true, -6.0, 0.0 },
        { "Shift+Z is no shortcut", { 'Z', shift, 0 }, false, -6.0, 0.0 },
        { "Alt+Ctrl+Z is no shortcut", { 'z', ctrlAlt, 0 }, false, -6.0, 0.0 },
        { "Z alone is no shortcut", { 'z', none, 0 }, false, -6.0, 0.0 },
        { "up: +1", { juce::KeyPress::upKey, none, 0 }, true, -6.0, 1.0 },
        { "Ctrl+up: +0.1", { juce::KeyPress::upKey, ctrl, 0 }, true, -6.0, 1.1 },
        { "Shift+up: +1", { juce::KeyPress::upKey, shift, 0 }, true, -6.0, 2.1 },
        { "down: -1", { juce::KeyPress::downKey, none, 0 }, true, -6.0, 1.1 },
        { "Ctrl+down: -0.1", { juce::KeyPress::downKey, ctrl, 0 }, true, -6.0, 1.0 },
        { "left is not the editor's", { juce::KeyPress::leftKey, none, 0 }, false, -6.0, 1.0 },
    };

    for (const auto& step : steps)
    {
        // The row's text is streamed into each failure so that a broken row names itself.
        EXPECT_EQ (editor.keyPressed (step.key), step.handled) << step.what;
        // Each press is closed as its own transaction, as the editor's timer would do, so the
        // final Ctrl+Z below takes back only the last level step.
        undo().beginNewTransaction();
        EXPECT_NEAR (levelNonS(), step.levelNonS, 1e-9) << step.what;
        // S values are reached by adding key steps, so they are compared more loosely than the
        // non-S level, which only moves between stored values through undo and redo.
        EXPECT_NEAR (levelS(), step.levelS, 1e-4) << step.what;
    }

    // The level keys write with undo: Ctrl+Z takes the last step back.
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress ('z', ctrl, 0)));
    // The last row was Ctrl+down from 1.1 to 1.0, and undoing that single step restores 1.1.
    EXPECT_NEAR (levelS(), 1.1, 1e-4);
    // The modifier name the editor gives for its shortcuts is expected to read "Ctrl" on the
    // platform the tests run on.
    EXPECT_EQ (zelk::shortcutModifierName(), "Ctrl");
}

TEST_F (KestraGUICommands, KeysReachTheEditorThroughItsWindowWhileAControlHasFocus)
{
    auto& editor = open();
    // On the desktop the shell gets a peer, so keys can arrive through the window as they would
    // from the system instead of through a direct keyPressed call.
    shell->addToDesktop (0);
    shell->setVisible (true);
    auto* peer = shell->getPeer();
    ASSERT_NE (peer, nullptr);

    // The last control clicked holds the focus; keys it does not use go on
    // to the editor, wherever the mouse is.
    editor.aboutButton->grabKeyboardFocus();
    ASSERT_TRUE (editor.aboutButton->hasKeyboardFocus (false));

    // The about button has no use for the up key, so the key goes on to the editor and the S level
    // moves from 0 to 1.
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::upKey));
    EXPECT_NEAR (levelS(), 1.0, 1e-4);
    // This closes the up step as its own transaction, so the Ctrl+Z that follows takes S back to
    // exactly 0.
    undo().beginNewTransaction();
    peer->handleKeyPress (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0));
    EXPECT_NEAR (levelS(), 0.0, 1e-4);
    // Taken off the desktop before the fixture destroys the shell.
    shell->removeFromDesktop();
}

//==============================================================================
TEST_F (KestraGUICommands, MenuListsPresetsThenCommandsWithTicksAtItsArea)
{
    addPreset ("Alpha");
    addPreset ("Vocals/Soft");
    addPreset ("Vocals/Airy");
    // The current name separates the folder with a backslash while the presets are stored as
    // Vocals/Soft. The tick expected on Soft inside Vocals shows that the menu matches the two.
    params().setProperty (ids::progname, "Vocals\\Soft", nullptr);
    globals().setProperty (ids::tooltips, true, nullptr);
    auto& editor = open();

    // Builds the options menu as the editor would show it, so its entries can be compared without
    // opening a window.
    const auto m = menu();
    // Init comes first, then presets outside any folder, then each folder as one entry with a
    // submenu. A "-" marks a separator, and the commands follow, with the tooltips item ticked.
    const std::vector<MenuEntry> expected {
        { "Init" }, { "Alpha" }, { "Vocals", false, true }, { "-" },
        { "save current preset.." }, { "import preset.." }, { "export current preset.." }, { "-" },
        { "show tooltips", true }, { "about Kestra" }, { "view manual.." },
    };
    EXPECT_EQ (entriesOf (m), expected);

    const auto* vocals = itemOf (m, "Vocals");
    ASSERT_NE (vocals, nullptr);
    // Airy is listed before Soft even though Soft was written first. Soft alone carries the tick
    // for the current preset.
    const std::vector<MenuEntry> expectedVocals { { "Airy" }, { "Soft", true } };
    EXPECT_EQ (entriesOf (*vocals->subMenu), expectedVocals);

    // Ids follow the order of adding, across the submenu.
    const std::vector<std::pair<int, juce::String>> expectedIds {
        { 1024, "Init" }, { 1025, "Alpha" }, { 1026, "Vocals/Airy" }, { 1027, "Vocals/Soft" }
    };
    // Ids start at 1024 and rise by one per preset in menu order, Init included. Each id maps to
    // that preset's file in the presets folder.
    ASSERT_EQ (idToPath.size(), expectedIds.size());
    for (const auto& [id, name] : expectedIds)
        EXPECT_EQ (idToPath[id], presets.getChildFile (name + ".ksrapreset").getFullPathName()) << id;

    // Tooltips off: no tick.
    globals().setProperty (ids::tooltips, false, nullptr);
    // The tick is read from the global setting each time the menu is built, so a menu built after
    // the change shows none.
    EXPECT_FALSE (itemOf (menu(), "show tooltips")->isTicked);

    // Under the button and the space to its left, in editor pixels.
    EXPECT_EQ (editor.getPresetMenuArea(), juce::Rectangle<int> (298, 4, 154, 18));
}

TEST_F (KestraGUICommands, ChoosingAPresetInTheOpenMenuLoadsIt)
{
    addPreset ("Alpha");
    // Loud is saved while S is at 5 and S is then set back to 0, so a load of Loud shows up as S
    // returning to 5.
    params().setProperty (ProductStateIds::level_s, 5.0, nullptr);
    addPreset ("Loud");
    params().setProperty (ProductStateIds::level_s, 0.0, nullptr);
    params().setProperty (ids::progname, "Alpha", nullptr);
    auto& editor = open();
    // A real position on a real desktop, so the menu opens as its own window placed against the
    // screen.
    shell->setTopLeftPosition (20, 20);
    shell->addToDesktop (0);
    shell->setVisible (true);

    editor.presetMenuButton->onClick(); // the button acts on mouse down
    // The menu window appears asynchronously, so the test waits for it instead of looking once.
    auto* window = awaitMenuWindow();
    ASSERT_NE (window, nullptr);

    // The picture of the open menu, and where it opened: below the button's
    // area on the screen.
    juce::Image picture (juce::Image::ARGB, window->getWidth(), window->getHeight(), true);
    {
        juce::Graphics g (picture);
        g.fillAll (juce::Colour (0xff808080)); // shows what the menu leaves transparent
        window->paintEntireComponent (g, false);
    }
    writePicture (picture, "options-menu", 2);
    // The window lives in screen coordinates, so the editor's area is converted to the screen
    // before the two are compared.
    const auto area = editor.localAreaToGlobal (editor.getPresetMenuArea());
    EXPECT_GE (window->getScreenY(), area.getY());
    // The menu's left edge may lie up to 12 pixels on either side of the area's left edge.
    EXPECT_NEAR (window->getScreenX(), area.getX(), 12);

    // Init, Alpha, Loud: the third item.
    for (int i = 0; i < 3; ++i)
        window->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    window->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // The chosen item's action is delivered as a posted call, so the preset loads only when the
    // calls are run here.
    runPostedCalls();

    // Picking an item closes the menu window.
    EXPECT_EQ (openMenuWindow(), nullptr);
    EXPECT_EQ (params()[ids::progname].toString(), "Loud");
    EXPECT_DOUBLE_EQ (levelS(), 5.0);

    // A dismissed menu changes nothing.
    editor.presetMenuButton->onClick();
    ASSERT_NE (awaitMenuWindow(), nullptr);
    // Closing the menu without a pick posts no load, so the name stays Loud.
    juce::PopupMenu::dismissAllActiveMenus();
    runPostedCalls();
    EXPECT_EQ (params()[ids::progname].toString(), "Loud");
    shell->removeFromDesktop();
}

TEST_F (KestraGUICommands, MenuOpenWhenTheEditorClosesAnswersNothing)
{
    addPreset ("Alpha");
    params().setProperty (ids::progname, "Alpha", nullptr);
    // Another instance keeps the shared look-and-feel that the menu draws with.
    KestraAudioProcessor otherProcessor;
    const std::unique_ptr<juce::AudioProcessorEditor> otherEditor (KestraGUI::createPluginEditor (otherProcessor));
    auto& editor = open();
    shell->addToDesktop (0);
    shell->setVisible (true);
    editor.presetMenuButton->onClick();
    // A SafePointer becomes null if closing the editor deletes the menu window, so the return key
    // is only sent to a window that still exists.
    juce::Component::SafePointer<juce::Component> window (awaitMenuWindow());
    ASSERT_NE (window, nullptr);
    // One down key highlights the first item, Init.
    window->keyPressed (juce::KeyPress (juce::KeyPress::downKey));

    // The host closes the window while the menu is open; then the user picks
    // the highlighted preset.
    close();
    if (window != nullptr)
        window->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    runPostedCalls();
    // Any menu still open is dismissed, and the second run delivers whatever that dismissal
    // posted.
    juce::PopupMenu::dismissAllActiveMenus();
    runPostedCalls();
    // The name is still Alpha: neither the late pick nor the dismissal loaded Init into the
    // processor.
    EXPECT_EQ (params()[ids::progname].toString(), "Alpha");
}

//==============================================================================
TEST_F (KestraGUICommands, SaveAsksForTheNameAndSavesIntoItsFolder)
{
    params().setProperty (ids::progname, "Vocals\\Soft", nullptr);
    auto& editor = open();

    juce::String title, initialText;
    juce::Component* owner = nullptr;
    zelk::TextInputCallback answer;
    // The text dialog is replaced by a capture of its title, initial text, owner and answer
    // callback. The second text argument is not checked.
    editor.presetGUIManager->askForText = [&] (const juce::String& t, const juce::String&, const juce::String& initial,
                                              juce::Component* o, zelk::TextInputCallback a) {
        title = t;
        initialText = initial;
        owner = o;
        answer = std::move (a);
    };

    choose (menu(), "save current preset..");
    EXPECT_EQ (title, "Add preset to menu.");
    EXPECT_EQ (initialText, "Vocals\\Soft");
    EXPECT_EQ (owner, &editor);
    ASSERT_TRUE (answer != nullptr);

    made.push_back (presets.getChildFile ("Breath"));
    // The backslash in the typed name becomes a folder on disk (Breath/Gentle.ksrapreset), while
    // the preset's name keeps its backslash.
    answer (false, "Breath\\Gentle");
    EXPECT_EQ (params()[ids::progname].toString(), "Breath\\Gentle");
    EXPECT_TRUE (presets.getChildFile ("Breath/Gentle.ksrapreset").existsAsFile());
    // The name change was written with undo, so one undo restores the earlier name.
    undo().undo();
    EXPECT_EQ (params()[ids::progname].toString(), "Vocals\\Soft");
}

TEST_F (KestraGUICommands, ImportLoadsOneChosenFileWhereItLies)
{
    outside.createDirectory();
    const auto file = outside.getChildFile ("Shared.ksrapreset");
    params().setProperty (ProductStateIds::level_s, -3.0, nullptr);
    juce::MemoryBlock chunk;
    // The whole state, with S at -3, goes to a file outside the presets folder. S is then put back
    // to 0 so that a load can be seen.
    processor->getStateInformation (chunk);
    file.replaceWithData (chunk.getData(), chunk.getSize());
    params().setProperty (ProductStateIds::level_s, 0.0, nullptr);
    open();

    choose (menu(), "import preset..");
    ASSERT_TRUE (chooser.has_value());
    // The chooser opens files and takes files only, not folders.
    EXPECT_EQ (chooser->flags, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles);
    // The editor keeps the chooser alive while an answer is pending.
    EXPECT_NE (gui().fileChooser, nullptr);

    // Two files, or none: nothing.
    chooser->answer ({ file, file });
    chooser->answer ({});
    EXPECT_DOUBLE_EQ (levelS(), 0.0);

    // The preset's name is the chosen file's name without its extension.
    chooser->answer ({ file });
    EXPECT_DOUBLE_EQ (levelS(), -3.0);
    EXPECT_EQ (params()[ids::progname].toString(), "Shared");
    EXPECT_FALSE (presets.getChildFile ("Shared.ksrapreset").exists()); // not copied
}

TEST_F (KestraGUICommands, ExportWritesTheChosenFileAndRemembersItsFolder)
{
    outside.createDirectory();
    // An empty last export folder means nothing has been exported yet.
    globals().setProperty (ids::lastexportfolder, "", nullptr);
    params().setProperty (ids::progname, "Vocals\\Soft", nullptr);
    open();

    choose (menu(), "export current preset..");
    ASSERT_TRUE (chooser.has_value());
    EXPECT_EQ (chooser->flags, juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                   | juce::FileBrowserComponent::warnAboutOverwriting);
    // The proposal: the preset's own name with the extension the file gets,
    // in Documents before any export.
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    documents.createDirectory();
    // The proposed name is the part after the backslash in "Vocals\\Soft", with the preset
    // extension added.
    EXPECT_EQ (gui().presetGUIManager->proposedExportFile(), documents.getChildFile ("Soft.ksrapreset"));

    // Cancelled: nothing written, the folder kept.
    chooser->answer ({});
    EXPECT_EQ (globals()[ids::lastexportfolder].toString(), "");

    // A name typed without the extension gets it.
    chooser->answer ({ outside.getChildFile ("Soft copy") });
    EXPECT_TRUE (outside.getChildFile ("Soft copy.ksrapreset").existsAsFile());
    EXPECT_FALSE (outside.getChildFile ("Soft copy").exists());
    // The folder remembered is the one holding the written file.
    EXPECT_EQ (globals()[ids::lastexportfolder].toString(), outside.getFullPathName());

    // The next export starts in that folder.
    chooser.reset();
    choose (menu(), "export current preset..");
    ASSERT_TRUE (chooser.has_value());
    EXPECT_EQ (gui().presetGUIManager->proposedExportFile(), outside.getChildFile ("Soft.ksrapreset"));
}

TEST_F (KestraGUICommands, TooltipsItemFlipsTheGlobalSettingWithUndo)
{
    globals().setProperty (ids::tooltips, false, nullptr);
    undo().clearUndoHistory();
    auto& editor = open();
    // With tooltips off, the editor has no tooltip window at all.
    EXPECT_EQ (editor.tooltipWindow, nullptr);

    choose (menu(), "show tooltips");
    EXPECT_TRUE (static_cast<bool> (globals()[ids::tooltips]));
    // Turning tooltips on creates the window at once, not on the next build of the editor.
    EXPECT_NE (editor.tooltipWindow, nullptr);
    EXPECT_TRUE (itemOf (menu(), "show tooltips")->isTicked);
    undo().beginNewTransaction(); // the editor's timer closes each step

    choose (menu(), "show tooltips");
    EXPECT_FALSE (static_cast<bool> (globals()[ids::tooltips]));
    EXPECT_EQ (editor.tooltipWindow, nullptr);

    // A single undo takes back only the second choice, which turns tooltips back on.
    undo().undo();
    EXPECT_TRUE (static_cast<bool> (globals()[ids::tooltips]));
}

TEST_F (KestraGUICommands, AboutItemShowsTheOverlay)
{
    auto& editor = open();
    choose (menu(), "about Kestra");
    // The about item shows a blocker over the editor together with the about pane, both visible
    // and owned by the editor.
    ASSERT_NE (editor.overlayBlocker, nullptr);
    EXPECT_TRUE (editor.overlayBlocker->isVisible());
    EXPECT_EQ (editor.aboutPane->getParentComponent(), &editor);
    EXPECT_TRUE (editor.aboutPane->isVisible());
}

//==============================================================================
TEST_F (KestraGUICommands, MissingManualSaysSoInItsMessageBox)
{
    auto& editor = open();
    choose (menu(), "view manual..");

    // The manual file does not exist here, so nothing is opened and one warning box is captured
    // instead.
    EXPECT_TRUE (opened.empty());
    ASSERT_EQ (messageBoxes.size(), 1u);
    const auto& box = messageBoxes.front();
    EXPECT_EQ (box.getIconType(), juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (box.getTitle(), "Manual pdf file not found.");
    EXPECT_EQ (box.getMessage(), "Please run the Kestra installer again to re-install the manual to the right location.");
    ASSERT_EQ (box.getNumButtons(), 1);
    EXPECT_EQ (box.getButtonText (0), " OK ");
    // The box is tied to the editor, so it belongs to this instance's window.
    EXPECT_EQ (box.getAssociatedComponent(), &editor);
}

TEST_F (KestraGUICommands, MissingManualsMessageBoxIsDrawnByTheProductsLook)
{
    zelk::setMessageBoxShowerForTesting ({}); // the desktop's own box
    auto& editor = open();
    // Asked directly because the desktop's own box is in use. It shows only after the posted calls
    // run.
    editor.openManual();
    runPostedCalls();

    juce::AlertWindow* box = nullptr;
    auto& desktop = juce::Desktop::getInstance();
    // Walks the desktop's top-level components, keeping the alert window found there.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
            box = alert;
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "Manual pdf file not found.");
    // The box is drawn with the product's look-and-feel, not the default one.
    EXPECT_NE (dynamic_cast<zelk::KestraLookNFeel*> (&box->getLookAndFeel()), nullptr);
    writePicture (box->createComponentSnapshot (box->getLocalBounds(), true, 1.0f), "manual-missing", 2);

    // The host closes the editor while the box shows; then the user answers.
    close();
    runPostedCalls();
    // The button is clicked after the editor is gone, which must run without touching it and close
    // the box.
    box->triggerButtonClick (" OK ");
    runPostedCalls();
    // No alert window is left on the desktop after the late answer.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        EXPECT_EQ (dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)), nullptr);
}

TEST_F (KestraGUICommands, PresentManualOpensWithItsPathAsOneArgument)
{
    // Writing a file where the manual belongs makes it exist. Its content is only a file header.
    ASSERT_TRUE (manual.replaceWithText ("%PDF-1.4\n"));
    open();
    choose (menu(), "view manual..");

    EXPECT_TRUE (messageBoxes.empty());
    ASSERT_EQ (opened.size(), 1u);
    EXPECT_EQ (opened.front(), manual.getFullPathName()); // spaces and all, one argument
}

TEST_F (KestraGUICommands, LateAnswersAfterTheEditorClosedDoNothing)
{
    outside.createDirectory();
    params().setProperty (ids::progname, "Soft", nullptr);
    globals().setProperty (ids::tooltips, false, nullptr);
    globals().setProperty (ids::lastexportfolder, "", nullptr);
    open();

    const auto m = menu(); // built while the editor lived
    choose (m, "export current preset..");
    ASSERT_TRUE (chooser.has_value());
    // The callback is copied before the editor closes so it can be called after the close, as a
    // late answer would be.
    auto exportAnswer = chooser->answer;
    close();

    // The chooser answers, then the menu's actions run: the editor is gone.
    exportAnswer ({ outside.getChildFile ("Late") });
    // The late export writes no file and does not change the remembered folder.
    EXPECT_FALSE (outside.getChildFile ("Late.ksrapreset").exists());
    EXPECT_EQ (globals()[ids::lastexportfolder].toString(), "");

    chooser.reset();
    // Every command in the menu built before the close is chosen. None of them may open a chooser,
    // show a box, open the manual or turn tooltips on.
    for (const auto* text : { "save current preset..", "import preset..", "export current preset..", "show tooltips",
                              "about Kestra", "view manual.." })
        choose (m, text);

    EXPECT_FALSE (chooser.has_value());
    EXPECT_TRUE (messageBoxes.empty());
    EXPECT_TRUE (opened.empty());
    EXPECT_FALSE (static_cast<bool> (globals()[ids::tooltips]));
}
} // namespace
} // namespace kestra_test
