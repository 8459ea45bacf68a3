#pragma once

#include <cstdint>

namespace zelk::platform
{
/** The window the window manager reports as active, and whether a process
    other than this one owns it. */
struct ForegroundWindow
{
    /** The active window's handle; 0 when it is not known (no window manager,
        as under a bare X server, or no display at all). */
    std::uint64_t id = 0;
    /** True only when the window is known and names another process as its
        owner; an unknown owner counts as ours, so that an editor embedded in
        a host's window is never taken for someone else's. */
    bool ownedByAnotherProcess = false;

    bool operator== (const ForegroundWindow& other) const noexcept
    {
        return id == other.id && ownedByAnotherProcess == other.ownedByAnotherProcess;
    }
    bool operator!= (const ForegroundWindow& other) const noexcept { return ! operator== (other); }
};

/** Asks the window system for the active window and its owning process.
    Message thread (it talks to the editor's display connection). */
[[nodiscard]] ForegroundWindow getForegroundWindow();

/** Replaces the window-system query with `source` until it is reset with
    nullptr. For tests: nothing in the plug-in calls it. */
using ForegroundWindowSource = ForegroundWindow (*)();
void setForegroundWindowSourceForTesting (ForegroundWindowSource source) noexcept;
} // namespace zelk::platform
