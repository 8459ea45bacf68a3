// An editor as a plug-in shows it: a component whose window lives inside a
// host's window, the host's windows being those of another X connection of
// the same process. Its tooltips show while the keyboard focus is in one of
// the host's windows (another instance's editor there included); its menus
// and call-out boxes close once the focus leaves the plug-in's windows, for
// the host's as for anyone's, even when another editor's window hears a
// focus-in meanwhile. The X server is asked when the focus changes, not on
// every tooltip tick.

#include "X11HostStandIn.h"

#include "tests/common/MessagePump.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <unistd.h>

namespace
{
using kestra_test::runMessagesFor;
using kestra_test::runMessagesUntil;
using x11_test::HostWindowStandIn;

const juce::String tip { "A tip of the embedded editor." };

struct TippedComponent final : public juce::Component
    , public juce::SettableTooltipClient
{
};

/** The desktop window of an open popup menu, or null. */
juce::Component* findMenuWindow()
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->getName() == "menu" && c->isVisible())
            return c;

    return nullptr;
}

class EmbeddedEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        hostsWindow = std::make_unique<HostWindowStandIn> (juce::Rectangle<int> { 100, 100, 300, 200 }, ours);
        hostsOtherWindow = std::make_unique<HostWindowStandIn> (juce::Rectangle<int> { 450, 100, 200, 100 }, ours);
        otherProgram = std::make_unique<HostWindowStandIn> (juce::Rectangle<int> { 450, 250, 200, 100 }, ours + 1);
        ASSERT_NE (hostsWindow->id(), 0u) << "no X server";

        tipped.setTooltip (tip);
        tipped.setBounds (20, 20, 100, 40);
        editor.addAndMakeVisible (tipped);
        embed (editor, *hostsWindow, { 300, 200 });
        embed (otherEditor, *hostsOtherWindow, { 200, 100 });
    }

    /** Shows the component in the host's window, as a plug-in's editor. */
    static void embed (juce::Component& c, HostWindowStandIn& in, juce::Point<int> size)
    {
        c.setWantsKeyboardFocus (true);
        c.setSize (size.x, size.y);
        c.setVisible (true);
        c.addToDesktop (0, reinterpret_cast<void*> (static_cast<juce::pointer_sized_uint> (in.id())));
        ASSERT_NE (c.getPeer(), nullptr);

        const auto own = windowOf (c);
        ASSERT_TRUE (runMessagesUntil ([own]
            { return x11_test::isViewable (own); }))
            << "the editor's window showed in the host's";
    }

    static std::uint64_t windowOf (juce::Component& c)
    {
        return static_cast<std::uint64_t> (reinterpret_cast<juce::pointer_sized_uint> (c.getPeer()->getNativeHandle()));
    }

    void TearDown() override
    {
        // The focus leaves the editor's window before it goes: JUCE keeps its
        // process in the foreground until one of its windows loses the focus.
        x11_test::letFocusFollowPointer();
        runMessagesUntil ([]
            { return ! juce::Process::isForegroundProcess(); });
        otherEditor.removeFromDesktop();
        editor.removeFromDesktop();
        runMessagesFor (50);
        otherProgram.reset();
        hostsOtherWindow.reset();
        hostsWindow.reset();
    }

    /** The tip as the editor's tooltip window finds it. */
    juce::String tipShown() { return tooltips.getTipFor (tipped); }

    /** The editor's own window takes the keyboard focus, as after a click
        into it. */
    void focusTheEditor()
    {
        editor.grabKeyboardFocus();
        ASSERT_TRUE (runMessagesUntil ([this]
            { return editor.getPeer()->isFocused() && juce::Process::isForegroundProcess(); }))
            << "the editor took the keyboard focus";
    }

    const long ours = static_cast<long> (getpid());
    std::unique_ptr<HostWindowStandIn> hostsWindow, hostsOtherWindow, otherProgram;
    juce::Component editor; // in the host's window
    juce::Component otherEditor; // another instance's, in another window of the host
    TippedComponent tipped;
    juce::TooltipWindow tooltips { nullptr, 1000 };
};

