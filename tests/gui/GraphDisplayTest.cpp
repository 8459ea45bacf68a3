// The graph display: where addAxisLabel queues ticks and labels (snapping,
// edge tests, placements, grid colour), the cached background's pixel size
// and when it is rendered anew, wheel routing, and a painted picture.

#include "tests/gui/GraphTestFixture.h"

#include "framework/gui/DisplayAxisLinear.h"

#include <cmath>
#include <limits>
#include <optional>

namespace
{
using graphtest::TestDisplay;

constexpr juce::uint32 gridOfBlack = 0xff989898; // black 60 % toward the white display background

// A 200 x 100 display in a test editor, with a linear axis mapping 0..100 onto pixels 0..100, so
// each value equals its pixel until a test moves the ends.
class GraphDisplayTest : public ::testing::Test
{
protected:
    GraphDisplayTest()
    {
        editor.addAndMakeVisible (display);
        display.setBounds (0, 0, 200, 100);
        axis.min = 0.0;
        axis.max = 100.0;
        axis.pixelStart = 0.0f;
        axis.pixelEnd = 100.0f;
        axis.update();
    }

    /** Queues one item as a background pass at that pixel scale would. */
    void queue (float value, int placement, float scale = 1.0f, const juce::String& text = "lbl", float tickLength = 5.0f)
    {
        // Both queues are cleared first so each check sees only what this one call added.
        display.ticks.clear();
        display.labels.clear();
        // A small scratch target: only the transform matters, as its scale sets the device pixel
        // grid that the tick snaps to.
        juce::Image image (juce::Image::ARGB, 4, 4, true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        display.addAxisLabel (g, axis, value, text, tickLength, placement, juce::Colours::black);
    }

    graphtest::TestProcessor processor;
    graphtest::TestEditor editor { processor };
    TestDisplay display;
    zelk::DisplayAxisLinear axis;
};

TEST_F (GraphDisplayTest, SnapsToTheDevicePixelGridBeforeTheEdgeTest)
{
    struct Case
    {
        float scale;
        float value;
        std::optional<float> pixel; // none: nothing queued
    };

    // Vertical placement 0: the extent is the height, 100.
    const Case cases[] = {
        { 1.0f, 45.67f, 45.0f },
        { 1.5f, 45.67f, 45.67f },
        { 2.0f, 45.67f, 45.5f },
        { 2.0f, 45.2f, 45.0f },
        // 1.95 snaps down onto the 1-pixel edge at scale 1 only.
        { 1.0f, 1.95f, std::nullopt },
        { 1.5f, 1.95f, 1.95f },
        { 2.0f, 1.95f, 1.5f },
        { 1.0f, 1.0f, std::nullopt },
        { 1.0f, 99.0f, std::nullopt },
        { 1.5f, 98.99f, 98.99f },
        // Outside the axis range: nothing, whatever the pixel.
        { 1.0f, -0.01f, std::nullopt },
        { 1.0f, 100.01f, std::nullopt },
    };

    // At whole scales the pixel floors to 1/scale steps (45.67 at scale 2 gives 45.5, 1.95 gives
    // 1.5), while at 1.5 it passes unchanged; the edge test then drops any pixel within 1 of
    // either end, so 1.95 at scale 1 floors to 1.0 and 99 both go, while 98.99 stays.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "scale " << c.scale << " value " << c.value);
        queue (c.value, 0, c.scale);

        if (! c.pixel)
        {
            EXPECT_TRUE (display.ticks.empty());
            EXPECT_TRUE (display.labels.empty());
            continue;
        }

        ASSERT_EQ (display.ticks.size(), 1u);
        // For vertical placements the snapped pixel is the tick's y.
        EXPECT_NEAR (display.ticks[0].area.getY(), *c.pixel, 1e-4f);
    }
}

// With pixel ends 10 and 90, values exactly at min and max map onto those ends and are still
// queued, so the range test is inclusive, unlike the rejected −0.01 and 100.01.
TEST_F (GraphDisplayTest, AValueAtTheAxisEndsPassesTheRangeTest)
{
    axis.pixelStart = 10.0f;
    axis.pixelEnd = 90.0f;
    axis.update();

    queue (0.0f, 0);
    ASSERT_EQ (display.ticks.size(), 1u);
    EXPECT_FLOAT_EQ (display.ticks[0].area.getY(), 10.0f);

    queue (100.0f, 0);
    ASSERT_EQ (display.ticks.size(), 1u);
    EXPECT_FLOAT_EQ (display.ticks[0].area.getY(), 90.0f);
}

TEST_F (GraphDisplayTest, QueuesEachPlacementWhereItBelongs)
{
    using R = juce::Rectangle<float>;
    constexpr int left = juce::Justification::left;
    constexpr int right = juce::Justification::right;
    const auto black = juce::Colours::black.getARGB();

    // Each row gives a placement's tick rectangle and colour and its label box and justification;
    // plain ticks (0 to 3, 11, 13) keep the given colour, grid lines take gridOfBlack, and
    // placements outside the table (−1, 14) or values too near labels or edges queue nothing.
    struct Case
    {
        int placement;
        float value;
        std::optional<R> tick;
        juce::uint32 tickColour;
        std::optional<R> label;
        int justification;
    };

    // W 200, H 100, tick length 5, side label width 15, M 100.
    const Case cases[] = {
        { 0, 40, R { 0, 40, 5, 0.375f }, black, R { 0, 40.5f, 15, 10 }, right },
        { 1, 40, R { 195, 40, 5, 0.375f }, black, R { 185, 40.5f, 15, 10 }, left },
        { 1, 95, std::nullopt, 0, std::nullopt, 0 }, // not below M - 8
        { 2, 40, R { 40, 0, 0.375f, 5 }, black, R { 41, 5, 32, 10 }, left },
        { 3, 40, R { 40, 95, 0.375f, 5 }, black, R { 42, 86, 32, 10 }, left },
        { 4, 40, R { 40, 0, 0.75f, 95 }, gridOfBlack, R { 42, 90, 32, 10 }, left },
        { 5, 40, R { 40, 0, 0.4f, 95 }, gridOfBlack, R { 42, 90, 32, 10 }, left },
        { 6, 40, R { 40, 0, 0.75f, 95 }, gridOfBlack, R { 42, 90, 32, 10 }, left },
        { 6, 10, std::nullopt, 0, std::nullopt, 0 }, // inside the side labels
        { 7, 40, R { 40, 0, 0.4f, 95 }, gridOfBlack, R { 42, 90, 32, 10 }, left },
        { 7, 17, std::nullopt, 0, std::nullopt, 0 },
        { 8, 40, R { 0, 39, 195, 0.75f }, gridOfBlack, R { 183, 40.5f, 15, 10 }, right },
        { 8, 92, std::nullopt, 0, std::nullopt, 0 },
        { 9, 40, R { 0, 39.9f, 195, 0.4f }, gridOfBlack, std::nullopt, 0 }, // never labelled
        { 10, 40, R { 17, 39, 178, 0.75f }, gridOfBlack, R { 183, 40.5f, 15, 10 }, right },
        { 11, 40, R { 40, 95, 0.375f, 5 }, black, R { 42, 90, 32, 10 }, left },
        { 12, 40, R { 17, 40, 178, 0.75f }, gridOfBlack, R { 183, 40.5f, 15, 10 }, right },
        { 13, 40, R { 195, 40, 5, 0.375f }, black, R { 184.5f, 40.5f, 15, 10 }, right },
        { -1, 40, std::nullopt, 0, std::nullopt, 0 },
        { 14, 40, std::nullopt, 0, std::nullopt, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "placement " << c.placement << " value " << c.value);
        queue (c.value, c.placement);

        if (! c.tick)
        {
            EXPECT_TRUE (display.ticks.empty());
            EXPECT_TRUE (display.labels.empty());
            continue;
        }

        ASSERT_EQ (display.ticks.size(), 1u);
        const auto& t = display.ticks[0];
        EXPECT_NEAR (t.area.getX(), c.tick->getX(), 1e-4f);
        EXPECT_NEAR (t.area.getY(), c.tick->getY(), 1e-4f);
        EXPECT_NEAR (t.area.getWidth(), c.tick->getWidth(), 1e-4f);
        EXPECT_NEAR (t.area.getHeight(), c.tick->getHeight(), 1e-4f);
        // Colours are compared as ARGB, so a tweened grid colour must match to the byte.
        EXPECT_EQ (t.colour.getARGB(), c.tickColour);

        if (! c.label)
        {
            EXPECT_TRUE (display.labels.empty());
            continue;
        }

        ASSERT_EQ (display.labels.size(), 1u);
        const auto& l = display.labels[0];
        // Label boxes must match exactly, unlike tick rectangles, which allow a 1e-4 tolerance.
        EXPECT_EQ (l.area, *c.label);
        EXPECT_EQ (l.justification, c.justification);
        EXPECT_EQ (l.text, "lbl");
        EXPECT_EQ (l.colour.getARGB(), black); // labels keep the given colour
    }
}

TEST_F (GraphDisplayTest, AnEmptyTextQueuesTheTickAlone)
{
    // An empty text still places the tick but adds no label.
    queue (40.0f, 0, 1.0f, {});
    EXPECT_EQ (display.ticks.size(), 1u);
    EXPECT_TRUE (display.labels.empty());
}

TEST_F (GraphDisplayTest, ThePlotAreaBoundsTheGridAndTheEdgeTest)
{
    // With the plot at x 20..170 and y 10..70, grid lines start at the plot's origin and end 5
    // short of its far edge: 145 wide for placement 9, 55 tall for placement 5.
    display.plotArea = { 20.0f, 10.0f, 150.0f, 60.0f };

    queue (40.0f, 9);
    ASSERT_EQ (display.ticks.size(), 1u);
    EXPECT_EQ (display.ticks[0].area, (juce::Rectangle<float> { 20.0f, 39.9f, 145.0f, 0.4f }));

    queue (40.0f, 5);
    ASSERT_EQ (display.ticks.size(), 1u);
    EXPECT_EQ (display.ticks[0].area, (juce::Rectangle<float> { 40.0f, 10.0f, 0.4f, 55.0f }));

    // Along y the extent is the plot's height, 60; along x its width, 150.
    queue (70.0f, 0);
    // Pixel 70 lies past the 60 extent along y, so nothing is queued, while the same pixel is well
    // inside the 150 extent along x.
    EXPECT_TRUE (display.ticks.empty());
    queue (70.0f, 2);
    EXPECT_EQ (display.ticks.size(), 1u);
}

TEST (GraphDisplayColours, GridLinesMoveSixtyPercentTowardTheDisplayBackground)
{
    // JUCE 7 tweens in bytes: 153/256 of the way, so black becomes 98, not 99.
    EXPECT_EQ (juce::Colours::black.interpolatedWith (juce::Colours::white, 0.6f).getARGB(), gridOfBlack);
}

//==============================================================================
class GraphDisplayCacheTest : public ::testing::Test
{
protected:
    // The display sits at (3, 5), so fractional scales make its edges straddle device pixels.
    GraphDisplayCacheTest()
    {
        top.setBounds (0, 0, 400, 300);
        top.addAndMakeVisible (display);
        display.setBounds (3, 5, 100, 50);
    }

