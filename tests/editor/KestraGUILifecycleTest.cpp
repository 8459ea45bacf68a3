// The editor's life: a colour-scheme change rebuilds it inside the shell (once,
// keeping an open about pane open), a field edit in progress when the editor
// goes commits nothing, and closing with posted work still on its way is clean.

#include "tests/editor/KestraGUIFixture.h"

#include "framework/gui/ColourIds.h"
#include "framework/gui/ColourScheme.h"
#include "framework/state/DataFolder.h"
#include "product/editor/KestraSlider.h"
#include "product/editor/KestraWaveformDisplay.h"
#include "product/processor/ProductRanges.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace kestra_test
{
namespace
{
namespace ids = ProductStateIds;

/** A scheme file in the data folder's "ColorSchemes" that names one colour. */
void writeScheme (const juce::String& name, const juce::String& colourId, juce::Colour colour)
{
    const auto folder = zelk::getDataSubfolder ("ColorSchemes");
    ASSERT_TRUE (folder.isDirectory());
    const auto xml = "<colorscheme><color id=\"" + colourId + "\" r=\"" + juce::String (colour.getRed()) + "\" g=\""
                     + juce::String (colour.getGreen()) + "\" b=\"" + juce::String (colour.getBlue()) + "\" a=\"255\"/></colorscheme>";
    ASSERT_TRUE (folder.getChildFile (name + ".xml").replaceWithText (xml));
}
} // namespace

TEST_F (KestraGUIFixture, ColourSchemeChangeRebuildsTheEditorOnceWithTheNewColours)
{
    writeScheme ("lilac", "background_panel", juce::Colour (0xff9a7fc0));
    auto* first = &open();
    params().setProperty (ids::level_s, -9.0, nullptr);

    globals().setProperty (zelk::StateIds::guicolorscheme, "lilac", nullptr);
    EXPECT_EQ (&gui(), first) << "the rebuild is posted, not done inside the tree callback";
    runPostedCalls();

    auto& rebuilt = gui();
    EXPECT_NE (&rebuilt, first);
    EXPECT_EQ (rebuilt.getParentComponent(), shell.get());
    EXPECT_TRUE (rebuilt.isVisible());
    EXPECT_EQ (rebuilt.getColour (zelk::ColourIds::background_panel), juce::Colour (0xff9a7fc0));
    EXPECT_EQ (rebuilt.levelSLabel->getText(), ProductRanges::levelRange.valueToText (-9.0f));
    EXPECT_EQ (shell->getWidth(), 660);

    // A second round of posted calls finds nothing more to replace.
    runPostedCalls();
    EXPECT_EQ (&gui(), &rebuilt);

    const auto picture = paintComponent (*shell, 1.0f);
    EXPECT_COLOUR_NEAR (picture.getPixelAt (12, 180), juce::Colour (0xff9a7fc0), 2);

    globals().setProperty (zelk::StateIds::guicolorscheme, "", nullptr);
    runPostedCalls();
}

TEST_F (KestraGUIFixture, RebuildAfterTheWindowClosedDoesNothing)
{
    open();
    globals().setProperty (zelk::StateIds::guicolorscheme, "gone", nullptr);
    close(); // before the posted rebuild arrives
    runPostedCalls();
    EXPECT_EQ (shell, nullptr);
    globals().setProperty (zelk::StateIds::guicolorscheme, "", nullptr);
}

TEST_F (KestraGUIFixture, AnEditInProgressWhenTheEditorGoesCommitsNothing)
{
    // A window on the desktop, so that the field's text editor takes focus
    // as it does in a host.
    auto& g = open();
    shell->addToDesktop (0);
    shell->setVisible (true);

    g.levelSLabel->showEditor();
    auto* typing = g.levelSLabel->getCurrentTextEditor();
    ASSERT_NE (typing, nullptr);
    typing->setText ("-30", false);
    ASSERT_TRUE (typing->hasKeyboardFocus (false)) << "the edit is live, as under a user's hands";

    undo().beginNewTransaction();
    close();
    EXPECT_DOUBLE_EQ (static_cast<double> (params()[ids::level_s]), 0.0);
    EXPECT_EQ (undo().getNumActionsInCurrentTransaction(), 0);

    // The same when a scheme change replaces the editor mid-edit.
    auto& again = open();
    shell->addToDesktop (0);
    shell->setVisible (true);
    again.levelNonSLabel->showEditor();
    ASSERT_NE (again.levelNonSLabel->getCurrentTextEditor(), nullptr);
    again.levelNonSLabel->getCurrentTextEditor()->setText ("-12", false);
    globals().setProperty (zelk::StateIds::guicolorscheme, "other", nullptr);
    runPostedCalls();
    EXPECT_NE (&gui(), &again);
    EXPECT_DOUBLE_EQ (static_cast<double> (params()[ids::level_nons]), 0.0);
    globals().setProperty (zelk::StateIds::guicolorscheme, "", nullptr);
    runPostedCalls();
}

TEST_F (KestraGUIFixture, ClosingWithAudioAndPostedUpdatesInFlightIsClean)
{
    open();
    play (1.0);

    // Posted work of the editor and its display still queued when it goes.
    std::thread host ([this] { visualData().setProperty (ids::meterpitch, 40.0, nullptr); });
    host.join();
    close();
    runPostedCalls();

    // And it opens again on the same processor, with the live values.
    auto& g = open();
    play (0.5);
    EXPECT_GT (g.waveformDisplay->dataArrivalMs, 0.0);
    EXPECT_EQ (static_cast<int> (params()[zelk::StateIds::editorsopen]), 1);
}
TEST_F (KestraGUIFixture, ClosingAndReopeningWhileTheHostRestoresStatesIsClean)
{
    juce::MemoryBlock chunks[2];
    params().setProperty (ids::level_s, -20.0, nullptr);
    processor->getStateInformation (chunks[0]);
    params().setProperty (ids::level_s, 3.0, nullptr);
    processor->getStateInformation (chunks[1]);

    open();
    std::atomic<bool> stop { false };
    std::atomic<int> restores { 0 };
    std::thread host ([&]
        {
            for (int i = 0; ! stop; ++i)
            {
                processor->setStateInformation (chunks[i % 2].getData(), static_cast<int> (chunks[i % 2].getSize()));
                ++restores;
            }
        });

    // The editor closes and opens again and again while the restores run;
    // the message thread keeps serving them.
    for (int round = 0; round < 20; ++round)
    {
        for (int i = 0; i < 5; ++i)
        {
            runPostedCalls();
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }

        if (round % 2 == 0)
            close();
        else
            open();
    }

    stop = true;
    while (restores.load() == 0)
        runPostedCalls();
    for (int i = 0; i < 100; ++i)
        runPostedCalls();
    host.join();
    runPostedCalls();
    EXPECT_GT (restores.load(), 0);

    // What the last restore left is what a new editor shows.
    auto& g = open();
    EXPECT_EQ (g.levelSLabel->getText(), ProductRanges::levelRange.valueToText (static_cast<float> (static_cast<double> (params()[ids::level_s]))));
}
} // namespace kestra_test