TEST_F (EmbeddedEditor, TooltipsShowWhileTheFocusIsInAWindowOfTheHost)
{
    struct Case
    {
        const char* what;
        std::function<void()> moveFocus;
        bool tipShows;
    };
    const Case cases[] = {
        { "the host's window that holds the editor", [this]
            { hostsWindow->takeFocus(); },
            true },
        { "another window of the host", [this]
            { hostsOtherWindow->takeFocus(); },
            true },
        { "a window of another program", [this]
            { otherProgram->takeFocus(); },
            false },
        { "the host's window again", [this]
            { hostsWindow->takeFocus(); },
            true },
        { "another editor's window, in another window of the host", [this]
            { x11_test::giveFocusTo (windowOf (otherEditor)); },
            true },
        { "the pointer's root", []
            { x11_test::letFocusFollowPointer(); },
            false },
        { "the editor's own window", [this]
            { focusTheEditor(); },
            true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.moveFocus();
        const auto expected = c.tipShows ? tip : juce::String();
        EXPECT_TRUE (runMessagesUntil ([&]
            { return tipShown() == expected; }))
            << "the tooltip window found \"" << tipShown() << "\"";
    }
}

TEST_F (EmbeddedEditor, TheXServerIsAskedOncePerFocusChangeNotOnEveryTick)
{
    constexpr int ticks = 50; // six seconds of the tooltip window's ticks

    const auto requestsOverTicks = [this]
    {
        const auto before = x11_test::requestsSent();
        for (int i = 0; i < ticks; ++i)
            (void) tipShown();
        return x11_test::requestsSent() - before;
    };

    struct Case
    {
        const char* what;
        HostWindowStandIn* focused;
        bool tipShows;
    };
    const Case cases[] = {
        { "in the host's window", hostsWindow.get(), true },
        { "in a window of another program", otherProgram.get(), false },
        { "in another window of the host", hostsOtherWindow.get(), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.focused->takeFocus();
        const auto expected = c.tipShows ? tip : juce::String();
        ASSERT_TRUE (runMessagesUntil ([&]
            { return tipShown() == expected; }));

        // The focus stays put while the pointer rests over the editor.
        EXPECT_EQ (requestsOverTicks(), 0u) << "requests in " << ticks << " ticks";
    }
}

TEST_F (EmbeddedEditor, AWindowGoneBetweenTwoRequestsGivesTheProcessNoXError)
{
    // The focus in another program's window, which this connection watches
    // for the focus leaving it; the window goes, and the focus with it.
    otherProgram->takeFocus();
    ASSERT_TRUE (runMessagesUntil ([this]
        { return tipShown().isEmpty(); }));

    x11_test::ScopedXErrorCount count;
    otherProgram->destroy();
    hostsWindow->takeFocus();
    EXPECT_TRUE (runMessagesUntil ([this]
        { return tipShown() == tip; }));
    EXPECT_EQ (count.errors(), 0) << "X errors that reached the process's handler";
}

TEST_F (EmbeddedEditor, MenusAndCallOutBoxesCloseWhenTheFocusGoesToTheHost)
{
    struct Popup
    {
        const char* what;
        std::function<std::function<bool()> (juce::Component& target)> open; // returns "is it still open?"
    };
    const Popup popups[] = {
        { "a popup menu", [] (juce::Component& target) -> std::function<bool()>
            {
                juce::PopupMenu menu;
                menu.addItem (1, "one");
                menu.addItem (2, "two");
                menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target));
                return [] { return findMenuWindow() != nullptr; }; } },
        { "a call-out box", [] (juce::Component& target) -> std::function<bool()>
            {
                auto content = std::make_unique<juce::Component>();
                content->setSize (80, 30);
                auto* parent = target.getParentComponent();
                juce::Component::SafePointer<juce::CallOutBox> box (&juce::CallOutBox::launchAsynchronously (std::move (content), target.getBounds(), parent));
                return [box] { return box != nullptr; }; } },
    };

    struct Move
    {
        const char* what;
        std::function<void()> moveFocus;
    };
    const Move moves[] = {
        { "to the host's window that holds the editor", [this]
            { hostsWindow->takeFocus(); } },
        { "to another window of the host", [this]
            { hostsOtherWindow->takeFocus(); } },
        { "to the window of the host that holds another editor, which it tells of a focus-in", [this]
            {
                hostsOtherWindow->takeFocus();
                hostsOtherWindow->sendFocusIn (windowOf (otherEditor)); } },
        { "to a window of another program", [this]
            { otherProgram->takeFocus(); } },
    };

    for (const auto& popup : popups)
    {
        for (const auto& move : moves)
        {
            SCOPED_TRACE (juce::String (popup.what) + ", the focus " + move.what);
            focusTheEditor();
            const auto isOpen = popup.open (tipped);
            ASSERT_TRUE (runMessagesUntil (isOpen)) << "it opened";

            // It stays while the focus stays in the editor (its checks run
            // every 200 ms at most).
            runMessagesFor (300);
            ASSERT_TRUE (isOpen()) << "it stayed open while the editor had the focus";

            move.moveFocus();
            EXPECT_TRUE (runMessagesUntil ([&]
                { return ! isOpen(); }))
                << "it closed";

            juce::PopupMenu::dismissAllActiveMenus();
            juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
            runMessagesUntil ([&]
                { return ! isOpen(); });
        }
    }
}
} // namespace
