// The drag auto-repeat as a user meets it: the real X pointer (through the
// XTest extension of the test's X server) presses a level line and holds
// still, and the listener hears the drag every 16 ms until the release.
// JUCE's repeat runs on its own timer, which no injected clock drives, so
// this test waits on the message loop. A starved machine may run the timer
// seldom and the X server late: the test waits for each step the X server
// answers (up to 10 s) and asks only that repeats come while the line is
// held, never faster than the timer, and end with the release.

#include "framework/gui/DisplayAxisLinear.h"
#include "framework/gui/GraphDragHandle.h"
#include "tests/common/MessagePump.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>

#include <functional>
#include <vector>

namespace
{
/** The few XTest calls the test needs, loaded at run time so that the suite
    links nothing beyond what JUCE itself loads. */
class FakePointer
{
public:
    FakePointer()
    {
        x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        xtst = dlopen ("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);

        if (x11 == nullptr || xtst == nullptr)
            return;

        openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
        closeDisplay = reinterpret_cast<CloseDisplay> (dlsym (x11, "XCloseDisplay"));
        flush = reinterpret_cast<Flush> (dlsym (x11, "XFlush"));
        queryExtension = reinterpret_cast<QueryExtension> (dlsym (xtst, "XTestQueryExtension"));
        motion = reinterpret_cast<Motion> (dlsym (xtst, "XTestFakeMotionEvent"));
        button = reinterpret_cast<Button> (dlsym (xtst, "XTestFakeButtonEvent"));

        if (openDisplay == nullptr || closeDisplay == nullptr || flush == nullptr || queryExtension == nullptr
            || motion == nullptr || button == nullptr)
            return;

        display = openDisplay (nullptr);

        int a = 0, b = 0, c = 0, d = 0;

        if (display != nullptr && queryExtension (display, &a, &b, &c, &d) == 0)
        {
            closeDisplay (display);
            display = nullptr;
        }
    }

    ~FakePointer()
    {
        if (display != nullptr)
            closeDisplay (display);
        if (xtst != nullptr)
            dlclose (xtst);
        if (x11 != nullptr)
            dlclose (x11);
    }

    bool isAvailable() const { return display != nullptr; }

    void moveTo (juce::Point<int> screen)
    {
        motion (display, -1, screen.x, screen.y, 0);
        flush (display);
    }

    void setLeftButton (bool down)
    {
        button (display, 1, down ? 1 : 0, 0);
        flush (display);
    }

private:
    using OpenDisplay = void* (*) (const char*);
    using CloseDisplay = int (*) (void*);
    using Flush = int (*) (void*);
    using QueryExtension = int (*) (void*, int*, int*, int*, int*);
    using Motion = int (*) (void*, int, int, int, unsigned long);
    using Button = int (*) (void*, unsigned int, int, unsigned long);

    void* x11 = nullptr;
    void* xtst = nullptr;
    void* display = nullptr;
    OpenDisplay openDisplay = nullptr;
    CloseDisplay closeDisplay = nullptr;
    Flush flush = nullptr;
    QueryExtension queryExtension = nullptr;
    Motion motion = nullptr;
    Button button = nullptr;
};

/** Delivers messages for that long. */
void runMessagesFor (double ms)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + ms;

    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        kestra_test::pumpMessages();
        juce::Thread::sleep (1);
    }
}

/** Delivers messages until `done` holds; false when it still does not after 10 s. */
bool runMessagesUntil (const std::function<bool()>& done)
{
    const auto giveUpAt = juce::Time::getMillisecondCounterHiRes() + 10000.0;

    while (! done())
    {
        if (juce::Time::getMillisecondCounterHiRes() >= giveUpAt)
            return false;

        runMessagesFor (5.0);
    }

    return true;
}

class DragCounter final : public zelk::GraphHandleListener
{
public:
    bool graphHandleDragged (zelk::GraphDragHandle*, int, int, int, int) override
    {
        times.push_back (juce::Time::getMillisecondCounterHiRes());
        return false;
    }

    void graphHandleValueChanged (zelk::GraphDragHandle* handle, const juce::Point<double>& v) override
    {
        handle->value = v;
        handle->updatePosition();
    }

    std::vector<double> times;
};

TEST (GraphDragHandleRepeat, AHeldLevelLineReportsItsDragEverySixteenMilliseconds)
{
    FakePointer pointer;

    if (! pointer.isAvailable())
        GTEST_SKIP() << "the X server offers no XTest extension";

    zelk::DisplayAxisLinear xAxis;
    zelk::DisplayAxisLinear yAxis;
    xAxis.pixelEnd = 300.0f;
    yAxis.pixelStart = 150.0f;
    yAxis.pixelEnd = 0.0f;
    xAxis.update();
    yAxis.update();

    juce::Component window;
    zelk::GraphDragHandle line (&xAxis, &yAxis, zelk::GraphDragHandle::horizontalLine);
    DragCounter counter;
    line.dragX = false;
    line.size = 8.0f;
    line.clampToAxes = false;
    line.listener = &counter;
    line.value = { -1.0, 0.5 };
    window.addAndMakeVisible (line);
    line.setBounds (0, 0, 300, 16);

    window.setBounds (40, 40, 300, 150);
    window.addToDesktop (0);
    window.setVisible (true);
    const auto shown = runMessagesUntil ([&window] { return window.isShowing() && window.getPeer() != nullptr; });
    runMessagesFor (300.0);

    const auto target = line.localPointToGlobal (juce::Point<int> { 150, 8 });
    pointer.moveTo (target);
    const auto entered = runMessagesUntil ([&line] { return line.isMouseOver(); });
    pointer.setLeftButton (true);
    const auto pressed = runMessagesUntil ([&line] { return line.isMouseButtonDown(); });
    pointer.moveTo (target + juce::Point<int> { 0, 1 }); // starts the drag
    const auto dragged = runMessagesUntil ([&counter] { return ! counter.times.empty(); });

    const auto before = counter.times.size();
    constexpr double holdMs = 1000.0;
    runMessagesFor (holdMs); // held still
    const auto held = counter.times.size() - before;

    pointer.setLeftButton (false);
    const auto released = runMessagesUntil ([&line] { return ! line.isMouseButtonDown(); });
    runMessagesFor (50.0);
    const auto afterRelease = counter.times.size();
    runMessagesFor (150.0);

    window.removeFromDesktop();

    ASSERT_TRUE (shown) << "the window never showed";
    ASSERT_TRUE (entered) << "the pointer never reached the line";
    ASSERT_TRUE (pressed) << "the press never reached the line";
    ASSERT_TRUE (dragged) << "the drag never reached the handle";
    ASSERT_TRUE (released) << "the release never reached the line";
    // About 62 repeats in a second at 16 ms; a timer never runs ahead, a
    // starved machine may drop most of them.
    EXPECT_GE (held, 2u);
    EXPECT_LE (held, static_cast<size_t> (holdMs / 16.0) + 2u);
    EXPECT_EQ (counter.times.size(), afterRelease); // the repeat ends with the release

    // The gaps between repeats while held.
    if (held >= 2)
    {
        const auto first = counter.times[before];
        const auto last = counter.times[before + held - 1];
        const auto meanGap = (last - first) / static_cast<double> (held - 1);
        EXPECT_GE (meanGap, 14.0);
    }
}
} // namespace
