// The widget kit laid out as the product editor places it, painted at the
// default 120 % into one picture to hold against the product's look.

#include "tests/editor/EditorTestSupport.h"

#include "framework/gui/ColourIds.h"
#include "product/editor/EditorRanges.h"
#include "product/editor/ExpertDrawer.h"
#include "product/editor/KestraKnob.h"
#include "product/editor/KestraSlider.h"
#include "product/editor/KestraSoloButton.h"
#include "product/processor/ProductStateIds.h"

namespace
{
using namespace zelk;
using namespace kestra_test;
namespace ids = ProductStateIds;

/** A stand-in for the product editor's own painting: the panel fill. */
struct PanelEditor : PluginEditor
{
    using PluginEditor::PluginEditor;
    // Fills the whole editor with the scheme's panel colour. The "panel" check at (200, 100) reads
    // this fill, because no widget is placed at that point.
    void paint (juce::Graphics& g) override { g.fillAll (getColour (ColourIds::background_panel)); }
};

TEST (WidgetKitPictureTest, TheKitAsTheEditorLaysItOut)
{
    KestraAudioProcessor processor;
    PanelEditor editor (processor);
    // The scheme must be set up before any lookup through the colour lambda below, because every
    // colour the widgets take comes from the editor's scheme.
    setupKestraColourScheme (*editor.colourScheme);
    // The layout is in logical units. Painting at 1.2 gives a 660 × 408 pixel image, so the probe
    // lambda scales each point by 1.2 before reading it.
    editor.setSize (550, 340);
    auto params = processor.state.getChildWithName ("params");
    auto* undo = &processor.undoManager;
    auto colour = [&editor] (const juce::Identifier& id)
    { return editor.getColour (id); };

    // The drawer covers the bottom band, y 260 to 340. The horizontal thresholds and the knobs are
    // added after it, so they paint on top of it.
    ExpertDrawer drawer (&editor);
    editor.addAndMakeVisible (drawer);
    drawer.setBounds (0, 260, 550, 80);

    // The widgets are held through unique_ptr so each keeps its address while the vector grows.
    // The editor keeps pointers to its children.
    std::vector<std::unique_ptr<KestraSlider>> levels;
    // There is one level slider per signal, 48 units apart. Only the S slider's handle carries a
    // letter.
    for (auto [x, id, handle, letter] : { std::tuple { 450, ids::level_nons, ColourIds::signal_nos, "" }, std::tuple { 498, ids::level_s, ColourIds::signal_s, "S" } })
    {
        auto& s = *levels.emplace_back (std::make_unique<KestraSlider> ("level"));
        editor.addAndMakeVisible (s);
        s.setBounds (x, 30, 32, 179);
        s.hideValueLabel();
        s.setHandleIcon (letter, colour (handle));
        s.attachWithParamRange (params, id, &EditorRanges::levelRange, undo);
        s.setOrigin (EditorRanges::levelRange.min);
    }

    std::vector<std::unique_ptr<KestraSlider>> thresholds;
    struct Row
    {
        juce::Rectangle<int> bounds;
        juce::Identifier id;
        const ParameterRange* range;
        bool vertical;
        juce::Identifier handle;
        float meter;
    };
    // Each row gives a slider's bounds, parameter, range, orientation, handle colour and a fixed
    // meter reading in that range's units.
    for (const auto& row : { Row { { 0, 55, 80, 178 }, ids::brightness_threshold, &EditorRanges::brightDarkRange, true, ColourIds::slider_handle_brightness, 62.0f },
             Row { { 50, 276, 250, 30 }, ids::level_threshold, &EditorRanges::quietLoudRange, false, ColourIds::slider_handle_expert, -30.0f },
             Row { { 50, 310, 250, 30 }, ids::pitch_threshold, &EditorRanges::toneNoiseRange, false, ColourIds::slider_handle_expert, 30.0f } })
    {
        auto& s = *thresholds.emplace_back (std::make_unique<KestraSlider> ("threshold"));
        editor.addAndMakeVisible (s);
        s.setBounds (row.bounds);
        s.setBackgroundColour (colour (ColourIds::background_panel));
        s.attachWithParamRange (params, row.id, row.range, undo);
        s.setupMeter (*row.range);
        s.setVertical (row.vertical);
        // This transparent background replaces the panel colour set earlier, so it is the one the
        // picture shows.
        s.setBackgroundColour (juce::Colours::transparentBlack);
        s.setHandleIcon ({}, colour (row.handle));
        s.setValueBubbleShown (false);
        s.setMeterValue (row.meter);
    }

    std::vector<std::unique_ptr<KestraSoloButton>> solos;
    for (int x : { 456, 504 })
    {
        auto& b = *solos.emplace_back (std::make_unique<KestraSoloButton> ("solo"));
        editor.addAndMakeVisible (b);
        b.setBounds (x, 225, 20, 20);
        b.setPath (makeLetterIcon ("S", 0), colour (ColourIds::buttoncontent), colour (ColourIds::highlight), colour (ColourIds::highlight));
        b.setIconInset (3.0f);
    }
    // Only the second solo is switched on, so the picture shows one solo off and one on.
    solos.back()->setToggleState (true, juce::dontSendNotification);

    std::vector<std::unique_ptr<PathButton>> sizes;
    // The size buttons sit side by side, 18 units apart, at x 492, 510 and 528.
    int x = 492;
    for (float side : { 8.0f, 12.0f, 16.0f })
    {
        auto& b = *sizes.emplace_back (std::make_unique<PathButton> ("size"));
        editor.addAndMakeVisible (b);
        b.setBounds (x, 4, 18, 18);
        x += 18;
        b.setPath (makeSizeIconPath (side), colour (ColourIds::buttoncontent), colour (ColourIds::highlight), colour (ColourIds::highlight));
    }
    sizes.front()->iconOffsetX = 4.0f;
    // The middle size (12) is shown selected.
    sizes[1]->setToggleState (true, juce::dontSendNotification);

    std::vector<std::unique_ptr<KestraKnob>> knobs;
    for (auto [kx, id, range] : { std::tuple { 358, ids::window_ms, &EditorRanges::windowRange }, std::tuple { 465, ids::xfade_duration, &EditorRanges::crossfadeRange } })
    {
        auto& k = *knobs.emplace_back (std::make_unique<KestraKnob> ("knob"));
        editor.addAndMakeVisible (k);
        k.setBounds (kx, 284, 50, 54);
        k.attachWithParamRange (params, id, range, undo);
        k.fillColour = colour (ColourIds::bg_expertdrawer);
    }

    // The whole editor tree is painted at the default 120 % scale.
    const auto image = paintComponent (editor, 1.2f);
    writePicture (image, "widget-kit-120", 2);

    // A few places whose colours the product gives.
    auto at = [&image] (float px, float py)
    { return image.getPixelAt (juce::roundToInt (px * 1.2f), juce::roundToInt (py * 1.2f)); };
    EXPECT_COLOUR_NEAR (at (200, 100), juce::Colour (0xFFC7C7C7), 1) << "panel";
    EXPECT_COLOUR_NEAR (at (275, 300), juce::Colour (0xFF939393), 1) << "drawer";
    // The handle's height is the slider's top, y 30, plus positionOf (0.7f). The messages below
    // take that point as 0 dB.
    const auto handleY = 30.0f + levels[0]->positionOf (0.7f);
    // The probe sits 6 units left of the slider's centre (450 + 16 = 466). The tolerance of 3 is
    // wider than the panel checks, which use 1.
    EXPECT_COLOUR_NEAR (at (466 - 6, handleY), colour (ColourIds::signal_nos), 3) << "non-S handle at 0 dB";
    // The S slider's centre is 498 + 16 = 514, probed at the same height and offset.
    EXPECT_COLOUR_NEAR (at (514 - 6, handleY), colour (ColourIds::signal_s), 3) << "S handle at 0 dB";
}
} // namespace
