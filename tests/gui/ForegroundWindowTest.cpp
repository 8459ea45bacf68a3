// The X11 foreground check against the test's own X server: the root
// window's _NET_ACTIVE_WINDOW names the active window, its _NET_WM_PID the
// owner. The test plays the window manager and writes both itself.

#include "ValueWidgetFixture.h"
#include "X11WindowManagerStandIn.h"

#include "framework/gui/BorderlessPopup.h"
#include "framework/gui/PopupValueEditor.h"
#include "platform/ForegroundWindow.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace value_widget_test;
using zelk::platform::ForegroundWindow;
using zelk::platform::getForegroundWindow;

namespace
{
// Opens the editor through EditorFixture and keeps its peer's native handle as the X window id
// that the window-manager helpers write properties for.
class ForegroundWindowTest : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        ASSERT_NE (editor->getPeer(), nullptr);
        // The native handle is the X window; it goes through uintptr_t to become the 64-bit id
        // ForegroundWindow reports.
        window = static_cast<std::uint64_t> (reinterpret_cast<std::uintptr_t> (editor->getPeer()->getNativeHandle()));
    }

    void TearDown() override
    {
        // Clears the active window so no later test finds this editor still active.
        x11_test::setActiveWindow (0);
        EditorFixture::TearDown();
    }

    std::uint64_t window = 0;
};

TEST_F (ForegroundWindowTest, ReadsTheActiveWindowAndItsOwner)
{
    const auto ours = static_cast<long> (getpid());
    struct Case
    {
        bool active;
        long pid; // negative: the window names no process
        ForegroundWindow expected;
        const char* what;
    };
    // Each row sets the window's pid and whether it is active, then expects that id and ownership
    // back; with no active window the id is 0 and the window counts as ours.
    const Case cases[] = {
        { false, ours, { 0, false }, "no window manager: unknown, so ours" },
        { true, ours, { window, false }, "our editor's window" },
        { true, ours + 1, { window, true }, "a window of another process" },
        { true, -1, { window, false }, "a window that names no process" },
    };

    for (const auto& c : cases)
    {
        x11_test::setWindowPid (window, c.pid);
        x11_test::setActiveWindow (c.active ? window : 0);
        const auto seen = getForegroundWindow();
        EXPECT_EQ (seen.id, c.expected.id) << c.what;
        EXPECT_EQ (seen.ownedByAnotherProcess, c.expected.ownedByAnotherProcess) << c.what;
    }

    // Gives the window back to this process for later tests.
    x11_test::setWindowPid (window, ours);
}

TEST_F (ForegroundWindowTest, APopupClosesWhenTheWindowManagerActivatesAnotherProcess)
{
    const auto ours = static_cast<long> (getpid());
    x11_test::setWindowPid (window, ours);
    x11_test::setActiveWindow (window);

    juce::Label target;
    editor->addAndMakeVisible (target);
    juce::Component::SafePointer<zelk::PopupValueEditor> popup (zelk::openPopupValueEditor ("x", "1", { 10, 10, 40, 20 }, editor.get(), nullptr, &target));
    auto* popupWindow = popup->findParentComponentOfClass<zelk::BorderlessPopup>();
    ASSERT_NE (popupWindow, nullptr);
    // While our own window is active, watchForeground reports false and the popup stays open.
    EXPECT_FALSE (popupWindow->watchForeground());

    x11_test::setWindowPid (window, ours + 1); // as if another application's window were active
    EXPECT_TRUE (popupWindow->watchForeground());
    // The popup closes through the message loop, so messages are pumped until the SafePointer
    // turns null as the popup is deleted.
    EXPECT_TRUE (runMessagesUntil ([&]
        { return popup == nullptr; }));
    x11_test::setWindowPid (window, ours);
}

TEST_F (ForegroundWindowTest, TheInjectedSourceStandsInForTheWindowSystem)
{
    zelk::platform::setForegroundWindowSourceForTesting ([]
        { return ForegroundWindow { 77, true }; });
    EXPECT_EQ (getForegroundWindow(), (ForegroundWindow { 77, true }));
    // A null source removes the injection; with no active window set by this test, the real read
    // gives id 0.
    zelk::platform::setForegroundWindowSourceForTesting (nullptr);
    EXPECT_EQ (getForegroundWindow().id, 0u);
}
} // namespace
