#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <thread>

namespace hosttest
{
/** Plays a window manager on the test's X server while it lives, on an X
    connection and a thread of its own, as a desktop's does: it takes over
    the mapping of top-level windows, puts each one into a frame of its own
    (as window managers do to decorate it; the frame starts in the screen's
    corner), shows it at its place a moment after its program asked, gives
    the keyboard focus to a window as it shows it and names it the active
    window, carries out the moves and sizes that programs ask for, and
    activates a window that a program asks to activate. Windows that manage
    themselves (menus, tooltips) go by it. Kept apart from the tests because
    Xlib's macros clash with GoogleTest's names. */
class WindowManagerStandIn final
{
public:
    WindowManagerStandIn();
    ~WindowManagerStandIn();

    WindowManagerStandIn (const WindowManagerStandIn&) = delete;
    WindowManagerStandIn& operator= (const WindowManagerStandIn&) = delete;

    /** False when the X server could not be reached, or another window
        manager runs there. */
    [[nodiscard]] bool isAvailable() const noexcept { return display != nullptr; }
    /** Why it is not available. */
    [[nodiscard]] juce::String whyUnavailable() const { return problem; }

    /** How long after a program's request a window shows. */
    static constexpr int mapDelayMs = 50;

private:
    void run();

    void* display = nullptr;
    juce::String problem;
    std::atomic<bool> running { false };
    std::thread thread;
};
} // namespace hosttest
