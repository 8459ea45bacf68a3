// The graph drag handle: where each kind places itself (truncation, axis
// ends, positions no screen can show), the drag with its modifiers, resets,
// right clicks, what the listener hears and when, the readout texts, and a
// picture of every kind.

#include "tests/gui/GraphTestFixture.h"

#include "framework/gui/DisplayAxisLinear.h"
#include "framework/gui/GraphDragHandle.h"
#include "framework/state/ReferencePitch.h"

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
using graphtest::mouseEventAt;
using zelk::GraphDragHandle;

// Plain int masks of JUCE's modifier flags, so a test can combine them with | (as in left | shift)
// before graphtest::mods turns them into juce::ModifierKeys.
constexpr int left = juce::ModifierKeys::leftButtonModifier;
constexpr int right = juce::ModifierKeys::rightButtonModifier;
constexpr int ctrl = juce::ModifierKeys::ctrlModifier;
constexpr int shift = juce::ModifierKeys::shiftModifier;
constexpr int alt = juce::ModifierKeys::altModifier;

/** Stores every value it hears and moves the handle there, as the product's
    display does. */
class RecordingListener final : public zelk::GraphHandleListener
{
public:
    // Counts presses and keeps the last press point, which the level-line test expects to equal
    // the press position in the display's coordinates (100, 75).
    void graphHandleMouseDown (GraphDragHandle*, int x, int y) override
    {
        ++downs;
        downAt = { x, y };
    }

    // Every value the handle asks for is stored before anything else, so a test still sees each
    // request when follow is off and the handle stays where it was.
    void graphHandleValueChanged (GraphDragHandle* handle, const juce::Point<double>& v) override
    {
        values.push_back (v);

        // With follow on, the listener writes the value back and repositions the handle; tests
        // that check bounds after a drag depend on this step.
        if (follow)
        {
            handle->value = v;
            handle->updatePosition();
        }
    }

    void graphHandleMouseUp (GraphDragHandle*, const juce::MouseEvent&) override { ++ups; }
    void graphHandleDoubleClicked (GraphDragHandle*, const juce::MouseEvent&) override { ++doubleClicks; }
    void graphHandleRightClicked (GraphDragHandle*, const juce::MouseEvent&) override { ++rightClicks; }

    // Keeps each drag report's four ints as received, plus the time it arrived, and answers true;
    // the repeat test's counter answers false instead.
    bool graphHandleDragged (GraphDragHandle*, int x, int y, int interval, int other) override
    {
        drags.push_back ({ x, y, interval, other });
        dragTimes.push_back (juce::Time::getMillisecondCounterHiRes());
        return true;
    }

    void graphHandleMouseEnter (GraphDragHandle*, const juce::MouseEvent&) override { ++enters; }
    void graphHandleMouseExit (GraphDragHandle*, const juce::MouseEvent&) override { ++exits; }

    // Switched off by the refusing-listener test, so the line's bounds stay at the pressed level
    // while reports keep coming.
    bool follow = true;
    int downs = 0, ups = 0, doubleClicks = 0, rightClicks = 0, enters = 0, exits = 0;
    juce::Point<int> downAt;
    std::vector<juce::Point<double>> values;
    std::vector<std::array<int, 4>> drags;
    std::vector<double> dragTimes;
};

/** A 300 x 150 display with a time axis 0..1 across it and an upward level
    axis 0..1 (150 at the bottom, 0 at the top). */
class GraphDragHandleTest : public ::testing::Test
{
protected:
    // The display sits inside the editor so it takes the editor's scheme colours; time 0..1 maps
    // to pixels 0..300 and level 0..1 to pixels 150..0, so a higher level is drawn higher up.
    GraphDragHandleTest()
    {
        editor.addAndMakeVisible (display);
        display.setBounds (0, 0, 300, 150);
        setAxis (xAxis, 0.0, 1.0, 0.0f, 300.0f);
        setAxis (yAxis, 0.0, 1.0, 150.0f, 0.0f);
    }

    // Detaches every handle from the display before the fixture's members are destroyed.
    ~GraphDragHandleTest() override
    {
        display.removeAllChildren();
    }

    // update runs after all four fields are set; a test that changes an axis part-way through
    // calls this again so the new range takes effect on the next updatePosition.
    static void setAxis (zelk::DisplayAxisLinear& axis, double min, double max, float start, float end)
    {
        axis.min = min;
        axis.max = max;
        axis.pixelStart = start;
        axis.pixelEnd = end;
        axis.update();
    }

    // Handles are held by unique_ptr, so the references returned stay valid while later handles
    // are pushed; the position is computed from the value before the handle is shown, starting
    // from the default 10 x 6 bounds.
    GraphDragHandle& makeHandle (int kind, juce::Point<double> value, juce::Rectangle<int> bounds = { 0, 0, 10, 6 })
    {
        handles.push_back (std::make_unique<GraphDragHandle> (&xAxis, &yAxis, kind));
        auto& h = *handles.back();
        h.setBounds (bounds);
        h.value = value;
        h.updatePosition();
        display.addAndMakeVisible (h);
        return h;
    }

