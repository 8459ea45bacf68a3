#pragma once

// The product editor as the plug-in builds it: a processor, its editor inside
// the scaling shell, on an injected clock, with helpers to feed it audio and
// run the processor's timer.

#include "tests/editor/EditorTestSupport.h"

#include "framework/gui/ScalablePluginEditor.h"
#include "framework/state/StateIds.h"
#include "product/editor/KestraGUI.h"
#include "product/processor/KestraAudioProcessor.h"
#include "product/processor/ProductStateIds.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <memory>

namespace kestra_test
{
class KestraGUIFixture : public ::testing::Test
{
protected:
    static constexpr double rate = 44100.0;
    static constexpr int block = 512;

    KestraGUIFixture()
    {
        // The global settings live in the process's one settings file: every
        // test starts from the defaults.
        globals().setProperty (zelk::StateIds::guiscale, 120.0, nullptr);
        globals().setProperty (ProductStateIds::expertsettings, false, nullptr);
        processor->prepareToPlay (rate, block);
    }

    ~KestraGUIFixture() override
    {
        shell.reset();
        processor.reset();
    }

    /** Opens the editor as the host does. */
    KestraGUI& open()
    {
        shell.reset (dynamic_cast<zelk::ScalablePluginEditor*> (KestraGUI::createPluginEditor (*processor)));
        return gui();
    }

    void close() { shell.reset(); }

    [[nodiscard]] KestraGUI& gui() const { return *dynamic_cast<KestraGUI*> (shell->content.get()); }

    juce::ValueTree params() { return processor->state.getChildWithName (zelk::StateIds::params); }
    juce::ValueTree globals() { return processor->state.getChildWithName (zelk::StateIds::globalparams); }
    juce::ValueTree visualData() { return processor->state.getChildWithName (zelk::StateIds::vd); }
    juce::UndoManager& undo() { return processor->undoManager; }

    /** Delivers the posted calls waiting now. */
    static void runPostedCalls() { pumpMessages(); }

    /** A voice-like signal: a 220 Hz tone with hissing noise bursts every
        0.7 s, run through the plug-in in blocks; one processor timer tick
        per 33 ms of audio, the editor clock following the audio. */
    void play (double seconds)
    {
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        const auto blocksPerTick = static_cast<int> (0.033 * rate / block) + 1;

        for (int b = 0; b < static_cast<int> (seconds * rate / block); ++b)
        {
            for (int i = 0; i < block; ++i)
            {
                const auto t = static_cast<double> (played + i) / rate;
                const auto inBurst = std::fmod (t, 0.7) > 0.3 && std::fmod (t, 0.7) < 0.55;
                const auto v = inBurst ? 0.3f * (random.nextFloat() * 2.0f - 1.0f) : 0.2f * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t));
                buffer.setSample (0, i, v);
                buffer.setSample (1, i, v);
            }

            processor->processBlock (buffer, midi);
            played += block;
            ScopedTestClock::now += block / rate;

            if (b % blocksPerTick == 0)
            {
                processor->timerCallback();
                gui().frameCallback();
            }
        }
    }

    ScopedTestClock clock;
    std::unique_ptr<KestraAudioProcessor> processor = std::make_unique<KestraAudioProcessor>();
    std::unique_ptr<zelk::ScalablePluginEditor> shell;
    juce::int64 played = 0;
    juce::Random random { 19 };
};
} // namespace kestra_test
