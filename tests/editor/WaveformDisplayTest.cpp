// The waveform display as the user sees it: the dB scale of its lines, the
// S-Min and S-Max handles and labels, dragging and typing thresholds, the
// intake of the processor's blobs with its clock, and the S colour painted
// where the S events are.

#include "processor/ProcessorTestSupport.h"

#include "tests/common/MessagePump.h"
#include "tests/common/MouseInput.h"
#include "tests/common/TestClock.h"
#include "tests/common/TestPictures.h"

#include "framework/gui/ColourIds.h"
#include "framework/gui/ColourScheme.h"
#include "framework/gui/PluginEditor.h"
#include "framework/state/StateIds.h"
#include "framework/state/TextFunctions.h"
#include "platform/HighResolutionClock.h"
#include "product/editor/KestraWaveformDisplay.h"
#include "product/processor/KestraAudioProcessor.h"
#include "product/processor/ProductRanges.h"
#include "product/processor/ProductStateIds.h"
#include "product/processor/dsp/SampleFunctions.h"
#include "product/processor/dsp/WaveformPoint.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using namespace processor_test;
namespace ids = ProductStateIds;

const juce::Colour sColour { 0xffff8000 }, nonSColour { 0xff00a0a0 };
const juce::Colour sUnder { 0xff803000 }, nonSUnder { 0xff004040 };
const juce::Colour sOver { 0xffffc080 }, nonSOver { 0xff80ffff };
const juce::Colour background { 0xff202830 };

// A processor and a plain framework editor on it, the display inside at the
// editor's size, with colours the probes can tell apart.
struct DisplayFixture
{
    explicit DisplayFixture (int width = 350, int height = 260)
    {
        processor = makeProcessor (false);
        editor = std::make_unique<zelk::PluginEditor> (*processor);
        auto& scheme = *editor->colourScheme;
        scheme.setColour (zelk::ColourIds::signal_s, sColour);
        scheme.setColour (zelk::ColourIds::signal_nos, nonSColour);
        scheme.setColour (zelk::ColourIds::signal_s_under, sUnder);
        scheme.setColour (zelk::ColourIds::signalunder, nonSUnder);
        scheme.setColour (zelk::ColourIds::signalover_s, sOver);
        scheme.setColour (zelk::ColourIds::signalover_nos, nonSOver);
        scheme.setColour (zelk::ColourIds::signal_s_smin, juce::Colour (0xff0000ff));
        scheme.setColour (zelk::ColourIds::signal_s_smax, juce::Colour (0xffff00ff));
        scheme.setColour (zelk::ColourIds::srange_min_line, juce::Colour (0xff40ff40));
        scheme.setColour (zelk::ColourIds::srange_max_line, juce::Colour (0xffff4040));

        editor->setSize (width + 200, height);
        display = std::make_unique<zelk::KestraWaveformDisplay> (editor.get());
        editor->addAndMakeVisible (*display);
        display->setColours (background, juce::Colours::grey);
        display->setBounds (80, 0, width, height);
        display->setDataSource (visualData(), ids::inputsignal, ids::esssignal, ids::seventgainsignal);
    }

    ~DisplayFixture()
    {
        display = nullptr;
        editor = nullptr;
    }

    juce::ValueTree visualData() { return processor->state.getChildWithName (zelk::StateIds::vd); }
    juce::ValueTree params() { return processor->params; }
    juce::UndoManager& undo() { return processor->undoManager; }

    void setSRange (bool on) { params().setProperty (ids::srangeenabled, on, nullptr); }

    juce::Image paint()
    {
        juce::Image image (juce::Image::ARGB, display->getWidth(), display->getHeight(), true);
        {
            juce::Graphics g (image);
            display->paint (g);
        }
        save (image, "");
        return image;
    }

    // The display as the editor shows it, its lines and labels included.
    juce::Image snapshot()
    {
        auto image = display->createComponentSnapshot (display->getLocalBounds(), true, 2.0f);
        save (image, "-snapshot");
        return image;
    }

    // Named after the test, so that each test's pictures stand apart.
    static void save (const juce::Image& image, const char* suffix)
    {
        kestra_test::keepPicture (image, juce::String (::testing::UnitTest::GetInstance()->current_test_info()->name()) + suffix);
    }

    std::unique_ptr<KestraAudioProcessor> processor;
    std::unique_ptr<zelk::PluginEditor> editor;
    std::unique_ptr<zelk::KestraWaveformDisplay> display;
};

