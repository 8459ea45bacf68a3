// The product editor on the message thread, which it shares with every other
// plug-in editor of the host: the paint of the whole editor at 120 % with the
// waveform and the meters moving (one display frame), and one timer tick with
// its intake of the visual data. Beside them, as references measured in the
// same run: a plain fill of the same picture, and the same tick with no editor
// open (the processor's own publishing). Run under a display (xvfb-run -a).

#include "tests/common/PrivateHome.h"

#include "framework/gui/ScalablePluginEditor.h"
#include "framework/state/StateIds.h"
#include "platform/HighResolutionClock.h"
#include "product/editor/KestraGUI.h"
#include "product/editor/KestraWaveformDisplay.h"
#include "product/processor/KestraAudioProcessor.h"
#include "product/processor/ProductStateIds.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <memory>

namespace
{
constexpr double rate = 44100.0;
constexpr int block = 512;
constexpr double tickSeconds = 0.033; // the default refresh rate, 30 Hz
constexpr float guiScale = 1.2f;

double clockNow = 1000.0; // s: the editor's clock, moved by the bench
double benchClock() noexcept { return clockNow; }

/** A processor fed with a voice-like signal (a tone with noise bursts), with
    or without its editor open in the scaling shell at 120 %. */
class EditorRig
{
public:
    explicit EditorRig (bool withEditor)
    {
        zelk::platform::setHighResolutionClockForTesting (&benchClock);
        processor->state.getChildWithName (zelk::StateIds::globalparams).setProperty (zelk::StateIds::guiscale, 120.0, nullptr);
        processor->prepareToPlay (rate, block);

        if (withEditor)
        {
            shell.reset (dynamic_cast<zelk::ScalablePluginEditor*> (KestraGUI::createPluginEditor (*processor)));
            gui = dynamic_cast<KestraGUI*> (shell->content.get());
        }
        else
        {
            // The processor publishes the windows only for an open editor.
            processor->state.getChildWithName (zelk::StateIds::params).setProperty (zelk::StateIds::editorsopen, 1, nullptr);
        }

        // 4 s of audio: the display's whole window holds signal.
        for (int i = 0; i < static_cast<int> (4.0 / tickSeconds); ++i)
            tick();
    }

    ~EditorRig()
    {
        shell.reset();
        processor.reset();
        zelk::platform::setHighResolutionClockForTesting (nullptr);
    }

    EditorRig (const EditorRig&) = delete;
    EditorRig& operator= (const EditorRig&) = delete;

    /** The audio of one timer interval, without the tick. */
    void playOneTick()
    {
        juce::MidiBuffer midi;
        for (int n = 0; n < static_cast<int> (tickSeconds * rate / block + 0.5); ++n)
        {
            for (int i = 0; i < block; ++i)
            {
                const auto t = static_cast<double> (played + i) / rate;
                const auto inBurst = std::fmod (t, 0.7) > 0.3 && std::fmod (t, 0.7) < 0.55;
                const auto v = inBurst ? 0.3f * (random.nextFloat() * 2.0f - 1.0f)
                                       : 0.2f * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t));
                buffer.setSample (0, i, v);
                buffer.setSample (1, i, v);
            }
            processor->processBlock (buffer, midi);
            played += block;
        }
        clockNow += tickSeconds;
    }

    /** One timer interval: the processor publishes "vd" (the display takes
        it in), the editor's timer and one display frame. */
    void timerTick()
    {
        processor->timerCallback();

        if (gui != nullptr)
        {
            gui->timerCallback();
            gui->frameCallback();
        }
    }

    void tick()
    {
        playOneTick();
        timerTick();
    }

    std::unique_ptr<KestraAudioProcessor> processor = std::make_unique<KestraAudioProcessor>();
    std::unique_ptr<zelk::ScalablePluginEditor> shell;
    KestraGUI* gui = nullptr;
    juce::AudioBuffer<float> buffer { 2, block };
    juce::int64 played = 0;
    juce::Random random { 19 };
};

/** One display frame of the whole editor: the frame moves the waveform and
    lets the meters fall, then the shell paints into a 660 x 312 picture as
    the host's window would. New data arrives every few frames. */
void wholeEditorFrame (benchmark::State& state)
{
    EditorRig rig (true);
    juce::Image picture (juce::Image::ARGB, rig.shell->getWidth(), rig.shell->getHeight(), true);
    int frame = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        if (++frame % 2 == 0) // 60 frames per second, data at 30 per second
            rig.tick();
        clockNow += 1.0 / 60.0;
        state.ResumeTiming();

        rig.gui->frameCallback();
        juce::Graphics g (picture);
        rig.shell->paintEntireComponent (g, false);
    }

    state.counters["width"] = rig.shell->getWidth();
    state.counters["scale"] = guiScale;
}

/** The reference: the same picture filled once, the least a frame can cost. */
void plainFill (benchmark::State& state)
{
    juce::Image picture (juce::Image::ARGB, 660, 312, true);

    for (auto _ : state)
    {
        juce::Graphics g (picture);
        g.fillAll (juce::Colour (0xffc7c7c7));
        benchmark::DoNotOptimize (picture.getPixelData());
    }
}

/** One timer tick with an open editor: the processor's publishing of the
    meters and the three waveform windows, the display's intake (copying the
    blobs and building its paths), the meters, the editor's undo grouping and
    one frame. The audio between ticks is not timed. */
void timerTickWithEditor (benchmark::State& state)
{
    EditorRig rig (true);

    for (auto _ : state)
    {
        state.PauseTiming();
        rig.playOneTick();
        state.ResumeTiming();

        rig.timerTick();
    }
}

/** The reference: the same tick without an editor (the processor still
    publishes the windows, as for an editor that listens to nothing). */
void timerTickWithoutEditor (benchmark::State& state)
{
    EditorRig rig (false);

    for (auto _ : state)
    {
        state.PauseTiming();
        rig.playOneTick();
        state.ResumeTiming();

        rig.timerTick();
    }
}

BENCHMARK (wholeEditorFrame)->Unit (benchmark::kMicrosecond)->MinTime (2.0);
BENCHMARK (plainFill)->Unit (benchmark::kMicrosecond)->MinTime (1.0);
BENCHMARK (timerTickWithEditor)->Unit (benchmark::kMicrosecond)->MinTime (2.0);
BENCHMARK (timerTickWithoutEditor)->Unit (benchmark::kMicrosecond)->MinTime (2.0);
} // namespace

// The processor keeps presets and settings in the user's folders: the bench
// runs in a private home that it removes afterwards.
int main (int argc, char** argv)
{
    const kestra_test::ScopedPrivateHome home { "kestra-editor-bench-home" };

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    // With no application instance JUCE would not install its X error
    // handler, and a harmless X error under Xvfb would end the run.
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };

    {
        juce::ScopedJuceInitialiser_GUI juce;
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }

    return 0;
}