    /** The product's level line: kind 2 across the display, vertical drags only. */
    GraphDragHandle& makeLevelLine (double level)
    {
        // The x value -1 lies off the time axis; with clampToAxes off, set below, its centre x
        // maps to pixel -300, which the drag reports show.
        auto& h = makeHandle (GraphDragHandle::horizontalLine, { -1.0, level }, { 0, 0, 300, 16 });
        h.dragX = false;
        h.size = 8.0f;
        h.clampToAxes = false;
        h.listener = &listener;
        // Recomputed because size and clampToAxes changed after makeHandle placed it; at level 0.5
        // this gives bounds 0, 67, 300, 16, that is pixel 75 minus half of 16.
        h.updatePosition();
        return h;
    }

    // Gestures in the display's coordinates.
    static void press (GraphDragHandle& h, juce::Point<int> at, int flags = left)
    {
        // The event's down position is the press point itself, so a press is never seen as a drag.
        h.mouseDown (mouseEventAt (h, at.toFloat(), graphtest::mods (flags), at.toFloat()));
    }

    static void drag (GraphDragHandle& h, juce::Point<int> at, juce::Point<int> from, int flags = left)
    {
        // wasDragged is true only away from the press point, so a drag sent at the press point
        // looks like JUCE's auto-repeat of an unmoved button.
        h.mouseDrag (mouseEventAt (h, at.toFloat(), graphtest::mods (flags), from.toFloat(), at != from));
    }

    static void release (GraphDragHandle& h, juce::Point<int> at, juce::Point<int> from, int flags = left, bool moved = false)
    {
        // moved tells the handle whether the gesture left its press point; the right-click tests
        // send false for a click and true after a drag.
        h.mouseUp (mouseEventAt (h, at.toFloat(), graphtest::mods (flags), from.toFloat(), moved));
    }

    // Inverses of the two axes: pixel 150 gives level 0, pixel 0 gives 1, and pixel 85 gives (85 -
    // 150) / -150 = 0.4333.
    double yValueAt (float pixel) { return (static_cast<double> (pixel) - 150.0) / -150.0; }
    double xValueAt (float pixel) { return static_cast<double> (pixel) / 300.0; }

    graphtest::TestProcessor processor;
    graphtest::TestEditor editor { processor };
    graphtest::TestDisplay display;
    zelk::DisplayAxisLinear xAxis;
    zelk::DisplayAxisLinear yAxis;
    RecordingListener listener;
    // Declared last, so every handle is destroyed before the listener, axes and display it points
    // at.
    std::vector<std::unique_ptr<GraphDragHandle>> handles;
};

//==============================================================================
TEST_F (GraphDragHandleTest, EachKindPlacesItselfAtItsPoint)
{
    // Each case gives a raw kind number, the wanted pixel centre, the bounds set before and the
    // bounds updatePosition must leave.
    struct Case
    {
        int kind;
        float cx, cy; // the wanted pixel position
        juce::Rectangle<int> before;
        juce::Rectangle<int> after;
    };

    // r (v) = (int) (v + 0.5), halves by integer division.
    const Case cases[] = {
        { 0, 40.4f, 50.6f, { 0, 0, 10, 7 }, { 35, 48, 10, 7 } },
        { 1, 40.4f, 20.6f, { 0, 0, 3, 3 }, { 33, 14, 15, 15 } },
        { 11, 40.5f, 20.0f, { 0, 0, 3, 3 }, { 34, 13, 15, 15 } },
        { 17, 10.0f, 10.0f, { 0, 0, 3, 3 }, { 3, 3, 15, 15 } },
        { 2, 12.0f, -3.7f, { 5, 0, 300, 3 }, { 5, -11, 300, 16 } }, // size 8
        { 2, 12.0f, 50.5f, { 5, 0, 300, 3 }, { 5, 43, 300, 16 } },
        { 7, 12.0f, 50.5f, { 5, 0, 300, 3 }, { 5, 43, 300, 16 } },
        { 3, 40.4f, 12.0f, { 0, 7, 3, 90 }, { 32, 7, 16, 90 } },
        { 4, 40.0f, 12.0f, { 0, 7, 3, 90 }, { 28, 7, 13, 90 } }, // hangs left
        { 5, 12.0f, 50.0f, { 3, 7, 200, 21 }, { 3, 40, 200, 21 } },
        { 6, 40.0f, 12.0f, { 3, 7, 21, 90 }, { 30, 7, 21, 90 } },
        { 8, 40.0f, 50.0f, { 3, 7, 30, 14 }, { 3, 36, 30, 14 } }, // ends at the point
        { 9, 40.0f, 50.0f, { 3, 7, 30, 14 }, { 3, 50, 30, 14 } }, // starts at the point
        { 10, 40.0f, 50.0f, { 0, 0, 3, 3 }, { 33, 43, 15, 15 } }, // size 8: 15 x 15
        { 16, 40.0f, 50.0f, { 0, 0, 3, 3 }, { 33, 43, 15, 15 } },
        { 12, 40.0f, 50.0f, { 0, 0, 3, 3 }, { 32, 42, 16, 16 } },
        { 13, 40.0f, 50.0f, { 0, 0, 3, 3 }, { 32, 42, 16, 16 } },
        { 22, 40.0f, 50.0f, { 0, 0, 3, 3 }, { 32, 42, 16, 16 } },
        { 19, 40.4f, 50.0f, { 0, 7, 3, 14 }, { 34, 7, 13, 14 } },
        { 20, -3.7f, 50.0f, { 0, 0, 8, 8 }, { -7, 46, 8, 8 } },
        { 23, 40.0f, 50.0f, { 1, 2, 3, 4 }, { 1, 2, 3, 4 } },
    };

    // Worked case: kind 0 at 40.4, 50.6 with 10 x 7 bounds gives x = 40 - 10 / 2 = 35 and y = 51 -
    // 7 / 2 = 48. For kind 2 at -3.7 the cast truncates toward zero, (int) -3.2 = -3, so y = -3 -
    // 8 = -11, the height becoming 16 from size 8. Kind 23 keeps its bounds unchanged.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "kind " << c.kind << " at " << c.cx << ", " << c.cy);
        auto& h = makeHandle (c.kind, {});
        h.clampToAxes = false;
        h.size = 8.0f;
        // The before bounds matter: kind 3 keeps its y of 7 and height of 90 from them, and only
        // its x and width change.
        h.setBounds (c.before);
        h.value = { xValueAt (c.cx), yValueAt (c.cy) };
        h.updatePosition();
        EXPECT_EQ (h.getBounds(), c.after);
    }
}