juce::MemoryBlock blobOf (const std::vector<zelk::WaveformPoint>& points)
{
    juce::MemoryBlock block (points.size() * zelk::waveformPointBytes);
    zelk::encodeWaveformPoints (points.data(), points.size(), block.getData());
    return block;
}

// A window of `count` points `spacing` s apart ending at `newest`, with the
// given levels, published the way the processor publishes it.
void publish (DisplayFixture& f, double newest, const std::vector<float>& input, const std::vector<float>& gate,
    const std::vector<float>& peak, double spacing = 265.0 / 44100.0)
{
    auto pointsOf = [&] (const std::vector<float>& levels, bool symmetric) {
        std::vector<zelk::WaveformPoint> points (levels.size());
        for (std::size_t i = 0; i < levels.size(); ++i)
        {
            points[i].time = newest - spacing * (double) (levels.size() - 1 - i);
            points[i].minimum = symmetric ? -levels[i] : levels[i];
            points[i].maximum = levels[i];
        }
        return points;
    };

    f.params().setProperty (zelk::StateIds::timestamp, newest, nullptr);
    auto vd = f.visualData();
    vd.setProperty (ids::inputsignal, blobOf (pointsOf (input, true)), nullptr);
    vd.setProperty (ids::seventgainsignal, blobOf (pointsOf (peak, false)), nullptr);
    vd.setProperty (ids::esssignal, blobOf (pointsOf (gate, false)), nullptr);
}

float pixelOf (const zelk::KestraWaveformDisplay& display, double value)
{
    float pixel = 0.0f;
    auto axis = display.getLevelAxis();
    axis.valuesToPixels (&value, &pixel, 1);
    return pixel;
}

double valueAt (const zelk::KestraWaveformDisplay& display, float pixel)
{
    double value = 0.0;
    auto axis = display.getLevelAxis();
    axis.pixelsToValues (&pixel, &value, 1);
    return value;
}

juce::MouseEvent mouseEventFor (juce::Component& component, juce::Point<float> position, juce::ModifierKeys modifiers,
    juce::Point<float> downPosition)
{
    return kestra_test::mouseEventOn (component, position, modifiers, juce::Time::getCurrentTime(), downPosition, 1, position != downPosition);
}

// Drags a handle vertically from its centre line to `toY` (display pixels) in
// a few mouse events, as a user does. The handle follows the value it reports,
// so each event is given relative to where the handle is at that moment. With
// `release` false the button stays down; releaseHandle lets it go.
void dragHandle (zelk::GraphDragHandle& handle, float toY, juce::ModifierKeys extra = {}, bool release = true)
{
    const auto buttons = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | extra.getRawFlags());
    const auto startY = handle.centre.y;
    const auto local = [&handle] (float displayY) { return juce::Point<float> (20.0f, displayY - (float) handle.getY()); };

    juce::ModifierKeys::currentModifiers = buttons;
    const auto down = local (startY);
    handle.mouseDown (mouseEventFor (handle, down, buttons, down));
    for (int step = 1; step <= 5; ++step)
        handle.mouseDrag (mouseEventFor (handle, local (startY + (toY - startY) * (float) step / 5.0f), buttons, down));

    if (release)
    {
        juce::ModifierKeys::currentModifiers = {};
        handle.mouseUp (mouseEventFor (handle, local (toY), {}, down));
    }
}

void releaseHandle (zelk::GraphDragHandle& handle)
{
    juce::ModifierKeys::currentModifiers = {};
    const auto at = juce::Point<float> (20.0f, handle.centre.y - (float) handle.getY());
    handle.mouseUp (mouseEventFor (handle, at, {}, at));
}

bool columnHolds (const juce::Image& image, int x, juce::Colour colour)
{
    for (int y = 0; y < image.getHeight(); ++y)
        if (image.getPixelAt (x, y) == colour)
            return true;
    return false;
}

// Closer to `colour` than to the display's background: a fill seen through
// the edge shadows counts.
bool looksLike (juce::Colour pixel, juce::Colour colour)
{
    const auto distance = [] (juce::Colour a, juce::Colour b) {
        return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
    };
    return distance (pixel, colour) < distance (pixel, background);
}

