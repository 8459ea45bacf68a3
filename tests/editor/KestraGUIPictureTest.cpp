// The whole editor painted as the host shows it (the shell at 120 %), with the
// display moving: probes at places whose colours the product's scheme gives. Writes the
// pictures when KESTRA_TEST_PICTURES names a folder.

#include "tests/editor/KestraGUIFixture.h"

#include "framework/gui/ColourIds.h"
#include "product/editor/KestraSlider.h"
#include "product/editor/KestraWaveformDisplay.h"

namespace kestra_test
{
namespace
{
namespace colours = zelk::ColourIds;

/** The pixel of the scaled picture at a canvas point. */
juce::Colour at (const juce::Image& picture, float x, float y, float scale = 1.2f)
{
    return picture.getPixelAt (static_cast<int> (x * scale), static_cast<int> (y * scale));
}
} // namespace

TEST_F (KestraGUIFixture, DefaultEditorShowsItsColoursWhilePlaying)
{
    auto& g = open();
    play (2.0);
    ASSERT_EQ (shell->getWidth(), 660);
    const auto picture = paintComponent (*shell);
    writePicture (picture, "editor-default", 1);

    EXPECT_COLOUR_NEAR (at (picture, 10, 150), g.getColour (colours::background_panel), 2); // panel
    EXPECT_COLOUR_NEAR (at (picture, 250, 15), g.getColour (colours::background_display), 2); // display above the signal
    EXPECT_COLOUR_NEAR (at (picture, 514, 150), g.getColour (colours::signal_s), 3); // S level bar
    EXPECT_COLOUR_NEAR (at (picture, 466, 150), g.getColour (colours::signal_nos), 3); // non-S level bar

    // The signal is drawn: somewhere on the display's centre line there is
    // the non-S colour (the tone) and the S colour (a burst).
    bool nonS = false, s = false;
    for (int x = 100; x < 420; ++x)
    {
        const auto c = at (picture, static_cast<float> (x), 125);
        nonS = nonS || coloursClose (c, g.getColour (colours::signal_nos), 6);
        s = s || coloursClose (c, g.getColour (colours::signal_s), 6);
    }
    EXPECT_TRUE (nonS);
    EXPECT_TRUE (s);
}

TEST_F (KestraGUIFixture, ExpertViewShowsTheDrawerBelowTheDisplay)
{
    globals().setProperty (ProductStateIds::expertsettings, true, nullptr);
    auto& g = open();
    play (1.0);
    ASSERT_EQ (shell->getHeight(), 408);
    const auto picture = paintComponent (*shell);
    writePicture (picture, "editor-expert", 1);

    EXPECT_COLOUR_NEAR (at (picture, 20, 330), g.getColour (colours::bg_expertdrawer), 2); // drawer, left of the rows
    EXPECT_COLOUR_NEAR (at (picture, 250, 15), g.getColour (colours::background_display), 2);
    EXPECT_COLOUR_NEAR (at (picture, 10, 150), g.getColour (colours::background_panel), 2);
}

TEST_F (KestraGUIFixture, ATickRepaintsOnlyWhatMovesAndSilenceRepaintsNothing)
{
    /** Records every area of the editor that is marked for repainting. */
    struct RepaintRecorder final : juce::CachedComponentImage
    {
        std::vector<juce::Rectangle<int>>& areas;
        explicit RepaintRecorder (std::vector<juce::Rectangle<int>>& a) : areas (a) {}
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override
        {
            areas.push_back ({ 0, 0, 100000, 100000 });
            return true;
        }
        bool invalidate (const juce::Rectangle<int>& area) override
        {
            areas.push_back (area);
            return true;
        }
        void releaseResources() override {}
    };

    auto& g = open();
    play (1.0);
    std::vector<juce::Rectangle<int>> areas;
    g.setCachedComponentImage (new RepaintRecorder (areas));
    areas.clear();

    // With audio: one tick's intake and frame repaint the display and the
    // meter of the visible threshold slider, nothing else.
    play (0.04);
    ASSERT_FALSE (areas.empty());
    for (const auto& area : areas)
        EXPECT_TRUE (g.waveformDisplay->getBounds().contains (area) || g.brightDarkSlider->getBounds().contains (area))
            << area.toString();

    // No audio: the display keeps scrolling for 3.5 s after the last data,
    // the meters fall to rest, then nothing is repainted.
    const auto tick = [&]
    {
        ScopedTestClock::now += 0.033;
        processor->timerCallback();
        g.frameCallback();
    };
    for (int i = 0; i < 4.0 / 0.033; ++i)
        tick();

    areas.clear();
    for (int i = 0; i < 30; ++i)
        tick();
    EXPECT_TRUE (areas.empty()) << areas.size() << " areas, first " << areas.front().toString();

    // New audio makes it move again.
    play (0.1);
    EXPECT_FALSE (areas.empty());
    g.setCachedComponentImage (nullptr);
}
} // namespace kestra_test