TEST_F (GraphDragHandleTest, TheLevelLineIsSixteenPixelsHighCentredOnItsLevel)
{
    // Level 0.5 maps to pixel 75; the 16-pixel line starts 8 above it, while drawnPosition keeps
    // the exact centre.
    auto& h = makeLevelLine (0.5); // pixel 75
    EXPECT_EQ (h.getBounds(), (juce::Rectangle<int> { 0, 67, 300, 16 }));
    EXPECT_FLOAT_EQ (h.drawnPosition.y, 75.0f);
}

TEST_F (GraphDragHandleTest, PositionsNoScreenCanShowKeepOrClampTheBounds)
{
    auto& h = makeLevelLine (0.5);
    const auto before = h.getBounds();

    // A level axis without span maps every value to a non-finite pixel.
    setAxis (yAxis, 0.5, 0.5, 150.0f, 0.0f);
    h.value.y = 0.7;
    h.updatePosition();
    // The bounds are left as they were, not moved to some clamped place.
    EXPECT_EQ (h.getBounds(), before);

    // A NaN value on a valid axis is handled the same way: no move.
    h.value.y = std::numeric_limits<double>::quiet_NaN();
    setAxis (yAxis, 0.0, 1.0, 150.0f, 0.0f);
    h.updatePosition();
    EXPECT_EQ (h.getBounds(), before);

    // Far outside: held at a million pixels.
    h.value.y = -1.0e9;
    // Level -1e9 maps to about 1.5e11 pixels, held at 1000000, so the line's top is 1000000 - 8;
    // level +1e9 gives the mirror case at -1000000.
    h.updatePosition();
    EXPECT_EQ (h.getY(), 1000000 - 8);
    h.value.y = 1.0e9;
    h.updatePosition();
    EXPECT_EQ (h.getY(), -1000000 - 8);

    // A size that is no number keeps the bounds too.
    h.value.y = 0.5;
    h.size = std::numeric_limits<float>::infinity();
    // Taken before updatePosition, while the line still sits at -1000000 - 8, so equal bounds
    // afterwards show that the return to level 0.5 was not applied either.
    const auto held = h.getBounds();
    h.updatePosition();
    EXPECT_EQ (h.getBounds(), held);
}

TEST_F (GraphDragHandleTest, ClampsTheDrawnPositionToTheAxes)
{
    // Time 1.5 maps to pixel 450, past the 300-pixel axis. Clamping is on here, so the dot is
    // drawn at 300 while its centre stays at 450, and the 15 x 15 bounds sit around the drawn
    // point: 300 - 7 = 293, 75 - 7 = 68.
    auto& h = makeHandle (GraphDragHandle::dot, { 1.5, 0.5 });
    EXPECT_FALSE (h.inRange);
    EXPECT_FLOAT_EQ (h.drawnPosition.x, 300.0f); // the axis end
    EXPECT_FLOAT_EQ (h.centre.x, 450.0f); // where a drag starts
    EXPECT_EQ (h.getBounds(), (juce::Rectangle<int> { 293, 68, 15, 15 }));

    h.clampToAxes = false;
    h.updatePosition();
    // Without clamping the same value counts as in range and is drawn where it maps.
    EXPECT_TRUE (h.inRange);
    EXPECT_FLOAT_EQ (h.drawnPosition.x, 450.0f);

    h.value = { 0.0, 1.0 }; // the ends themselves are in range
    h.clampToAxes = true;
    h.updatePosition();
    // Values exactly at 0 and 1 are in range even with clamping on.
    EXPECT_TRUE (h.inRange);
}