//==============================================================================
TEST (WaveformDisplay, LevelAxisMapsDecibelsAboutTheCentre)
{
    DisplayFixture f (350, 260);
    EXPECT_NEAR (pixelOf (*f.display, 0.0), 130.0f, 1.0e-4f) << "silence on the centre line";
    EXPECT_NEAR (pixelOf (*f.display, 1.0), 21.1f, 0.05f) << "full scale";
    EXPECT_NEAR (pixelOf (*f.display, -1.0), 260.0f - 21.1f, 0.05f) << "mirrored below";
    EXPECT_NEAR (pixelOf (*f.display, 1.0 / 0.50118715), 0.0f, 0.05f) << "+6 dB reaches the top";

    auto axis = f.display->getLevelAxis();
    for (const double v : { -1.5, -0.5, -0.01, 0.001, 0.25, 1.0, 1.9 })
    {
        float pixel = 0.0f;
        double back = 0.0;
        axis.valuesToPixels (&v, &pixel, 1);
        axis.pixelsToValues (&pixel, &back, 1);
        EXPECT_NEAR (back, v, std::abs (v) * 2.0e-3 + 1.0e-5) << v;
    }
}

TEST (WaveformDisplay, ThresholdHandlesAndLabelsFollowTheStateAndSRange)
{
    DisplayFixture f;
    auto& d = *f.display;

    // S-Range off (the default): nothing to see or grab.
    for (const bool mirror : { false, true })
    {
        EXPECT_FALSE (d.getSMaxHandle (mirror).isVisible());
        EXPECT_FALSE (d.getSMinHandle (mirror).isVisible());
        EXPECT_FALSE (d.getSMaxLabel (mirror).isVisible());
        EXPECT_FALSE (d.getSMinLabel (mirror).isVisible());
    }

    f.setSRange (true);
    f.params().setProperty (ids::smax, 0.0, nullptr);
    f.params().setProperty (ids::smin, -60.0, nullptr);

    struct Expected
    {
        zelk::GraphDragHandle& handle;
        juce::Label& label;
        double gain;
        bool labelAbove;
        const char* text;
    };
    const Expected cases[] = {
        // 0 dB lies above -3 dB: its labels sit between the lines.
        { d.getSMaxHandle (false), d.getSMaxLabel (false), 1.0, false, "0" },
        { d.getSMaxHandle (true), d.getSMaxLabel (true), -1.0, true, "0" },
        { d.getSMinHandle (false), d.getSMinLabel (false), 0.001, true, "-60" },
        { d.getSMinHandle (true), d.getSMinLabel (true), -0.001, false, "-60" },
    };
    for (const auto& c : cases)
    {
        const auto centre = pixelOf (d, c.gain);
        EXPECT_NEAR (c.handle.centre.y, centre, 0.01f) << c.text;
        EXPECT_EQ (c.handle.getBounds(), juce::Rectangle<int> (0, (int) (centre + 0.5f) - 8, 350, 16)) << c.text;
        EXPECT_TRUE (c.handle.isVisible());
        EXPECT_EQ (c.label.getText(), c.text);
        EXPECT_EQ (c.label.getBounds(), juce::Rectangle<int> (310, (int) (centre - (c.labelAbove ? 16.0f : 0.0f)), 40, 16)) << c.text;
        EXPECT_EQ ((int) c.handle.getProperties()[zelk::StateIds::parameterid], &c.handle == &d.getSMaxHandle (false) || &c.handle == &d.getSMaxHandle (true) ? 11 : 12);
    }
    EXPECT_NEAR (d.getSMaxHandle (false).centre.y, 21.1f, 0.05f);

    // Upper labels show, mirror labels only while their line is hovered.
    EXPECT_TRUE (d.getSMaxLabel (false).isVisible());
    EXPECT_TRUE (d.getSMinLabel (false).isVisible());
    EXPECT_FALSE (d.getSMaxLabel (true).isVisible());
    EXPECT_FALSE (d.getSMinLabel (true).isVisible());

    auto& mirror = d.getSMaxHandle (true);
    const auto event = mouseEventFor (mirror, { 10.0f, 8.0f }, {}, { 10.0f, 8.0f });
    mirror.mouseEnter (event);
    EXPECT_TRUE (d.getSMaxLabel (true).isVisible());
    mirror.mouseExit (event);
    EXPECT_FALSE (d.getSMaxLabel (true).isVisible());

    f.setSRange (false);
    mirror.mouseEnter (event);
    EXPECT_FALSE (d.getSMaxLabel (true).isVisible()) << "S-Range off: hovering shows nothing";
    for (const auto& c : cases)
    {
        EXPECT_FALSE (c.handle.isVisible());
        EXPECT_FALSE (c.label.isVisible());
    }
}

