#pragma once

#include <juce_graphics/juce_graphics.h>

namespace hosttest
{
/** A window of another program on the test's X server: a plain top-level
    window of an X connection of its own, which names no process, mapped at
    the given place while it lives (the X server shows it once the
    constructor returns). Kept apart from the tests, with isViewable below,
    because Xlib's macros clash with GoogleTest's names. */
class ForeignWindow final
{
public:
    explicit ForeignWindow (juce::Rectangle<int> bounds);
    ~ForeignWindow();

    ForeignWindow (const ForeignWindow&) = delete;
    ForeignWindow& operator= (const ForeignWindow&) = delete;

    /** The X window id; 0 when the X server could not be reached. */
    [[nodiscard]] unsigned long id() const noexcept { return window; }

private:
    void* display = nullptr;
    unsigned long window = 0;
};

/** True when the X server shows the X window (it and its ancestors are
    mapped), so that it can take the keyboard focus. */
[[nodiscard]] bool isViewable (unsigned long window);
} // namespace hosttest
