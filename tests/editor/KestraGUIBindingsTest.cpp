// What the editor's controls write and follow: each control writes its
// property with one undo step and the host parameter follows; a property
// written elsewhere moves the control; the solos exclude each other; the size
// buttons follow "guiscale"; typed values and the display's gains.

#include "tests/editor/KestraGUIFixture.h"

#include "product/editor/KestraSlider.h"
#include "product/editor/KestraSoloButton.h"
#include "product/editor/KestraWaveformDisplay.h"
#include "product/editor/PathButton.h"
#include "product/processor/ProductRanges.h"

#include "product/editor/KestraKnob.h"

#include "product/processor/dsp/SampleFunctions.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace kestra_test
{
namespace
{
namespace ids = ProductStateIds;
using P = KestraAudioProcessor;

/** A slider of the editor with its property, range and host index. */
struct SliderBinding
{
    const char* what;
    zelk::KestraSlider* (*find) (KestraGUI&);
    const juce::Identifier& property;
    const zelk::ParameterRange& range;
    int hostIndex;
};

const SliderBinding sliders[] = {
    { "level non-S", [] (KestraGUI& g) { return g.levelNonSSlider.get(); }, ids::level_nons, ProductRanges::levelRange, P::levelNonSParam },
    { "level S", [] (KestraGUI& g) { return g.levelSSlider.get(); }, ids::level_s, ProductRanges::levelRange, P::levelSParam },
    { "bright/dark", [] (KestraGUI& g) { return g.brightDarkSlider.get(); }, ids::brightness_threshold, ProductRanges::brightDarkRange, P::brightDarkParam },
    { "quiet/loud", [] (KestraGUI& g) { return g.quietLoudSlider.get(); }, ids::level_threshold, ProductRanges::quietLoudRange, P::quietLoudParam },
    { "tone/noise", [] (KestraGUI& g) { return g.toneNoiseSlider.get(); }, ids::pitch_threshold, ProductRanges::toneNoiseRange, P::toneNoiseParam },
};

double plain (const juce::ValueTree& tree, const juce::Identifier& id)
{
    return static_cast<double> (tree.getProperty (id));
}
} // namespace

TEST_F (KestraGUIFixture, EverySliderWritesItsPropertyWithOneUndoStepAndTheHostFollows)
{
    auto& g = open();

    for (const auto& s : sliders)
    {
        auto* slider = s.find (g);
        const auto before = plain (params(), s.property);
        undo().beginNewTransaction();

        slider->setValue (0.25, juce::sendNotificationSync);
        const auto written = plain (params(), s.property);
        EXPECT_NEAR (written, s.range.fromNormalised (0.25f), 1.0e-3) << s.what;
        EXPECT_EQ (static_cast<int> (slider->getProperties()["parameterid"]), s.hostIndex) << s.what;

        // The host parameter follows at once (the bridge hears the tree).
        EXPECT_NEAR (processor->getParameters()[s.hostIndex]->getValue(), 0.25f, 1.0e-3f) << s.what;

        // One undo step brings it back, and the slider with it.
        undo().undo();
        EXPECT_NEAR (plain (params(), s.property), before, 1.0e-6) << s.what;
        EXPECT_NEAR (slider->getValue(), s.range.toNormalised (static_cast<float> (before)), 1.0e-4) << s.what;
    }
}

TEST_F (KestraGUIFixture, APropertyWrittenElsewhereMovesControlsAndFields)
{
    auto& g = open();
    params().setProperty (ids::level_s, -12.0, nullptr);
    params().setProperty (ids::level_threshold, -40.0, nullptr);
    params().setProperty (ids::brightness_threshold, 70.0, nullptr);

    EXPECT_NEAR (g.levelSSlider->getValue(), ProductRanges::levelRange.toNormalised (-12.0f), 1.0e-4);
    EXPECT_EQ (g.levelSLabel->getText(), ProductRanges::levelRange.valueToText (-12.0f));
    EXPECT_NEAR (g.quietLoudSlider->getValue(), ProductRanges::quietLoudRange.toNormalised (-40.0f), 1.0e-4);
    EXPECT_EQ (g.quietLoudValueLabel->getText(), ProductRanges::quietLoudRange.valueToText (-40.0f));
    EXPECT_EQ (g.brightDarkValueLabel->getText(), ProductRanges::brightDarkRange.valueToText (70.0f));

    // The level's minimum reads as minus infinity and silences that part of the display.
    params().setProperty (ids::level_s, -60.0, nullptr);
    EXPECT_EQ (g.levelSLabel->getText(), ProductRanges::levelRange.valueToText (-60.0f));
    EXPECT_TRUE (g.levelSLabel->getText().contains (juce::CharPointer_UTF8 ("\xe2\x88\x9e")));
    EXPECT_EQ (g.waveformDisplay->sGain, 0.0f);
    EXPECT_FLOAT_EQ (g.waveformDisplay->nonSGain, 1.0f);
}

TEST_F (KestraGUIFixture, AStateRestoredOnAHostThreadReachesTheControls)
{
    // A state saved with other values, restored by the host on a thread of
    // its own while the editor is open.
    juce::MemoryBlock chunk;
    {
        params().setProperty (ids::level_nons, -6.0, nullptr);
        params().setProperty (ids::pitch_threshold, 75.0, nullptr);
        processor->getStateInformation (chunk);
        params().setProperty (ids::level_nons, 0.0, nullptr);
        params().setProperty (ids::pitch_threshold, 50.0, nullptr);
    }

    auto& g = open();
    ASSERT_EQ (g.levelNonSLabel->getText(), ProductRanges::levelRange.valueToText (0.0f));

    std::atomic<bool> done { false };
    std::thread host ([&]
        {
            processor->setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
            done = true;
        });

    // The message thread keeps running meanwhile, as a host's does.
    for (int i = 0; i < 5000 && ! done; ++i)
    {
        runPostedCalls();
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    host.join();
    runPostedCalls();
    ASSERT_TRUE (done);
    EXPECT_EQ (g.levelNonSLabel->getText(), ProductRanges::levelRange.valueToText (-6.0f));
    EXPECT_EQ (g.toneNoiseValueLabel->getText(), ProductRanges::toneNoiseRange.valueToText (75.0f));
    EXPECT_NEAR (g.levelNonSSlider->getValue(), ProductRanges::levelRange.toNormalised (-6.0f), 1.0e-4);
    EXPECT_NEAR (g.waveformDisplay->nonSGain, zelk::dbToGain (-6.0f), 1.0e-6f);
}

TEST_F (KestraGUIFixture, TypedFieldValuesWriteWithUndoAndNonsenseIsNoEdit)
{
    auto& g = open();
    undo().beginNewTransaction();

    g.levelSLabel->setText ("-6,5", juce::sendNotificationSync);
    EXPECT_NEAR (plain (params(), ids::level_s), -6.5, 1.0e-6);
    g.toneNoiseValueLabel->setText ("80", juce::sendNotificationSync);
    EXPECT_NEAR (plain (params(), ids::pitch_threshold), 80.0, 1.0e-6);

    // Text without a number changes nothing and the field shows the value again.
    g.levelSLabel->setText ("loud", juce::sendNotificationSync);
    EXPECT_NEAR (plain (params(), ids::level_s), -6.5, 1.0e-6);
    EXPECT_EQ (g.levelSLabel->getText(), ProductRanges::levelRange.valueToText (-6.5f));

    // A number beyond the range lands on its end.
    g.quietLoudValueLabel->setText ("20", juce::sendNotificationSync);
    EXPECT_NEAR (plain (params(), ids::level_threshold), ProductRanges::quietLoudRange.max, 1.0e-6);

    undo().undo();
    EXPECT_NEAR (plain (params(), ids::level_s), 0.0, 1.0e-6);
}

TEST_F (KestraGUIFixture, SoloButtonsExcludeEachOther)
{
    auto& g = open();
    // One click, then the transaction closes as the editor's timer closes it.
    const auto click = [this] (juce::Button& b)
    {
        b.triggerClick();
        runPostedCalls();
        undo().beginNewTransaction();
    };

    click (*g.soloNonSButton);
    EXPECT_TRUE (static_cast<bool> (params()[ids::solo_nons]));
    EXPECT_EQ (g.waveformDisplay->sGain, 0.0f);

    // Solo S on turns solo non-S off.
    click (*g.soloSButton);
    EXPECT_TRUE (static_cast<bool> (params()[ids::solo_s]));
    EXPECT_FALSE (static_cast<bool> (params()[ids::solo_nons]));
    EXPECT_TRUE (g.soloSButton->getToggleState());
    EXPECT_FALSE (g.soloNonSButton->getToggleState());
    EXPECT_EQ (g.waveformDisplay->nonSGain, 0.0f);
    EXPECT_FLOAT_EQ (g.waveformDisplay->sGain, 1.0f);
    EXPECT_GT (processor->getParameters()[P::soloSParam]->getValue(), 0.5f);

    // Clicking a solo that is on turns it off and leaves the other alone.
    click (*g.soloSButton);
    EXPECT_FALSE (static_cast<bool> (params()[ids::solo_s]));
    EXPECT_FALSE (static_cast<bool> (params()[ids::solo_nons]));

    // Each click is an undo step of its own writes.
    undo().undo();
    EXPECT_TRUE (static_cast<bool> (params()[ids::solo_s]));
}

TEST_F (KestraGUIFixture, SRangeAndExpertButtonsToggleTheirSettings)
{
    auto& g = open();

    g.sRangeButton->triggerClick();
    runPostedCalls();
    EXPECT_TRUE (static_cast<bool> (params()[ids::srangeenabled]));
    EXPECT_GT (processor->getParameters()[P::sRangeParam]->getValue(), 0.5f);

    g.expertButton->triggerClick();
    runPostedCalls();
    EXPECT_TRUE (static_cast<bool> (globals()[ProductStateIds::expertsettings]));
    EXPECT_EQ (g.getHeight(), 340);
    EXPECT_EQ (shell->getHeight(), 408);

    undo().undo();
    runPostedCalls();
    EXPECT_FALSE (static_cast<bool> (globals()[ProductStateIds::expertsettings]));
    EXPECT_EQ (g.getHeight(), 260);
}

TEST_F (KestraGUIFixture, SizeButtonsFollowGuiScale)
{
    struct Case
    {
        juce::var scale;
        bool s, m, l;
    };
    const Case cases[] = {
        { 85.0, true, false, false },
        { 120.0, false, true, false },
        { 150.0, false, false, true },
        { 100.0, false, false, false },
        { "85.0", true, false, false }, // as the settings file brings it
        { "150", false, false, true },
    };
    auto& g = open();

    for (const auto& c : cases)
    {
        globals().setProperty (zelk::StateIds::guiscale, c.scale, nullptr);
        EXPECT_EQ (g.sizeButtons[0]->getToggleState(), c.s) << c.scale.toString();
        EXPECT_EQ (g.sizeButtons[1]->getToggleState(), c.m) << c.scale.toString();
        EXPECT_EQ (g.sizeButtons[2]->getToggleState(), c.l) << c.scale.toString();
    }
}

TEST_F (KestraGUIFixture, SizeButtonsWriteGuiScaleAndTheShellFollows)
{
    auto& g = open();
    const int expectedWidths[] = { 467, 660, 825 };
    const int expectedHeights[] = { 221, 312, 390 };

    for (size_t i = 0; i < g.sizeButtons.size(); ++i)
    {
        g.sizeButtons[i]->triggerClick();
        runPostedCalls();
        EXPECT_DOUBLE_EQ (static_cast<double> (globals()[zelk::StateIds::guiscale]), KestraGUI::sizeButtonScales[i]);
        EXPECT_EQ (shell->getWidth(), expectedWidths[i]);
        EXPECT_EQ (shell->getHeight(), expectedHeights[i]);
        EXPECT_EQ (g.getWidth(), 550); // the canvas keeps its own size
    }
}

TEST_F (KestraGUIFixture, KnobsWriteTheirTimesWithUndo)
{
    globals().setProperty (ProductStateIds::expertsettings, true, nullptr);
    auto& g = open();
    undo().beginNewTransaction();

    g.windowKnob->setValue (1.0, juce::sendNotificationSync);
    EXPECT_NEAR (plain (params(), ids::window_ms), ProductRanges::windowRange.max, 1.0e-4);
    g.crossfadeKnob->setValue (0.0, juce::sendNotificationSync);
    EXPECT_NEAR (plain (params(), ids::xfade_duration), ProductRanges::crossfadeRange.min, 1.0e-4);
    EXPECT_NEAR (processor->getParameters()[P::windowParam]->getValue(), 1.0f, 1.0e-4f);

    params().setProperty (ids::xfade_duration, 50.0, nullptr);
    EXPECT_NEAR (g.crossfadeKnob->getValue(), ProductRanges::crossfadeRange.toNormalised (50.0f), 1.0e-4);
}

TEST_F (KestraGUIFixture, UndoAndRedoHoldersFollowTheUndoManager)
{
    auto& g = open();
    undo().clearUndoHistory();
    runPostedCalls();
    EXPECT_FALSE (g.undoButton->isEnabled());

    g.levelSSlider->setValue (0.5, juce::sendNotificationSync);
    undo().beginNewTransaction();
    runPostedCalls(); // the undo manager tells its listeners through a posted message
    EXPECT_TRUE (g.undoButton->isEnabled());
    EXPECT_FALSE (g.redoButton->isEnabled());

    g.undoButton->triggerClick();
    runPostedCalls();
    EXPECT_NEAR (plain (params(), ids::level_s), 0.0, 1.0e-6);
    EXPECT_TRUE (g.redoButton->isEnabled());
}
} // namespace kestra_test
