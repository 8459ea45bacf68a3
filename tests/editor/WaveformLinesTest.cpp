// The S-Min and S-Max lines of the product editor's waveform display, as the
// user resets them (Alt-click, Ctrl+right-click) and moves them finely (a
// Ctrl-drag goes a twentieth of the mouse's way), with the level each writes
// and its undo step.

#include "tests/editor/KestraGUIFixture.h"

#include "framework/gui/GraphDragHandle.h"
#include "product/editor/KestraWaveformDisplay.h"

#include <functional>

namespace kestra_test
{
namespace
{
namespace ids = ProductStateIds;

const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys alt (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys ctrlRight (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::rightButtonModifier);
const juce::ModifierKeys ctrl (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::leftButtonModifier);

/** Presses a line at its centre, moves the mouse `dy` display pixels in
    `steps` events and lets go. The line follows the value it reports, so each
    event is given where the line is at that moment, as a real pointer's
    would be. */
void dragLine (zelk::GraphDragHandle& line, int dy, int steps, juce::ModifierKeys mods)
{
    const auto startY = juce::roundToInt (line.centre.y);
    const auto local = [&line] (int displayY)
    { return juce::Point<float> (20.0f, static_cast<float> (displayY - line.getY())); };
    const ScopedModifiers held (mods);
    const auto down = local (startY);
    line.mouseDown (mouseEventOn (line, down, mods, juce::Time (1000), down, 1, false));

    for (int step = 1; step <= steps; ++step)
        line.mouseDrag (mouseEventOn (line, local (startY + dy * step / steps), mods, juce::Time (1000 + step), down, 1, true));

    line.mouseUp (mouseEventOn (line, local (startY + dy), mods.withoutMouseButtons(), juce::Time (2000), down, 1, dy != 0));
}

class WaveformLines : public KestraGUIFixture
{
protected:
    WaveformLines()
    {
        open();
        params().setProperty (ids::srangeenabled, true, nullptr);
    }

    zelk::GraphDragHandle& line (bool sMax, bool mirror)
    {
        auto& display = *gui().waveformDisplay;
        return sMax ? display.getSMaxHandle (mirror) : display.getSMinHandle (mirror);
    }

    double level (bool sMax) { return static_cast<double> (params()[sMax ? ids::smax : ids::smin]); }

    /** The level a gesture on a line writes, from `from` dB, after checking
        that one undo step takes it back. */
    double levelAfter (bool sMax, bool mirror, double from, const std::function<void (zelk::GraphDragHandle&)>& gesture)
    {
        params().setProperty (sMax ? ids::smax : ids::smin, from, nullptr);
        undo().clearUndoHistory();
        gesture (line (sMax, mirror));
        undo().beginNewTransaction(); // as the editor timer does after the gesture
        const auto written = level (sMax);

        EXPECT_TRUE (undo().undo());
        EXPECT_DOUBLE_EQ (level (sMax), from) << "one undo step takes the gesture back";
        EXPECT_FALSE (undo().canUndo());
        return written;
    }
};

TEST_F (WaveformLines, ResetGesturesWriteTheLinesDefaultWithUndo)
{
    struct Case
    {
        const char* what;
        juce::ModifierKeys mods;
        int dragBy; // display pixels moved with the modifiers held
    };
    const Case gestures[] = {
        { "Alt-click", alt, 0 },
        { "Ctrl+right-click", ctrlRight, 0 },
        { "Alt-drag stays at the default", alt, 30 },
    };

    for (const auto sMax : { false, true })
        for (const auto mirror : { false, true })
            for (const auto& g : gestures)
            {
                // The defaults pass through the fast gain and dB conversions:
                // about -60 dB for S-Min, about 0 dB for S-Max.
                const auto written = levelAfter (sMax, mirror, -20.0, [&g] (zelk::GraphDragHandle& l)
                    { dragLine (l, g.dragBy, 3, g.mods); });
                EXPECT_NEAR (written, sMax ? 0.0 : -60.0, 0.01) << (sMax ? "S-Max" : "S-Min") << (mirror ? " mirror: " : ": ") << g.what;
            }
}

TEST_F (WaveformLines, ACtrlDragMovesALineATwentiethOfTheMousesWay)
{
    for (const auto sMax : { false, true })
        for (const auto mirror : { false, true })
        {
            const auto name = juce::String (sMax ? "S-Max" : "S-Min") + (mirror ? " mirror" : "");
            const auto from = -20.0;
            const auto fine = levelAfter (sMax, mirror, from, [] (zelk::GraphDragHandle& l)
                { dragLine (l, 20, 4, ctrl); });
            const auto onePixel = levelAfter (sMax, mirror, from, [] (zelk::GraphDragHandle& l)
                { dragLine (l, 1, 1, left); });
            const auto coarse = levelAfter (sMax, mirror, from, [] (zelk::GraphDragHandle& l)
                { dragLine (l, 20, 4, left); });

            // Down moves the upper line towards the centre (quieter) and the
            // mirror line away from it (louder).
            EXPECT_NE (fine, from) << name;
            EXPECT_NEAR (fine, onePixel, 0.01) << name << ": 20 px with Ctrl move the line as 1 px without";
            EXPECT_GT (std::abs (coarse - from), 10.0 * std::abs (fine - from)) << name;
            EXPECT_EQ (fine < from, ! mirror) << name;
        }
}
} // namespace
} // namespace kestra_test