    // Paints through graphtest at the given GUI scale, which builds or reuses the cached
    // background.
    void paint (float scale) { graphtest::paintAtScale (display, scale); }

    juce::Component top;
    TestDisplay display;
};

TEST_F (GraphDisplayCacheTest, TheImageCoversTheDisplaysScreenPixels)
{
    struct Case
    {
        float scale;
        int width, height;
    };

    // At (3, 5) size 100 x 50: ceil ((x + w) s) - floor (x s).
    const Case cases[] = {
        { 1.0f, 100, 50 },
        { 1.5f, 151, 76 }, // ceil (154.5) - floor (4.5), ceil (82.5) - floor (7.5)
        { 2.0f, 200, 100 },
        { 1.25f, 126, 63 }, // ceil (128.75) - floor (3.75), ceil (68.75) - floor (6.25)
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "scale " << c.scale);
        paint (c.scale);
        ASSERT_TRUE (display.cachedBackground.isValid());
        EXPECT_EQ (display.cachedBackground.getWidth(), c.width);
        EXPECT_EQ (display.cachedBackground.getHeight(), c.height);
    }
}

TEST_F (GraphDisplayCacheTest, PositionsCountInTheEditorsSpace)
{
    graphtest::TestProcessor processor;
    graphtest::TestEditor editor { processor };
    juce::Component panel;
    editor.addAndMakeVisible (panel);
    panel.setBounds (1, 0, 300, 200);
    panel.addAndMakeVisible (display);
    display.setBounds (0, 0, 100, 50);

    // x is 1 in the editor's space: ceil (101 * 1.5) - floor (1.5).
    paint (1.5f);
    EXPECT_EQ (display.cachedBackground.getWidth(), 151);
    // In this editor y is 0, so the height is ceil (75) − 0 = 75 where the first fixture's offset
    // gave 76.
    EXPECT_EQ (display.cachedBackground.getHeight(), 75);
    editor.removeChildComponent (&panel);
}