TEST (WaveformDisplay, DraggingALineWritesItsThresholdAsOneUndoStep)
{
    DisplayFixture f;
    f.setSRange (true);
    auto& d = *f.display;

    // Mouse positions are whole pixels: a drag moves a line by whole pixels
    // from where it was, so levels between come within a fraction of a pixel.
    struct Case
    {
        bool sMax;
        bool mirror;
        double from;
        float toY;
        double expected;
        double tolerance;
    };
    const Case cases[] = {
        { true, false, -10.0, -1.0f, 6.0, 0.0 }, // to the top: the range's +6 dB
        { true, false, -10.0, -40.0f, 6.0, 0.0 }, // beyond it: still +6
        { true, true, -10.0, 261.0f, 6.0, 0.0 }, // the mirror line to the bottom
        { false, false, -60.0, 130.0f, -80.0, 0.0 }, // onto the centre line: the minimum
        { false, true, -60.0, 130.0f, -80.0, 0.0 },
        { false, false, -40.0, pixelOf (d, 0.1), -20.0, 0.3 }, // a level between
        { false, true, -40.0, pixelOf (d, -0.5), -6.02, 0.3 },
    };

    for (const auto& c : cases)
    {
        const auto& property = c.sMax ? ids::smax : ids::smin;
        f.params().setProperty (property, c.from, nullptr);
        f.undo().clearUndoHistory();
        auto& handle = c.sMax ? d.getSMaxHandle (c.mirror) : d.getSMinHandle (c.mirror);

        dragHandle (handle, c.toY);
        f.undo().beginNewTransaction(); // the editor timer closes the gesture
        EXPECT_NEAR ((double) f.params()[property], c.expected, c.tolerance) << c.toY;

        ASSERT_TRUE (f.undo().undo());
        EXPECT_DOUBLE_EQ ((double) f.params()[property], c.from) << "one undo step takes the whole drag back";
        EXPECT_FALSE (f.undo().canUndo());
    }

    // Shift snaps to the range's marks.
    dragHandle (d.getSMaxHandle (false), pixelOf (d, 0.33), juce::ModifierKeys::shiftModifier);
    const auto snapped = (float) (double) f.params()[ids::smax];
    const auto mark = ProductRanges::sMaxRange.marks.nearestMark (snapped);
    EXPECT_FLOAT_EQ (snapped, mark.value);

    // A double click writes the range's default.
    d.graphHandleDoubleClicked (&d.getSMinHandle (false), mouseEventFor (d, {}, {}, {}));
    EXPECT_DOUBLE_EQ ((double) f.params()[ids::smin], -60.0);
}

TEST (WaveformDisplay, ALineDraggedAcrossTheCentreStaysUnderTheMouseUntilReleased)
{
    DisplayFixture f;
    f.setSRange (true);
    auto& d = *f.display;
    constexpr float centre = 130.0f;

    struct Case
    {
        bool mirror;
        float toY; // across the centre line, display pixels
    };
    for (const auto& c : { Case { false, 200.0f }, Case { true, 40.0f } })
    {
        SCOPED_TRACE (c.mirror ? "the mirror line" : "the upper line");
        f.params().setProperty (ids::smax, -10.0, nullptr);
        auto& dragged = d.getSMaxHandle (c.mirror);
        auto& other = d.getSMaxHandle (! c.mirror);

        dragHandle (dragged, c.toY, {}, false);
        EXPECT_NEAR (dragged.centre.y, c.toY, 0.5f) << "held: the line is where the mouse is";
        EXPECT_NEAR (other.centre.y, 2.0f * centre - c.toY, 0.5f) << "its partner mirrors it";
        const auto written = (double) f.params()[ids::smax];
        EXPECT_NEAR (written, zelk::gainToDb ((float) std::abs (valueAt (d, c.toY))), 0.05) << "the level of the mouse's distance from the centre";

        releaseHandle (dragged);
        EXPECT_DOUBLE_EQ ((double) f.params()[ids::smax], written) << "letting go keeps the level";
        EXPECT_LT (d.getSMaxHandle (false).centre.y, centre) << "released: the upper line is above the centre again";
        EXPECT_NEAR (d.getSMaxHandle (false).centre.y, std::min (c.toY, 2.0f * centre - c.toY), 0.5f);
        EXPECT_GT (d.getSMaxHandle (true).centre.y, centre);
    }
}