TEST_F (GraphDragHandleTest, OffsetAndFixedPositionMoveTheCentre)
{
    auto& h = makeHandle (GraphDragHandle::dot, { 0.5, 0.5 });
    h.offset = { 3.0f, -2.0f };
    h.dragX = false;
    h.useFixedPosition = true;
    h.fixedPosition = { 20.0f, 30.0f };
    h.updatePosition();

    // drawnPosition is the mapped point plus offset: 150 + 3 across, 75 - 2 down.
    EXPECT_EQ (h.drawnPosition, (juce::Point<float> { 153.0f, 73.0f }));
    // The test expects the centre's x to come from fixedPosition while its y still follows value
    // and offset; fixedPosition.y is not used here.
    EXPECT_EQ (h.centre, (juce::Point<float> { 20.0f, 73.0f }));
}

TEST_F (GraphDragHandleTest, TheFlagChangesSideNearTheAxisEnds)
{
    struct Case
    {
        bool onLeft;
        float cx;
        int x;
    };

    const Case cases[] = {
        { true, 100.0f, 88 },
        { true, 12.0f, 12 },
        { true, 12.5f, 1 },
        { false, 100.0f, 100 },
        { false, 288.0f, 276 },
        { false, 287.5f, 288 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "left " << c.onLeft << " at " << c.cx);
        auto& h = makeHandle (GraphDragHandle::flag, { xValueAt (c.cx), 0.5 }, { 0, 0, 13, 40 });
        h.flagOnLeft = c.onLeft;
        h.autoFlipFlag = true;
        h.updatePosition();
        // A left flag 13 wide at 100 starts at 100 - 12 = 88. At 12 it would reach pixel 0 and
        // flips to start at 12, while at 12.5 it still fits (12.5 - 12 = 0.5) and starts at 13 -
        // 12 = 1. On the right, 287.5 + 12 = 299.5 fits and starts at 288, while 288 would reach
        // 300 and flips to 276.
        EXPECT_EQ (h.getX(), c.x);
    }
}

//==============================================================================
TEST_F (GraphDragHandleTest, ALevelLineDragReportsTheLevelAndFollowsIt)
{
    auto& h = makeLevelLine (0.5);
    h.setTooltip ("S-Min");

    // The press reaches the listener and sets mouseIsDown, but reports no value yet.
    press (h, { 100, 75 });
    EXPECT_EQ (listener.downs, 1);
    EXPECT_EQ (listener.downAt, (juce::Point<int> { 100, 75 }));
    EXPECT_TRUE (h.mouseIsDown);

    // A 10-pixel drag down reports the level at pixel 85 and, since the listener follows, moves
    // the line's top to 85 - 8 = 77.
    drag (h, { 100, 85 }, { 100, 75 });
    ASSERT_EQ (listener.values.size(), 1u);
    EXPECT_NEAR (listener.values[0].y, yValueAt (85.0f), 1e-9);
    EXPECT_NEAR (listener.values[0].x, -1.0, 1e-9); // x goes through unchanged
    EXPECT_EQ (h.getY(), 85 - 8);

    // Movement along the disabled direction neither reports nor counts.
    drag (h, { 130, 85 }, { 100, 75 });
    EXPECT_EQ (listener.values.size(), 1u);
    // The last position keeps the previous point's x, so the 30-pixel sideways step is dropped
    // rather than stored.
    EXPECT_EQ (h.lastMousePosition, (juce::Point<int> { 100, 85 }));

    // The next step is 1 pixel down from there, giving the level at pixel 86.
    drag (h, { 130, 86 }, { 100, 75 });
    ASSERT_EQ (listener.values.size(), 2u);
    EXPECT_NEAR (listener.values[1].y, yValueAt (86.0f), 1e-9);

    // Released after moving, so no right click is counted.
    release (h, { 130, 86 }, { 100, 75 }, left, true);
    EXPECT_EQ (listener.ups, 1);
    EXPECT_FALSE (h.mouseIsDown);
    EXPECT_EQ (listener.rightClicks, 0);
}

TEST_F (GraphDragHandleTest, AListenerThatRefusesKeepsSeeingTheRawRequest)
{
    auto& h = makeLevelLine (0.5);
    listener.follow = false;

    press (h, { 100, 75 });
    drag (h, { 100, 80 }, { 100, 75 });
    drag (h, { 100, 90 }, { 100, 75 });
    ASSERT_EQ (listener.values.size(), 2u);
    EXPECT_NEAR (listener.values[1].y, yValueAt (90.0f), 1e-9);
    // The reports follow the pointer to 80 and then 90, while the bounds stay at the pressed level
    // because nothing moved the line.
    EXPECT_EQ (h.getY(), 75 - 8); // the handle itself stays
}

TEST_F (GraphDragHandleTest, CtrlMakesTheDragTwentyTimesFiner)
{
    auto& h = makeHandle (GraphDragHandle::dot, { 0.5, 0.5 });
    h.listener = &listener;

    press (h, { 150, 75 }, left | ctrl);
    drag (h, { 170, 75 }, { 150, 75 }, left | ctrl);
    // 20 pixels of movement with Ctrl count as 20 / 20 = 1, so the drag position is 150 + 1 = 151.
    EXPECT_FLOAT_EQ (h.dragPosition.x, 151.0f);
    ASSERT_EQ (listener.values.size(), 1u);
    EXPECT_NEAR (listener.values[0].x, xValueAt (151.0f), 1e-9);

    drag (h, { 180, 95 }, { 150, 75 }, left); // Ctrl released: full steps again
    // Only the step since the last event is taken at full size: 151 + (180 - 170) = 161 across,
    // and 75 + 20 = 95 down.
    EXPECT_FLOAT_EQ (h.dragPosition.x, 161.0f);
    EXPECT_FLOAT_EQ (h.dragPosition.y, 95.0f);
}

