// The drag auto-repeat as a user meets it: the real X pointer (through the
// XTest extension of the test's X server) presses a level line and holds
// still, and the listener hears the drag every 16 ms until the release.
// JUCE's repeat runs on its own timer, which no injected clock drives, so
// this test waits on the message loop. A starved machine may run the timer
// seldom and the X server late: the test waits for each step the X server
// answers and for the repeats it counts (up to 10 s each), and asks only
// that repeats come while the line is held, never faster than the timer,
// and end with the release.

#include "framework/gui/DisplayAxisLinear.h"
#include "framework/gui/GraphDragHandle.h"
#include "tests/common/FakeXInput.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace
{
using kestra_test::runMessagesFor;
using kestra_test::runMessagesUntil;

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
    kestra_test::FakeXInput pointer;

    ASSERT_TRUE (pointer.isAvailable()) << pointer.whyUnavailable();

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

    const auto target = line.localPointToGlobal (juce::Point<int> { 150, 8 });
    pointer.moveTo (target);
    const auto entered = pointer.awaitNudging ([&line] { return line.isMouseOver(); }, target);
    pointer.setLeftButton (true);
    const auto pressed = runMessagesUntil ([&line] { return line.isMouseButtonDown(); });
    pointer.moveTo (target + juce::Point<int> { 0, 1 }); // starts the drag
    const auto dragged = runMessagesUntil ([&counter] { return ! counter.times.empty(); });

    // Held still for as long as the repeats take to come (0.2 s when nothing
    // else runs).
    const auto before = counter.times.size();
    constexpr size_t repeatsToHear = 12;
    const auto repeated = runMessagesUntil ([&] { return counter.times.size() >= before + repeatsToHear; });
    const auto held = counter.times.size() - before;

    pointer.setLeftButton (false);
    const auto released = pointer.awaitNudging ([&line] { return ! line.isMouseButtonDown(); }, target + juce::Point<int> { 0, 1 });
    runMessagesFor (50.0);
    const auto afterRelease = counter.times.size();
    runMessagesFor (150.0);

    window.removeFromDesktop();

    ASSERT_TRUE (shown) << "the window never showed";
    ASSERT_TRUE (entered) << "the pointer never reached the line";
    ASSERT_TRUE (pressed) << "the press never reached the line";
    ASSERT_TRUE (dragged) << "the drag never reached the handle";
    ASSERT_TRUE (released) << "the release never reached the line";
    ASSERT_TRUE (repeated) << "only " << held << " repeats came while the line was held";
    EXPECT_EQ (counter.times.size(), afterRelease); // the repeat ends with the release

    // The gaps between repeats while held: a timer never runs ahead; a
    // starved machine makes them longer.
    const auto first = counter.times[before];
    const auto last = counter.times[before + held - 1];
    const auto meanGap = (last - first) / static_cast<double> (held - 1);
    EXPECT_GE (meanGap, 14.0);
}
} // namespace