TEST_F (GraphDisplayCacheTest, RendersAnewOnlyWhenThePixelSizeChangesOrTheColoursAreSet)
{
    paint (1.5f);
    // The first paint renders the background once; repeats at the same scale and size reuse the
    // cache.
    EXPECT_EQ (display.backgroundPasses, 1);
    paint (1.5f);
    paint (1.5f);
    EXPECT_EQ (display.backgroundPasses, 1);

    paint (2.0f); // a new GUI scale
    EXPECT_EQ (display.backgroundPasses, 2);

    // A new size also changes the pixel size, so the next paint renders again.
    display.setSize (120, 50);
    paint (2.0f);
    EXPECT_EQ (display.backgroundPasses, 3);

    // Setting colours drops the cached image even when the colours are unchanged.
    display.setColours (display.backgroundColour, display.foregroundColour); // unchanged colours
    EXPECT_FALSE (display.cachedBackground.isValid());
    paint (2.0f);
    EXPECT_EQ (display.backgroundPasses, 4);

    // With caching turned off each paint renders the background, so two paints add two passes.
    display.useCachedBackground = false;
    paint (2.0f);
    paint (2.0f);
    EXPECT_EQ (display.backgroundPasses, 6);
}

TEST_F (GraphDisplayCacheTest, TheCachedImageStartsCleared)
{
    // With a transparent background every pixel must read 0, which shows the image starts cleared
    // rather than holding leftover contents.
    display.setColours (juce::Colours::transparentBlack, juce::Colours::black);
    paint (1.0f);
    ASSERT_TRUE (display.cachedBackground.isValid());

    const juce::Image::BitmapData pixels (display.cachedBackground, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            ASSERT_EQ (pixels.getPixelColour (x, y).getARGB(), 0u) << x << ", " << y;
}

TEST_F (GraphDisplayCacheTest, EmptyOrHugeDisplaysPaintUncached)
{
    struct Case
    {
        int width, height;
        float scale;
        bool cached;
    };

    // Zero width or height, or more than 16384 device pixels along a side, paints without a cache;
    // 10000 at scale 2 gives 20000 and is refused, while 16384 at scale 1 is cached.
    const Case cases[] = {
        { 0, 50, 1.0f, false },
        { 100, 0, 1.0f, false },
        { 16384, 1, 1.0f, true },
        { 16385, 1, 1.0f, false },
        { 10000, 10, 2.0f, false }, // 20000 pixels wide on the screen
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.width << " x " << c.height << " at " << c.scale);
        display.setSize (c.width, c.height);
        const auto before = display.backgroundPasses;

        // Paint through a small target: only the display's own sizes matter.
        juce::Image target (juce::Image::ARGB, 8, 8, true);
        juce::Graphics g (target);
        g.addTransform (juce::AffineTransform::scale (c.scale));
        display.paint (g);

        // Each paint runs exactly one background pass, cached or not.
        EXPECT_EQ (display.backgroundPasses, before + 1);
        EXPECT_EQ (display.cachedBackground.isValid(), c.cached);
    }
}