TEST_F (GraphDragHandleTest, ShiftKeepsToTheDominantDirectionOncePastTwoPixels)
{
    struct Step
    {
        juce::Point<int> at;
        int flags;
        int lock;
        juce::Point<float> dragPosition;
    };

    struct Case
    {
        const char* name;
        std::vector<Step> steps;
    };

    const Case cases[] = {
        { "horizontal",
            {
                { { 151, 76 }, left | shift, 0, { 151, 76 } }, // 1.4 px: still free
                { { 155, 77 }, left | shift, 1, { 155, 75 } }, // 5.4 px, mostly x
                { { 160, 90 }, left | shift, 1, { 160, 75 } },
                { { 161, 92 }, left, 0, { 161, 77 } }, // Shift let go
            } },
        { "vertical",
            {
                { { 151, 79 }, left | shift, 2, { 150, 79 } },
                { { 170, 85 }, left | shift, 2, { 150, 85 } },
            } },
        { "tie",
            {
                { { 152, 77 }, left | shift, 0, { 152, 77 } }, // 2.8 px, x and y equal
            } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& h = makeHandle (GraphDragHandle::dot, { 0.5, 0.5 });
        h.axisLockEnabled = true;
        h.listener = &listener;
        press (h, { 150, 75 }, left | shift);

        for (const auto& s : c.steps)
        {
            // Each step is measured from the press at 150, 75. A 1, 1 move (1.4 px) leaves the
            // lock off; 5, 2 (5.4 px) locks to x and pins y at 75; 1, 4 locks to y and pins x at
            // 150; 2, 2 ties and stays free. With Shift let go, y resumes by the step since the
            // last event: 75 + (92 - 90) = 77.
            drag (h, s.at, { 150, 75 }, s.flags);
            EXPECT_EQ (h.axisLock, s.lock) << s.at.toString();
            EXPECT_EQ (h.dragPosition, s.dragPosition) << s.at.toString();
        }

        release (h, c.steps.back().at, { 150, 75 });
        // The release clears the lock, so the next gesture starts free.
        EXPECT_EQ (h.axisLock, 0);
    }
}

TEST_F (GraphDragHandleTest, AltOrCtrlRightClickDeliversTheDefault)
{
    const juce::Point<double> defaultLevel { -1.0, 0.25 };

    for (const auto flags : { left | alt, right | ctrl })
    {
        SCOPED_TRACE (flags);
        // The listener is shared across iterations, while makeLevelLine makes a fresh line each
        // time.
        listener.values.clear();
        auto& h = makeLevelLine (0.5);
        h.hasDefaultValue = true;
        h.defaultValue = defaultLevel;

        // The press alone reports the default, before any movement.
        press (h, { 100, 75 }, flags);
        ASSERT_EQ (listener.values.size(), 1u);
        EXPECT_EQ (listener.values[0], defaultLevel);

        // Every drag event that follows while the modifiers stay.
        drag (h, { 100, 90 }, { 100, 75 }, flags);
        drag (h, { 100, 60 }, { 100, 75 }, flags);
        ASSERT_EQ (listener.values.size(), 3u);
        EXPECT_EQ (listener.values[2], defaultLevel);
        // The following listener moves the line to level 0.25, which is pixel 150 - 37.5 = 112.5,
        // rounded to 113, top 105.
        EXPECT_EQ (h.getY(), 113 - 8); // pixel 112.5, rounded half up

        release (h, { 100, 60 }, { 100, 75 }, flags, true);
        EXPECT_EQ (listener.rightClicks, 0); // Ctrl+right is a reset, not a right click
    }

    // Without a default the same gesture drags as usual.
    listener.values.clear();
    // This line has no default, so Alt+left falls back to an ordinary drag.
    auto& plain = makeLevelLine (0.5);
    press (plain, { 100, 75 }, left | alt);
    EXPECT_TRUE (listener.values.empty());
    drag (plain, { 100, 90 }, { 100, 75 }, left | alt);
    ASSERT_EQ (listener.values.size(), 1u);
    EXPECT_NEAR (listener.values[0].y, yValueAt (90.0f), 1e-9);
}

TEST_F (GraphDragHandleTest, ARightClickIsReportedOnlyWithoutMovement)
{
    auto& h = makeLevelLine (0.5);

    press (h, { 100, 75 }, right);
    release (h, { 100, 75 }, { 100, 75 }, right, false);
    EXPECT_EQ (listener.rightClicks, 1);

    press (h, { 100, 75 }, right);
    drag (h, { 100, 95 }, { 100, 75 }, right);
    release (h, { 100, 95 }, { 100, 75 }, right, true);
    EXPECT_EQ (listener.rightClicks, 1);

    // Reported on the press instead, moved or not.
    h.rightClickOnMouseDown = true;
    // With rightClickOnMouseDown the press reports the click, and the unmoved release then adds
    // none.
    press (h, { 100, 95 }, right);
    EXPECT_EQ (listener.rightClicks, 2);
    release (h, { 100, 95 }, { 100, 95 }, right, false);
    EXPECT_EQ (listener.rightClicks, 2);

    // Without a press on the handle, a release reports nothing at all.
    release (h, { 100, 95 }, { 100, 95 }, right, false);
    // Four releases were sent but three ups are expected, so the release with no press before it
    // never reaches graphHandleMouseUp.
    EXPECT_EQ (listener.ups, 3);
    EXPECT_EQ (listener.rightClicks, 2);
}

TEST_F (GraphDragHandleTest, CallbacksReplaceTheListenerAndAHandleAloneMovesItself)
{
    auto& h = makeHandle (GraphDragHandle::dot, { 0.5, 0.5 });
    h.listener = &listener;
    std::vector<juce::Point<double>> changes;
    int pressed = 0;
    int doubled = 0;
    h.onValueChange = [&] (juce::Point<double> v)
    { changes.push_back (v); };
    h.onMouseDown = [&] (const juce::MouseEvent&)
    { ++pressed; };
    h.onDoubleClick = [&] (const juce::MouseEvent&)
    { ++doubled; };

    press (h, { 150, 75 });
    drag (h, { 160, 75 }, { 150, 75 });
    h.mouseDoubleClick (mouseEventAt (h, { 160.0f, 75.0f }, {}, { 160.0f, 75.0f }));
    // With onValueChange, onMouseDown and onDoubleClick set, the handle calls those and the
    // listener's matching methods hear nothing: no downs, double clicks or values.
    EXPECT_EQ (pressed, 1);
    EXPECT_EQ (doubled, 1);
    EXPECT_EQ (changes.size(), 1u);
    EXPECT_EQ (listener.downs, 0);
    EXPECT_EQ (listener.doubleClicks, 0);
    EXPECT_TRUE (listener.values.empty());
    release (h, { 160, 75 }, { 150, 75 }, left, true);

    // With neither a listener nor callbacks, the drag writes the value itself (0.6, 0.6 at pixel
    // 180, 60) and recentres the bounds on the drag point.
    auto& alone = makeHandle (GraphDragHandle::dot, { 0.5, 0.5 });
    press (alone, { 150, 75 });
    drag (alone, { 180, 60 }, { 150, 75 });
    EXPECT_NEAR (alone.value.x, xValueAt (180.0f), 1e-9);
    EXPECT_NEAR (alone.value.y, yValueAt (60.0f), 1e-9);
    EXPECT_EQ (alone.getBounds().getCentre(), (juce::Point<int> { 180, 60 }));
}

TEST_F (GraphDragHandleTest, EnterAndExitFollowTheHover)
{
    auto& h = makeLevelLine (0.5);
    const auto e = mouseEventAt (h, { 100.0f, 75.0f }, {}, { 100.0f, 75.0f });
    h.mouseEnter (e);
    EXPECT_TRUE (h.hovered);
    h.mouseExit (e);
    EXPECT_FALSE (h.hovered);
    // Each hover change reaches the listener exactly once.
    EXPECT_EQ (listener.enters, 1);
    EXPECT_EQ (listener.exits, 1);
}

TEST_F (GraphDragHandleTest, EveryDragEventTellsTheListenerWhereTheHandleIs)
{
    auto& h = makeLevelLine (0.5);
    press (h, { 100, 75 });

    // JUCE's drag auto-repeat sends the same position again every 16 ms
    // while the button is held: each one reaches the listener, none moves
    // the handle or reports a value.
    for (int i = 0; i < 5; ++i)
        drag (h, { 100, 75 }, { 100, 75 });

    // Five unmoved drags give five drag reports and no value changes.
    ASSERT_EQ (listener.drags.size(), 5u);
    EXPECT_TRUE (listener.values.empty());

    // -300 is the x pixel of time -1 on the 300-pixel axis, and 75 is the level's pixel.
    for (const auto& d : listener.drags)
        EXPECT_EQ (d, (std::array<int, 4> { -300, 75, 16, 10 })); // the centre, truncated

    drag (h, { 100, 80 }, { 100, 75 });
    // The first drag to 80 reports the handle at 75 and then moves it; the second, unmoved,
    // reports 80.
    EXPECT_EQ (listener.drags.back()[1], 75); // reported before the move
    drag (h, { 100, 80 }, { 100, 75 });
    EXPECT_EQ (listener.drags.back()[1], 80);

    // A handle nobody listens to asks for no repeat and reports no drag.
    auto& alone = makeHandle (GraphDragHandle::dot, { 0.5, 0.5 });
    press (alone, { 150, 75 });
    drag (alone, { 150, 75 }, { 150, 75 });
    // 7 = 5 + 2 from the line; the handle without a listener adds none.
    EXPECT_EQ (listener.drags.size(), 7u);
}

TEST_F (GraphDragHandleTest, AListenerMayRemoveTheHandleFromItsCallbacks)
{
    struct Remover final : zelk::GraphHandleListener
    {
        void graphHandleValueChanged (GraphDragHandle*, const juce::Point<double>&) override { owned.reset(); }
        std::unique_ptr<GraphDragHandle> owned;
    };

    Remover remover;
    remover.owned = std::make_unique<GraphDragHandle> (&xAxis, &yAxis, GraphDragHandle::dot);
    auto* h = remover.owned.get();
    h->listener = &remover;
    h->hasDefaultValue = true;
    display.addAndMakeVisible (*h);
    // Alt with a default asks for the default on the press, so the listener destroys the handle
    // inside its own mouseDown; the test expects the press to return with the owner emptied.
    h->mouseDown (mouseEventAt (*h, h->getBounds().getCentre().toFloat(), graphtest::mods (left | alt), h->getBounds().getCentre().toFloat()));
    EXPECT_EQ (remover.owned, nullptr);
}

//==============================================================================
TEST_F (GraphDragHandleTest, PaintsEveryKind)
{
    const juce::Colour background { 0xff2b3a44 };
    const juce::Colour orange { 0xfff37344 };
    const juce::Colour teal { 0xff1894a3 };
    // The display grows to 320 x 200 and both axes are remapped to match.
    display.setBounds (0, 0, 320, 200);
    display.setColours (background, juce::Colours::white);
    setAxis (xAxis, 0.0, 1.0, 0.0f, 320.0f);
    setAxis (yAxis, 0.0, 1.0, 200.0f, 0.0f);

    // Maps a display pixel to a value, for example at (0, 40.25).y = (200 - 40.25) / 200 =
    // 0.79875.
    const auto at = [] (float x, float y)
    { return juce::Point<double> { x / 320.0, (200.0 - y) / 200.0 }; };

    // The product's two level lines; the lower one is hovered.
    auto& sMax = makeLevelLine (at (0, 40.25f).y);
    // Reset to 320 wide because makeLevelLine set a 300-wide line.
    sMax.setBounds (0, 0, 320, 16);
    sMax.colour = teal;
    auto& sMin = makeLevelLine (at (0, 100.25f).y);
    sMin.setBounds (0, 0, 320, 16);
    sMin.colour = orange;
    // The hover makes this line thicker, which the pixel checks below rely on.
    sMin.mouseEnter (mouseEventAt (sMin, { 10.0f, 100.0f }, {}, { 10.0f, 100.0f }));

    auto& vertical = makeHandle (GraphDragHandle::verticalLine, at (300, 0), { 0, 0, 12, 200 });
    vertical.colour = juce::Colours::white;

    struct Placed
    {
        int kind;
        float x, y;
        bool selected;
        const char* text;
    };

    const Placed placed[] = {
        { 1, 20.5f, 150.5f, false, "" },
        { 11, 45, 150, true, "" },
        { 12, 70, 150, true, "" },
        { 13, 95, 150, false, "" },
        { 14, 120, 150, false, "" },
        { 15, 145, 150, true, "" },
        { 16, 170, 150, false, "" },
        { 17, 195, 150, false, "3" },
        { 18, 220, 150, true, "12" },
        { 20, 245, 150, false, "" },
        { 21, 270, 150, false, "" },
        { 22, 20, 180, true, "" },
        { 10, 45, 180, false, "" },
        { 1, 70.5f, 180.5f, false, "" },
    };

    for (const auto& p : placed)
    {
        auto& h = makeHandle (p.kind, at (p.x, p.y));
        // Kind 22 alone is orange and gets extent 0; every other kind is white with extent 1.
        h.colour = p.kind == 22 ? orange : juce::Colours::white;
        h.textColour = background;
        h.selected = p.selected;
        h.text = p.text;
        h.angle = juce::MathConstants<float>::pi / 4.0f;
        h.extent = p.kind == 22 ? 0.0f : 1.0f;
        h.updatePosition();
    }

    // The last dot lies outside the y axis: drawn at its end, outlined.
    auto& outside = *handles.back();
    // Level -0.5 maps 100 pixels below the 200-pixel axis, so the dot is drawn at the axis end,
    // row 400 at scale 2.
    outside.value.y = -0.5;
    outside.updatePosition();

    auto& flag = makeHandle (GraphDragHandle::flag, at (120, 0), { 0, 0, 13, 200 });
    flag.text = "S";
    auto& pointer = makeHandle (GraphDragHandle::pointer, at (150, 0), { 0, 0, 13, 14 });
    pointer.text = "1";
    auto& readout = makeHandle (GraphDragHandle::horizontalReadout, at (0, 120.5f), { 0, 0, 320, 24 });
    readout.colour = juce::Colours::white;
    auto& frequency = makeHandle (GraphDragHandle::verticalReadout, at (200, 0), { 0, 20, 90, 30 });
    // At x 200 the value is 200 / 320 = 0.625, and 0.625 * 704 = 440.
    frequency.valueMapper = [] (double v)
    { return v * 704.0; }; // 440 Hz at x 200
    frequency.updatePosition();

    // The threshold boxes print their level in dB: on a level axis of their own.
    zelk::DisplayAxisLinear dbAxis;
    // On this axis level -24 maps to 200 - (36 / 60) * 200 = 80.
    setAxis (dbAxis, -60.0, 0.0, 200.0f, 0.0f);
    handles.push_back (std::make_unique<GraphDragHandle> (&xAxis, &dbAxis, GraphDragHandle::boxAbove));
    auto& above = *handles.back();
    handles.push_back (std::make_unique<GraphDragHandle> (&xAxis, &dbAxis, GraphDragHandle::boxBelow));
    auto& below = *handles.back();
    above.setBounds (236, 0, 34, 14);
    below.setBounds (276, 0, 34, 14);
    above.value = { 250.0 / 320.0, -24.0 }; // pixel 80
    below.value = { 290.0 / 320.0, -6.5 };
    above.updatePosition();
    below.updatePosition();
    display.addAndMakeVisible (above);
    display.addAndMakeVisible (below);

    // Only the scale-2 picture is checked; writePicture writes nothing unless KESTRA_TEST_PICTURES
    // is set.
    const auto picture = graphtest::paintAtScale (display, 2.0f);
    graphtest::writePicture (picture, "graph-handles-scale2");
    graphtest::writePicture (graphtest::paintAtScale (display, 5.0f), "graph-handles-scale5");

    // Level lines centred on their level: 0.75 thick (1.5 device pixels
    // around 80.5: row 80 whole, rows 79 and 81 a quarter), 1.25 while
    // hovered (2.5 around 200.5: row 200 whole, rows 199 and 201 three
    // quarters).
    EXPECT_EQ (picture.getPixelAt (40, 80).getARGB(), teal.getARGB());
    EXPECT_LT (picture.getPixelAt (40, 81).getGreen(), 90);
    EXPECT_EQ (picture.getPixelAt (40, 78).getARGB(), background.getARGB());
    EXPECT_EQ (picture.getPixelAt (40, 82).getARGB(), background.getARGB());
    EXPECT_EQ (picture.getPixelAt (40, 200).getARGB(), orange.getARGB());
    EXPECT_GT (picture.getPixelAt (40, 201).getRed(), 180);
    EXPECT_GT (picture.getPixelAt (40, 199).getRed(), 180);
    EXPECT_EQ (picture.getPixelAt (40, 203).getARGB(), background.getARGB());

    // A dot in range is filled; one drawn at the axis end is outlined.
    EXPECT_EQ (picture.getPixelAt (41, 301).getARGB(), juce::Colours::white.getARGB());
    // Column 141 is 70.5 doubled and row 399 sits just above the axis end, inside the outline,
    // where the background shows through.
    EXPECT_EQ (picture.getPixelAt (141, 2 * 200 - 1).getARGB(), juce::Colour (background).getARGB());
}

//==============================================================================
TEST (GraphDragHandleTexts, ReadoutsShortenLargeValues)
{
    struct Case
    {
        double value;
        const char* text;
    };

    const Case cases[] = {
        { 0.0, "0.00" },
        { 9.994, "9.99" },
        { 9.996, "10.00" },
        { 10.0, "10.0" },
        { 99.94, "99.9" },
        { 100.0, "100" },
        { 999.4, "999" },
        { 1000.0, "1.00k" },
        { 12345.0, "12.35k" },
    };

    // The precision follows the unrounded value: below 10 two decimals, so 9.996 prints 10.00;
    // below 100 one; below 1000 none; from 1000 on, thousands with k and two decimals, so 12345
    // gives 12.35k.
    for (const auto& c : cases)
        EXPECT_EQ (GraphDragHandle::formatReadout (c.value), c.text) << c.value;
}

TEST (GraphDragHandleTexts, NoteNamesFollowTheReferencePitch)
{
    struct Case
    {
        double a4;
        double hz;
        const char* text;
    };

    // Cents against A4: 445 Hz at 440 gives 1200 * log2 (445 / 440), about 19.6, so +20; 440 at
    // 442 gives about -7.8, so -8; 440 at 432 gives about 31.8, so +32.
    const Case cases[] = {
        { 440.0, 440.0, "a4 0c" },
        { 440.0, 445.0, "a4 +20c" },
        { 440.0, 435.0, "a4 -20c" },
        { 440.0, 261.6256, "c4 0c" },
        { 440.0, 466.16, "bb4 0c" },
        { 442.0, 442.0, "a4 0c" },
        { 442.0, 440.0, "a4 -8c" },
        { 432.0, 440.0, "a4 +32c" },
        // None for what has no note.
        { 440.0, 0.0, "" },
        { 440.0, -440.0, "" },
        { 440.0, std::numeric_limits<double>::quiet_NaN(), "" },
        { 440.0, std::numeric_limits<double>::infinity(), "" },
        { 440.0, 1.0e-300, "" }, // far below note 0
        { 440.0, 1.0e6, "" }, // far above note 127
    };

    // The reference pitch is shared state, so it is saved here and restored after the loop; a
    // failing EXPECT does not stop the loop, so the restore still runs.
    const auto savedA4 = zelk::referencePitchA4.load();
    const auto savedLog2 = zelk::referencePitchLog2.load();

    for (const auto& c : cases)
    {
        zelk::referencePitchA4.store (c.a4);
        // The pitch and its log2 are always stored together so the two stay consistent.
        zelk::referencePitchLog2.store (std::log2 (c.a4));
        EXPECT_EQ (GraphDragHandle::noteNameForFrequency (c.hz), c.text) << c.hz << " Hz at " << c.a4;
    }

    zelk::referencePitchA4.store (savedA4);
    zelk::referencePitchLog2.store (savedLog2);
}
} // namespace
