#pragma once

// The real X pointer, wheel and keyboard of the test's X server, driven
// through its XTest extension, so that a test meets a widget through the X
// server's own events as a user does (JUCE reads them from the server).
// The calls are loaded at run time so that the suites link nothing beyond
// what JUCE itself loads.

#include "tests/common/MessagePump.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>

#include <functional>

namespace kestra_test
{
class FakeXInput
{
public:
    FakeXInput()
    {
        x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        xtst = dlopen ("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);

        if (x11 == nullptr || xtst == nullptr)
        {
            problem = dlerror();
            return;
        }

        openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
        closeDisplay = reinterpret_cast<CloseDisplay> (dlsym (x11, "XCloseDisplay"));
        flush = reinterpret_cast<Flush> (dlsym (x11, "XFlush"));
        keysymToKeycode = reinterpret_cast<KeysymToKeycode> (dlsym (x11, "XKeysymToKeycode"));
        defaultRootWindow = reinterpret_cast<DefaultRootWindow> (dlsym (x11, "XDefaultRootWindow"));
        queryPointer = reinterpret_cast<QueryPointer> (dlsym (x11, "XQueryPointer"));
        queryExtension = reinterpret_cast<QueryExtension> (dlsym (xtst, "XTestQueryExtension"));
        motion = reinterpret_cast<Motion> (dlsym (xtst, "XTestFakeMotionEvent"));
        button = reinterpret_cast<Button> (dlsym (xtst, "XTestFakeButtonEvent"));
        key = reinterpret_cast<Key> (dlsym (xtst, "XTestFakeKeyEvent"));
        setFocus = reinterpret_cast<SetFocus> (dlsym (x11, "XSetInputFocus"));

        if (openDisplay == nullptr || closeDisplay == nullptr || flush == nullptr || keysymToKeycode == nullptr
            || defaultRootWindow == nullptr || queryPointer == nullptr || queryExtension == nullptr || motion == nullptr || button == nullptr || key == nullptr || setFocus == nullptr)
        {
            problem = "the X libraries lack a call the tests use";
            return;
        }

        display = openDisplay (nullptr);

        int a = 0, b = 0, c = 0, d = 0;

        if (display == nullptr)
        {
            problem = "no connection to the X server at DISPLAY=" + juce::SystemStats::getEnvironmentVariable ("DISPLAY", "(unset)");
        }
        else if (queryExtension (display, &a, &b, &c, &d) == 0)
        {
            problem = "the X server has no XTest extension";
            closeDisplay (display);
            display = nullptr;
        }
    }

    ~FakeXInput()
    {
        if (display != nullptr)
        {
            // A test that fails half-way must not leave Shift held for the next.
            if (shiftHeld)
                setShift (false);

            // Nor the keyboard focus where it put it: once the window that had
            // it goes, the focus would stay on the root window, and no window
            // of the tests that follow on this display would get it by the
            // pointer (their menus close at once, their processes never
            // count as active). The display's own way back: the focus follows
            // the pointer.
            if (focusWasSet)
                letFocusFollowPointer();

            closeDisplay (display);
        }
        if (xtst != nullptr)
            dlclose (xtst);
        if (x11 != nullptr)
            dlclose (x11);
    }

    FakeXInput (const FakeXInput&) = delete;
    FakeXInput& operator= (const FakeXInput&) = delete;

    /** False without the X server's connection or its XTest extension. The
        set-up installs XTest, so a test that needs it fails here (with
        whyUnavailable) and never passes without having tested anything. */
    [[nodiscard]] bool isAvailable() const { return display != nullptr; }
    /** Why it is not available. */
    [[nodiscard]] juce::String whyUnavailable() const { return problem; }

    void moveTo (juce::Point<int> screen)
    {
        if (display == nullptr)
            return;

        motion (display, -1, screen.x, screen.y, 0);
        flush (display);
        position = screen;
    }

    /** Moves the pointer a pixel aside and back. JUCE's stock windowing (a
        test's own windows; the plug-in's is mended) reads the X connection
        when it turns readable, so an event that Xlib took in during one of
        JUCE's own round trips (a pointer query) waits for the next event:
        this makes one. Only where a move of the pointer changes nothing. */
    void nudge()
    {
        const auto at = position;
        moveTo (at + juce::Point<int> { 1, 0 });
        moveTo (at);
    }

    /** True when the pointer is over a window that `window` (an X window id)
        holds, as its child or deeper. A window that another X client maps
        there (a plug-in's editor inside the host's window) takes the
        pointer's events only once the X server shows it. */
    [[nodiscard]] bool isPointerOverAWindowIn (unsigned long window)
    {
        if (display == nullptr || window == 0)
            return false;

        // Down the windows under the pointer, from the root: only windows
        // on the screen take part.
        for (auto current = defaultRootWindow (display);;)
        {
            unsigned long root = 0, child = 0;
            int rootX = 0, rootY = 0, x = 0, y = 0;
            unsigned int mask = 0;

            if (queryPointer (display, current, &root, &child, &rootX, &rootY, &x, &y, &mask) == 0 || child == 0)
                return false;

            if (current == window)
                return true;

            current = child;
        }
    }

    void setLeftButton (bool down)
    {
        if (display == nullptr)
            return;

        button (display, 1, down ? 1 : 0, 0);
        flush (display);
    }

    /** A quick click of the left button, as a tap on a touchpad gives it:
        the release comes with the press, in the same flush. */
    void tap()
    {
        if (display == nullptr)
            return;

        button (display, 1, 1, 0);
        button (display, 1, 0, 0);
        flush (display);
    }

    /** One notch of the wheel: X reports it as a press and release of button
        4 (away from the user) or 5 (towards the user). */
    void wheelNotch (bool up)
    {
        if (display == nullptr)
            return;

        const auto wheelButton = up ? 4u : 5u;
        button (display, wheelButton, 1, 0);
        button (display, wheelButton, 0, 0);
        flush (display);
    }

    /** Delivers messages until `done` holds, nudging the pointer from `at`
        every half second meanwhile; false when it still does not hold after
        10 s. Only for waits where a move of the pointer changes nothing. */
    bool awaitNudging (const std::function<bool()>& done, juce::Point<int> at)
    {
        for (int attempt = 0; attempt < 20; ++attempt)
        {
            if (runMessagesUntil (done, 500.0))
                return true;

            moveTo (at);
            nudge();
        }

        return false;
    }

    /** Types the text key by key: printable ASCII characters that need no
        Shift (they are their own key symbols), with '\n' as Return. */
    void type (const juce::String& text)
    {
        constexpr unsigned long returnKeysym = 0xff0d; // XK_Return

        if (display == nullptr)
            return;

        for (const auto c : text)
        {
            const auto code = keysymToKeycode (display, c == '\n' ? returnKeysym : static_cast<unsigned long> (c));

            if (code == 0)
                continue;

            key (display, code, 1, 0);
            key (display, code, 0, 0);
        }

        flush (display);
    }

    /** Presses and lets go the key of an X key symbol (0xff1b for Escape). */
    void pressKey (unsigned long keysym)
    {
        if (display == nullptr)
            return;

        const auto code = keysymToKeycode (display, keysym);

        if (code == 0)
            return;

        key (display, code, 1, 0);
        key (display, code, 0, 0);
        flush (display);
    }

    /** Gives the keyboard focus to the X window, as a window manager gives it
        to a top-level window when it opens or a click lands in it. */
    void setInputFocus (unsigned long window)
    {
        constexpr int revertToParent = 2; // RevertToParent

        if (display == nullptr || window == 0)
            return;

        setFocus (display, window, revertToParent, currentTime);
        flush (display);
        focusWasSet = true;
    }

    /** Lets the keyboard focus follow the pointer, as a fresh X server has it. */
    void letFocusFollowPointer()
    {
        if (display == nullptr)
            return;

        setFocus (display, pointerRoot, revertToPointerRoot, currentTime);
        flush (display);
    }

    void setShift (bool down)
    {
        constexpr unsigned long shiftLeftKeysym = 0xffe1; // XK_Shift_L

        if (display == nullptr)
            return;

        key (display, keysymToKeycode (display, shiftLeftKeysym), down ? 1 : 0, 0);
        flush (display);
        shiftHeld = down;
    }

private:
    using OpenDisplay = void* (*) (const char*);
    using CloseDisplay = int (*) (void*);
    using Flush = int (*) (void*);
    using KeysymToKeycode = unsigned char (*) (void*, unsigned long);
    using DefaultRootWindow = unsigned long (*) (void*);
    using QueryPointer = int (*) (void*, unsigned long, unsigned long*, unsigned long*, int*, int*, int*, int*, unsigned int*);
    using QueryExtension = int (*) (void*, int*, int*, int*, int*);
    using Motion = int (*) (void*, int, int, int, unsigned long);
    using Button = int (*) (void*, unsigned int, int, unsigned long);
    using Key = int (*) (void*, unsigned int, int, unsigned long);
    using SetFocus = int (*) (void*, unsigned long, int, unsigned long);

    void* x11 = nullptr;
    void* xtst = nullptr;
    void* display = nullptr;
    bool shiftHeld = false;
    bool focusWasSet = false; // by setInputFocus: put back as the display has it

    static constexpr unsigned long pointerRoot = 1; // PointerRoot
    static constexpr int revertToPointerRoot = 1; // RevertToPointerRoot
    static constexpr unsigned long currentTime = 0; // CurrentTime
    juce::String problem;
    juce::Point<int> position; // where the last move put the pointer
    OpenDisplay openDisplay = nullptr;
    CloseDisplay closeDisplay = nullptr;
    Flush flush = nullptr;
    KeysymToKeycode keysymToKeycode = nullptr;
    DefaultRootWindow defaultRootWindow = nullptr;
    QueryPointer queryPointer = nullptr;
    QueryExtension queryExtension = nullptr;
    Motion motion = nullptr;
    Button button = nullptr;
    Key key = nullptr;
    SetFocus setFocus = nullptr;
};
} // namespace kestra_test