TEST (WaveformDisplay, LabelsSitBetweenTheLinesOnlyAboveMinusThreeDecibels)
{
    DisplayFixture f;
    f.setSRange (true);
    auto& d = *f.display;

    struct Case
    {
        bool sMax;
        double decibels;
        bool between;
    };
    const Case cases[] = {
        { true, 6.0, true },
        { true, -2.9, true },
        { true, -3.0, false },
        { true, -3.1, false },
        { false, -2.9, true },
        { false, -3.0, false },
        { false, -20.0, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << (c.sMax ? "S-Max " : "S-Min ") << c.decibels << " dB");
        f.params().setProperty (c.sMax ? ids::smax : ids::smin, c.decibels, nullptr);
        const auto& upper = c.sMax ? d.getSMaxHandle (false) : d.getSMinHandle (false);
        const auto& lower = c.sMax ? d.getSMaxHandle (true) : d.getSMinHandle (true);
        const auto& upperLabel = c.sMax ? d.getSMaxLabel (false) : d.getSMinLabel (false);
        const auto& lowerLabel = c.sMax ? d.getSMaxLabel (true) : d.getSMinLabel (true);

        // Between the lines: the upper label hangs below its line, the lower
        // one stands on its line; outside they sit beyond them.
        EXPECT_EQ (upperLabel.getY(), (int) (upper.centre.y - (c.between ? 0.0f : 16.0f)));
        EXPECT_EQ (lowerLabel.getY(), (int) (lower.centre.y - (c.between ? 16.0f : 0.0f)));
    }
}

TEST (WaveformDisplay, TypedThresholdsAreReadStrictlyAndClamped)
{
    DisplayFixture f;
    f.setSRange (true);
    f.params().setProperty (ids::smax, -10.0, nullptr);
    auto& label = f.display->getSMaxLabel (false);

    // Typed one after another; rejected text leaves the last value.
    struct Case
    {
        const char* typed;
        double expected;
    };
    const Case cases[] = {
        { "-20", -20.0 }, { "-12,5", -12.5 }, { "3 dB", 3.0 }, { "7", 6.0 }, { "-300", -80.0 },
        { "abc", -80.0 }, { "nan", -80.0 }, { "", -80.0 }, { "- 20", -80.0 }, { "inf", 6.0 }, { "-1e400", -80.0 }, { "1e400", 6.0 },
    };
    for (const auto& c : cases)
    {
        label.setText (c.typed, juce::sendNotificationSync);
        EXPECT_DOUBLE_EQ ((double) f.params()[ids::smax], c.expected) << c.typed;
        EXPECT_EQ (label.getText(), juce::String (zelk::formatSignificant (c.expected, 2, false, true))) << "shows the value again";
    }
}

TEST (WaveformDisplay, IntakeLinesTheAudioClockUpWithTheFrames)
{
    const kestra_test::ScopedTestClock clock (100.0);
    DisplayFixture f (350, 260);
    auto& d = *f.display;
    d.frameTimeMs = 100000.0;

    constexpr int count = 615; // 3.7 s of points
    const std::vector<float> level (count, 0.25f), closed (count, 0.0f), noPeak (count, 0.0f);

    // Only the gate blob, written last, triggers the intake, and only with all three present.
    f.params().setProperty (zelk::StateIds::timestamp, 10.0, nullptr);
    f.visualData().setProperty (ids::inputsignal, blobOf ({ { 10.0, -0.1f, 0.1f } }), nullptr);
    EXPECT_TRUE (d.getPaths().empty());
    f.visualData().setProperty (ids::esssignal, blobOf ({ { 10.0, 0.0f, 0.0f } }), nullptr);
    EXPECT_TRUE (d.getPaths().empty()) << "the peak blob is missing";

    publish (f, 10.0, level, closed, noPeak);
    const auto paths = d.getPaths();
    ASSERT_EQ (paths.size(), 1u) << "one non-S segment across the window";
    EXPECT_EQ (paths[0].colour, nonSColour);
    const auto bounds = paths[0].path.getBounds();
    EXPECT_NEAR (bounds.getRight(), 351.0f, 0.3f) << "the last point sits on the edge, the end one pixel beyond";
    const auto oldest = 614.0 * 265.0 / 44100.0;
    EXPECT_NEAR (bounds.getX(), 350.0 * (1.0 - oldest / 3.5), 0.5) << "3.5 s across the width";
    EXPECT_DOUBLE_EQ (d.dataArrivalMs, 100000.0) << "the intake time on the editor's clock";
    EXPECT_DOUBLE_EQ (d.getClockOffsetMs(), 10000.0 - 100000.0);

    // At the moment the newest point is due it sits 10 px beyond the right
    // edge; 0.35 s later it has moved a tenth of the width to the left.
    auto probeNewest = [&] (double frameMs) {
        d.frameTimeMs = frameMs;
        const auto image = f.paint();
        int rightmost = -1;
        for (int x = 0; x < image.getWidth(); ++x)
            if (looksLike (image.getPixelAt (x, 130 - 20), nonSColour))
                rightmost = x;
        return rightmost;
    };
    EXPECT_EQ (probeNewest (100000.0), 349) << "drawn to the edge and past it";
    EXPECT_NEAR (probeNewest (100350.0), 349 + 10 - 35, 1);

    // Jitter up to 150 ms keeps the offset; a larger drift re-syncs it.
    d.frameTimeMs = 100000.0 + 33.0 + 140.0;
    publish (f, 10.033, level, closed, noPeak);
    EXPECT_DOUBLE_EQ (d.getClockOffsetMs(), 10000.0 - 100000.0);
    d.frameTimeMs = 100000.0 + 66.0 + 200.0;
    publish (f, 10.066, level, closed, noPeak);
    EXPECT_DOUBLE_EQ (d.getClockOffsetMs(), 10066.0 - 100266.0);
}

