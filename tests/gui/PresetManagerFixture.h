#pragma once

// A preset manager on an editor of a small framework processor, as the preset
// tests meet it: a folder of preset files of its own, the dialogs answered in
// the user's place, and every load and export the manager sends recorded
// (the processor still does the file work).

#include "processorbase/BaseTestProcessor.h"

#include "framework/gui/PluginEditor.h"
#include "framework/gui/PresetGUIManager.h"
#include "framework/state/StateIds.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace preset_test
{
namespace ids = zelk::StateIds;

// A folder of preset files made for one test and removed afterwards.
struct PresetTree
{
    PresetTree() { root.createDirectory(); }
    ~PresetTree() { root.getParentDirectory().deleteRecursively(); }

    juce::File add (const juce::String& relativePath, const juce::String& content = "x")
    {
        auto file = root.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (content);
        return file;
    }

    juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("kestra-presets-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()))
                          .getChildFile ("Presets");
};

struct ManagerFixture
{
    ManagerFixture()
    {
        editor = std::make_unique<zelk::PluginEditor> (processor);
        manager = std::make_unique<zelk::PresetGUIManager> (processor.state, juce::String(), "ksrapreset", tree.root,
            ids::loadprogram, ids::exportprogram);
        manager->editor = editor.get();

        auto load = manager->loadCallback;
        auto save = manager->exportCallback;
        manager->loadCallback = [this, load] (juce::String path) { loads.add (path); load (path); };
        manager->exportCallback = [this, save] (juce::String path) { exports.add (path); return save (path); };

        manager->askForText = [this] (const juce::String& title, const juce::String& prompt, const juce::String& initial,
                                  juce::Component* owner, zelk::TextInputCallback answer) {
            dialogTitle = title;
            dialogPrompt = prompt;
            dialogInitial = initial;
            dialogOwner = owner;
            pendingText = std::move (answer);
        };
        manager->askOkCancel = [this] (const juce::String& title, const juce::String& message, juce::Component*,
                                   std::function<void (int)> answer) {
            questionTitle = title;
            questionMessage = message;
            pendingQuestion = std::move (answer);
        };
        manager->tell = [this] (const juce::String& title, const juce::String& message, juce::Component* associated) {
            told.push_back ({ title, message });
            toldOwner = associated;
        };
    }

    ~ManagerFixture()
    {
        manager = nullptr;
        editor = nullptr;
    }

    // Opens the save dialog with the current name and types `text`.
    void save (const juce::String& text, bool cancelled = false)
    {
        questionTitle = {};
        pendingQuestion = nullptr;
        manager->presetMenuAction (zelk::PresetGUIManager::saveItemId);
        ASSERT_TRUE (pendingText != nullptr);
        auto answer = std::move (pendingText);
        answer (cancelled, text);
    }

    juce::String progname() const { return processor.params[ids::progname].toString(); }

    struct Told
    {
        juce::String title, message;
    };

    PresetTree tree;
    basetest::BaseTestProcessor processor;
    std::unique_ptr<zelk::PluginEditor> editor;
    std::unique_ptr<zelk::PresetGUIManager> manager;

    juce::StringArray loads, exports;
    juce::String dialogTitle, dialogPrompt, dialogInitial, questionTitle, questionMessage;
    juce::Component* dialogOwner = nullptr;
    zelk::TextInputCallback pendingText;
    std::function<void (int)> pendingQuestion;
    std::vector<Told> told;
    juce::Component* toldOwner = nullptr;
};
} // namespace preset_test