//==============================================================================
class WheelRecorder final : public juce::Component
{
public:
    // Counts the wheel events it receives and keeps the last horizontal delta, so the test can
    // tell which target got an event.
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel) override
    {
        ++events;
        lastDeltaX = wheel.deltaX;
    }

    int events = 0;
    float lastDeltaX = 0.0f;
};

TEST (GraphDisplayWheel, RoutesMostlyHorizontalWheelsToTheHorizontalTarget)
{
    TestDisplay display;
    WheelRecorder horizontal;
    WheelRecorder vertical;
    display.horizontalWheelTarget = &horizontal;
    display.verticalWheelTarget = &vertical;

    const auto e = graphtest::mouseEventAt (display, { 10.0f, 10.0f }, {}, { 10.0f, 10.0f });
    const auto wheel = [] (float dx, float dy)
    {
        juce::MouseWheelDetails w {};
        w.deltaX = dx;
        w.deltaY = dy;
        return w;
    };

    // |0.3| beats |−0.2|, so this event goes to the horizontal target with its deltaX untouched.
    display.mouseWheelMove (e, wheel (0.3f, -0.2f));
    EXPECT_EQ (horizontal.events, 1);
    EXPECT_FLOAT_EQ (horizontal.lastDeltaX, 0.3f);

    display.mouseWheelMove (e, wheel (0.1f, 0.4f));
    display.mouseWheelMove (e, wheel (-0.25f, 0.25f)); // a tie goes to the vertical target
    EXPECT_EQ (vertical.events, 2);
    EXPECT_EQ (horizontal.events, 1);

    // An empty or expired target swallows the event.
    display.verticalWheelTarget = nullptr;
    // With no vertical target the event is dropped rather than handed to the horizontal one.
    display.mouseWheelMove (e, wheel (0.0f, 1.0f));
    {
        WheelRecorder shortLived;
        // The recorder is destroyed at the closing brace, so the display's target has expired
        // before the next wheel.
        display.horizontalWheelTarget = &shortLived;
    }
    display.mouseWheelMove (e, wheel (1.0f, 0.0f));
    // Neither recorder saw the last two events.
    EXPECT_EQ (vertical.events, 2);
    EXPECT_EQ (horizontal.events, 1);
}