TEST (WaveformDisplay, DamagedBlobsShowWhatTheyCan)
{
    DisplayFixture f;
    auto& d = *f.display;
    const std::vector<float> level (100, 0.25f), closed (100, 0.0f), noPeak (100, 0.0f);
    publish (f, 5.0, level, closed, noPeak);
    const auto good = d.getPaths();
    ASSERT_FALSE (good.empty());

    // A tail that makes no whole point is ignored; different lengths use the shortest.
    auto tail = blobOf (std::vector<zelk::WaveformPoint> (50, { 5.0, -0.5f, 0.5f }));
    tail.append ("xyz", 3);
    f.visualData().setProperty (ids::inputsignal, tail, nullptr);
    f.visualData().setProperty (ids::esssignal, blobOf (std::vector<zelk::WaveformPoint> (70, { 5.0, 0.0f, 0.0f })), nullptr);
    EXPECT_FALSE (d.getPaths().empty());

    // Empty blobs and a broken clock keep the last picture.
    const auto before = d.getPaths().size();
    f.visualData().setProperty (ids::inputsignal, juce::MemoryBlock(), nullptr);
    f.visualData().setProperty (ids::esssignal, juce::MemoryBlock(), nullptr);
    EXPECT_EQ (d.getPaths().size(), before);
    publish (f, std::numeric_limits<double>::quiet_NaN(), level, closed, noPeak);
    EXPECT_EQ (d.getPaths().size(), before);

    // Not-a-number and huge samples draw as 0 and as the clamp.
    std::vector<float> wild (100, std::numeric_limits<float>::quiet_NaN());
    wild[10] = 1.0e30f;
    wild[11] = -std::numeric_limits<float>::infinity();
    publish (f, 6.0, wild, closed, noPeak);
    for (const auto& shape : d.getPaths())
    {
        const auto b = shape.path.getBounds();
        EXPECT_TRUE (std::isfinite (b.getY()) && std::isfinite (b.getBottom()));
        EXPECT_GE (b.getY(), pixelOf (d, 2.0) - 0.01f);
        EXPECT_LE (b.getBottom(), pixelOf (d, -2.0) + 0.01f);
    }
    f.paint();
}

