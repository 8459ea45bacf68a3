#pragma once

// The product editor with its desktop dialogs answered in the user's place
// (the chooser, the message box, the desktop's opener), and the helpers that
// read and run its presets/options menu.

#include "tests/editor/KestraGUIFixture.h"

#include "framework/gui/PresetGUIManager.h"
#include "framework/state/DataFolder.h"
#include "platform/DesktopOpener.h"
#include "product/editor/GUIBlocker.h"
#include "product/editor/GlobalSettingsPane.h"
#include "product/editor/KestraGUICommands.h"
#include "product/editor/KestraLookNFeel.h"
#include "product/editor/PathButton.h"

#include <optional>
#include <vector>

namespace kestra_test
{
namespace ids = zelk::StateIds;

struct MenuEntry
{
    juce::String text; // "-" for a separator
    bool ticked = false;
    bool submenu = false;
    bool enabled = true;

    bool operator== (const MenuEntry& o) const { return text == o.text && ticked == o.ticked && submenu == o.submenu && enabled == o.enabled; }
};

inline std::ostream& operator<< (std::ostream& os, const MenuEntry& e)
{
    return os << e.text << (e.ticked ? " [ticked]" : "") << (e.submenu ? " [submenu]" : "") << (e.enabled ? "" : " [disabled]");
}

inline std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> entries;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        entries.push_back ({ item.isSeparator ? juce::String ("-") : item.text, item.isTicked, item.subMenu != nullptr, item.isEnabled });
    }
    return entries;
}

inline const juce::PopupMenu::Item* itemOf (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == text)
            return &it.getItem();
    return nullptr;
}

/** The newest popup-menu window on the desktop, or null. */
inline juce::Component* openMenuWindow()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->getName() == "menu" && c->isVisible())
            return c;
    return nullptr;
}

/** The popup-menu window that a click opens, once it is there (a menu opens
    from a posted call, and its window comes with the next messages), or null
    when none opens. */
inline juce::Component* awaitMenuWindow()
{
    kestra_test::runMessagesUntil ([]
        { return openMenuWindow() != nullptr; });
    return openMenuWindow();
}

/** A file chooser the user has not answered yet. */
struct PendingChooser
{
    int flags = 0;
    zelk::FileChooserAnswer answer;
};

class KestraGUICommands : public KestraGUIFixture
{
protected:
    KestraGUICommands()
    {
        zelk::platform::setDesktopOpenerForTesting ([this] (const juce::String& target) {
            opened.push_back (target);
            return true;
        });
        zelk::setFileChooserLauncherForTesting ([this] (juce::FileChooser&, int flags, zelk::FileChooserAnswer answer) {
            chooser = PendingChooser { flags, std::move (answer) };
        });
        zelk::setMessageBoxShowerForTesting ([this] (const juce::MessageBoxOptions& options) { messageBoxes.push_back (options); });

        presets.createDirectory();
        manual.deleteFile();
    }

    ~KestraGUICommands() override
    {
        close();
        zelk::platform::setDesktopOpenerForTesting ({});
        zelk::setFileChooserLauncherForTesting ({});
        zelk::setMessageBoxShowerForTesting ({});
        for (auto& f : made)
            f.deleteRecursively();
        manual.deleteFile();
        outside.deleteRecursively();
    }

    /** A preset file in the presets folder holding the state as it is now. */
    juce::File addPreset (const juce::String& relativePath)
    {
        auto file = presets.getChildFile (relativePath + ".ksrapreset");
        file.getParentDirectory().createDirectory();
        juce::MemoryBlock chunk;
        processor->getStateInformation (chunk);
        file.replaceWithData (chunk.getData(), chunk.getSize());
        made.push_back (file.getParentDirectory() == presets ? file : file.getParentDirectory());
        return file;
    }

    juce::PopupMenu menu()
    {
        idToPath.clear();
        return gui().buildOptionsMenu (idToPath);
    }

    /** Runs a menu item's own action, as JUCE does once the menu has closed. */
    void choose (const juce::PopupMenu& m, const juce::String& text)
    {
        const auto* item = itemOf (m, text);
        ASSERT_NE (item, nullptr) << text;
        ASSERT_TRUE (item->action != nullptr) << text;
        item->action();
    }

    double levelS() { return static_cast<double> (params()[ProductStateIds::level_s]); }
    double levelNonS() { return static_cast<double> (params()[ProductStateIds::level_nons]); }

    const juce::File presets = zelk::getPresetsFolder();
    const juce::File manual = zelk::getDataFolder().getChildFile ("Kestra Manual.pdf");
    const juce::File outside = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                   .getChildFile ("kestra-export-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    std::vector<juce::File> made;
    std::map<int, juce::String> idToPath;
    std::vector<juce::String> opened;
    std::optional<PendingChooser> chooser;
    std::vector<juce::MessageBoxOptions> messageBoxes;
};
} // namespace kestra_test
