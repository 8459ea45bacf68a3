#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>

namespace hosttest
{
/** A user's mouse and keyboard on the X display, through the server's XTest
    extension: the pointer really moves and the window under it (the
    plug-in's own, embedded in the host's) gets the events as from a person.
    Every call is flushed to the server; the plug-in sees it once the host's
    message loop runs. */
class XTestInput
{
public:
    XTestInput();
    ~XTestInput();

    XTestInput (const XTestInput&) = delete;
    XTestInput& operator= (const XTestInput&) = delete;

    /** False when the display cannot be opened or has no XTest. */
    [[nodiscard]] bool isAvailable() const noexcept;

    /** Moves the pointer to a point of the screen, in pixels. */
    void moveTo (juce::Point<int> screenPosition);
    /** Presses or releases the left button where the pointer is. */
    void pressLeft();
    void releaseLeft();
    /** Types the text key by key: ASCII letters, digits and punctuation that
        need no Shift, with '\n' as Return. */
    void type (const juce::String& text);

private:
    struct Connection;
    std::unique_ptr<Connection> connection;
};
} // namespace hosttest