TEST (WaveformDisplay, SegmentsTakeTheirColoursAndOutputLevels)
{
    DisplayFixture f;
    auto& d = *f.display;
    constexpr int count = 200;
    std::vector<float> level (count, 0.5f), gate (count, 0.0f), peak (count, 0.0f);
    for (int i = 80; i < 120; ++i)
        gate[(size_t) i] = 1.0f;
    peak[120] = 0.5f; // the event's peak arrives as it ends

    publish (f, 3.0, level, gate, peak);
    auto paths = d.getPaths();
    ASSERT_EQ (paths.size(), 3u) << "non-S, S, non-S at unity gain: outlines alone";
    EXPECT_EQ (paths[0].colour, nonSColour);
    EXPECT_EQ (paths[1].colour, sColour);
    EXPECT_EQ (paths[2].colour, nonSColour);

    // The S part muted: its outline in the under colour, its output flat on the centre line.
    d.sGain = 0.0f;
    publish (f, 3.1, level, gate, peak);
    paths = d.getPaths();
    ASSERT_EQ (paths.size(), 4u);
    EXPECT_EQ (paths[1].colour, sUnder);
    EXPECT_EQ (paths[2].colour, sColour);
    EXPECT_NEAR (paths[2].path.getBounds().getHeight(), 0.0f, 0.01f);

    // Louder non-S part: the output shape first in the over colour, the outline on top.
    d.sGain = 1.0f;
    d.nonSGain = 2.0f;
    publish (f, 3.2, level, gate, peak);
    paths = d.getPaths();
    ASSERT_GE (paths.size(), 2u);
    EXPECT_EQ (paths[0].colour, nonSOver);
    EXPECT_EQ (paths[1].colour, nonSColour);
    d.nonSGain = 1.0f;

    // S-Range on: a peak at or below S-Min stays in the non-S part; above S-Max it is limited.
    f.setSRange (true);
    f.params().setProperty (ids::smin, -3.0, nullptr); // 0.71 > 0.5
    publish (f, 3.3, level, gate, peak);
    paths = d.getPaths();
    ASSERT_EQ (paths.size(), 3u);
    EXPECT_EQ (paths[1].colour, juce::Colour (0xff0000ff)) << "drawn in the S-Min colour at the non-S gain";

    f.params().setProperty (ids::smin, -60.0, nullptr);
    f.params().setProperty (ids::smax, -12.0, nullptr); // 0.25 < 0.5
    publish (f, 3.4, level, gate, peak);
    paths = d.getPaths();
    ASSERT_EQ (paths.size(), 4u);
    EXPECT_EQ (paths[1].colour, sUnder) << "the input outline behind";
    EXPECT_EQ (paths[2].colour, juce::Colour (0xffff00ff)) << "limited, in the S-Max colour";
    const auto limitedHeight = paths[2].path.getBounds().getHeight();
    const auto outlineHeight = paths[1].path.getBounds().getHeight();
    EXPECT_LT (limitedHeight, outlineHeight);
}

TEST (WaveformDisplay, AnSEventWithoutItsPeakIsMeasuredOverItsFirstTenthOfASecond)
{
    DisplayFixture f;
    f.setSRange (true);
    f.params().setProperty (ids::smin, -20.0, nullptr); // 0.1
    f.params().setProperty (ids::smax, -12.0, nullptr); // 0.25
    const auto sMinColour = juce::Colour (0xff0000ff), sMaxColour = juce::Colour (0xffff00ff);

    // An S event over points 80 to 139 (6 ms apart: its first 0.1 s are
    // points 80 to 96), and no peak with it: the display measures one.
    struct Case
    {
        const char* what;
        float firstTenth, rest;
        juce::Colour expected, notExpected;
    };
    const Case cases[] = {
        { "soft start, loud after: below S-Min", 0.05f, 0.9f, sMinColour, sMaxColour },
        { "loud start, soft after: limited by S-Max", 0.5f, 0.05f, sMaxColour, sMinColour },
    };

    auto newest = 3.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<float> level (200, 0.02f), gate (200, 0.0f);
        const std::vector<float> noPeak (200, 0.0f);
        for (size_t i = 80; i < 140; ++i)
        {
            gate[i] = 1.0f;
            level[i] = i <= 96 ? c.firstTenth : c.rest;
        }

        publish (f, newest += 0.5, level, gate, noPeak); // each window newer than the last
        const auto paths = f.display->getPaths();
        const auto holds = [&paths] (juce::Colour colour)
        {
            for (const auto& shape : paths)
                if (shape.colour == colour)
                    return true;
            return false;
        };
        EXPECT_TRUE (holds (c.expected));
        EXPECT_FALSE (holds (c.notExpected));
        EXPECT_FALSE (holds (sColour));
    }
}