//==============================================================================
TEST_F (GraphDisplayTest, PaintsRulersTicksAndLabels)
{
    // A 300 x 150 display with left and bottom rulers and side labels 24 wide; the level axis maps
    // −60..0 dB to y 150..0, and time maps −3.5..0 s to x 0..300, so −2 s lands at 1.5 / 3.5 × 300
    // = 128.57.
    display.setBounds (0, 0, 300, 150);
    display.setColours (juce::Colour (0xff2b3a44), juce::Colours::white);
    display.rulerLeft = display.rulerBottom = true;
    display.sideLabelWidth = 24.0f;

    zelk::DisplayAxisLinear level;
    level.min = -60.0;
    level.max = 0.0;
    level.pixelStart = 150.0f;
    level.pixelEnd = 0.0f;
    level.update();

    zelk::DisplayAxisLinear time;
    time.min = -3.5;
    time.max = 0.0;
    time.pixelStart = 0.0f;
    time.pixelEnd = 300.0f;
    time.update();

    // Drawn during each background pass: labelled grid lines every 6 dB, unlabelled lines between
    // them, orange second ticks along the bottom, and left ticks every 12 dB labelled with the
    // positive number.
    display.contents = [&] (juce::Graphics& g)
    {
        for (int db = -54; db <= -6; db += 6)
            display.addAxisLabel (g, level, static_cast<float> (db), juce::String (db), 4.0f, 10, juce::Colours::white);
        for (int db = -57; db <= -3; db += 6)
            display.addAxisLabel (g, level, static_cast<float> (db), {}, 4.0f, 9, juce::Colours::white);
        for (int s = -3; s <= -1; ++s)
            display.addAxisLabel (g, time, static_cast<float> (s), juce::String (s) + "s", 6.0f, 3, juce::Colour (0xffffa52a));
        for (int db = -48; db <= -12; db += 12)
            display.addAxisLabel (g, level, static_cast<float> (db), juce::String (-db), 5.0f, 0, juce::Colour (0xffffa52a));
    };

    const auto picture = graphtest::paintAtScale (display, 2.0f);
    // Both pictures are saved for viewing; only the scale 2 picture is checked below.
    graphtest::writePicture (picture, "graph-display-scale2");
    graphtest::writePicture (graphtest::paintAtScale (display, 1.0f), "graph-display-scale1");

    // Background where nothing is drawn.
    EXPECT_EQ (picture.getPixelAt (400, 60).getARGB(), 0xff2b3a44u);

    // Placement 10 at -30 dB: a grid line from x = S + 2 at y floor (74.5) = 74.
    const auto grid = juce::Colours::white.interpolatedWith (juce::Colours::white, 0.6f);
    // Device x 300 is logical 150, midway along the line.
    const auto gridPixel = picture.getPixelAt (300, 2 * 74);
    EXPECT_EQ (gridPixel.getARGB(), grid.getARGB());
    // Device x 40 is logical 20, left of the line's start at 26.
    EXPECT_EQ (picture.getPixelAt (2 * 20, 2 * 74).getARGB(), 0xff2b3a44u); // left of S + 2

    // The orange time ticks at the bottom: -2 s lies at x 128.57, snapped to
    // 128.5 at scale 2, so its 0.375 covers three quarters of device pixel 257.
    const auto tick = picture.getPixelAt (257, 2 * 150 - 3);
    EXPECT_GT (tick.getRed(), 180);
    EXPECT_LT (tick.getBlue(), 80);
    // Two device pixels to the right of the tick the background is untouched.
    EXPECT_EQ (picture.getPixelAt (259, 2 * 150 - 3).getARGB(), 0xff2b3a44u);

    // The left ruler: "dispruler" (AA000000) at 10 % over the background.
    const auto ruler = picture.getPixelAt (0, 100);
    // The ruler darkens the background, so its brightness must fall below the plain background's.
    EXPECT_LT (ruler.getBrightness(), juce::Colour (0xff2b3a44).getBrightness());
}
} // namespace