TEST (WaveformDisplay, ASingleBucketPeakShowsAsAHalfPixelFlatTop)
{
    DisplayFixture f;
    auto& d = *f.display;

    // A quiet tone with one bucket at full scale, points 0.6 px apart: its
    // sides are nearly vertical, and only the flat top and bottom give the
    // spike's tip a visible width.
    std::vector<float> level (200, 0.1f);
    level[100] = 1.0f;
    publish (f, 3.0, level, std::vector<float> (200, 0.0f), std::vector<float> (200, 0.0f));
    d.frameTimeMs = d.getTimestampMs() - d.getClockOffsetMs() + 10.0 / d.getTimeAxis().scale * 1000.0; // no scroll
    const auto image = f.paint();

    // How far a pixel is from the background towards the non-S colour, 0..1.
    const auto coverage = [] (juce::Colour c)
    { return (float) (c.getGreen() - background.getGreen()) / (float) (nonSColour.getGreen() - background.getGreen()); };
    const auto widest = [&] (int row)
    {
        auto most = 0.0f;
        for (int x = 0; x < image.getWidth(); ++x)
            most = std::max (most, coverage (image.getPixelAt (x, row)));
        return most;
    };

    const auto top = (int) pixelOf (d, 1.0); // the tip lies 0.1 px into this row
    const auto bottom = (int) pixelOf (d, -1.0);
    EXPECT_GT (widest (top), 0.3f) << "half a pixel wide at the top";
    EXPECT_GT (widest (bottom), 0.3f) << "and at the bottom";
    EXPECT_LT (widest (top - 1), 0.05f) << "nothing above the tip";
}

TEST (WaveformDisplay, TheSColourShowsWhereTheProcessorFoundSEvents)
{
    constexpr double rate = 44100.0;
    DisplayFixture f;
    f.processor->prepareToPlay (rate, 512);
    f.params().setProperty (zelk::StateIds::editorsopen, 1, nullptr);

    // A 220 Hz tone with noise bursts of 0.25 s every 0.7 s from 0.3 s on.
    const auto seconds = 10.0;
    auto signal = sine ((int) (rate * seconds), 220.0, rate, 0.2f);
    const auto hiss = noise ((int) (rate * seconds), 0.3f, 5);
    std::vector<double> burstCentres;
    for (double start = 0.3; start + 0.25 < seconds; start += 0.7)
    {
        signal = add (signal, burst (hiss, (int) (rate * start), (int) (rate * (start + 0.25))));
        burstCentres.push_back (start + 0.125);
    }
    run (*f.processor, { signal, signal }, 512);

    auto& d = *f.display;
    f.processor->timerCallback(); // publishes "vd" into the display
    ASSERT_FALSE (d.getPaths().empty());
    // The frame at which the newest point has scrolled onto the right edge.
    d.frameTimeMs = d.getTimestampMs() - d.getClockOffsetMs() + 10.0 / d.getTimeAxis().scale * 1000.0;

    const auto image = f.paint();
    const auto newest = d.getTimestampMs() / 1000.0;
    const auto xOf = [&] (double t) { return (int) std::lround ((t - (newest - 3.5)) * d.getTimeAxis().scale); };

    int sColumns = 0;
    for (const auto centre : burstCentres)
    {
        for (const auto t : { centre, centre + 0.35 })
        {
            const auto x = xOf (t);
            if (x < 5 || x > image.getWidth() - 5)
                continue;
            const bool inBurst = t == centre;
            EXPECT_EQ (columnHolds (image, x, sColour), inBurst) << (inBurst ? "a burst at " : "the tone at ") << t << " s, x " << x;
            sColumns += inBurst ? 1 : 0;
        }
    }
    EXPECT_GE (sColumns, 4) << "several bursts inside the window";

    // With S-Range on the S-Min and S-Max lines and their labels show over it.
    f.setSRange (true);
    f.params().setProperty (ids::smax, -9.0, nullptr);
    f.params().setProperty (ids::smin, -30.0, nullptr);
    const auto withLines = f.snapshot();
    const auto lineY = (int) std::lround (d.getSMaxHandle (false).centre.y * 2.0f);
    const auto lineAt = [&] (int x) {
        for (int y = lineY - 1; y <= lineY + 1; ++y)
            if (looksLike (withLines.getPixelAt (x, y), juce::Colour (0xffff4040)))
                return true;
        return false;
    };
    EXPECT_TRUE (lineAt (240)) << "the S-Max line across the display (in the snapshot's doubled pixels)";
}

TEST (WaveformDisplay, AWriteFromAnotherThreadArrivesOnTheMessageThread)
{
    DisplayFixture f;
    const std::vector<float> level (100, 0.25f), closed (100, 0.0f), noPeak (100, 0.0f);

    std::thread host ([&] { publish (f, 4.0, level, closed, noPeak); });
    host.join();
    EXPECT_TRUE (f.display->getPaths().empty()) << "nothing is touched off the message thread";

    kestra_test::pumpMessages();
    EXPECT_FALSE (f.display->getPaths().empty());

    // A posted change for a display that has gone does nothing.
    std::thread late ([&] { publish (f, 5.0, level, closed, noPeak); });
    late.join();
    f.display = nullptr;
    kestra_test::pumpMessages();
}
} // namespace
