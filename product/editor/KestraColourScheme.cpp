/*
 * A table of the product's colours in Okhsl, written into a colour scheme in table order, with the
 * tooltip background inserted right after the tooltip text. Two small helpers bind a juce::Value
 * to a property of a ValueTree, or of a DataTree's tree, for a button's toggle state.
 */
#include "product/editor/KestraColourScheme.h"

#include "framework/gui/ColourIds.h"

namespace zelk
{
// A function-local static, built on the first call; the returned reference stays valid until the
// program ends.
const std::vector<ProductColour>& getProductColours()
{
    // clang-format off
    static const std::vector<ProductColour> colours {
        { &ColourIds::background_display,       238, 23, 24 },
        { &ColourIds::background_panel,         146,  0, 80 },
        { &ColourIds::foreground_panel,         135,  4, 95 },
        { &ColourIds::bg_expertdrawer,          146,  0, 61 },
        { &ColourIds::buttoncontent,            238, 25, 20 },
        { &ColourIds::texttitle,                238, 25, 20 },
        { &ColourIds::labeltext,                238, 25, 20 },
        { &ColourIds::mixer_db_labels,          238, 25, 45 },
        { &ColourIds::highlight,                 50, 90, 70 },
        { &ColourIds::signal_s,                  40, 89, 65 },
        { &ColourIds::signalover_s,              40, 75, 50 },
        { &ColourIds::signal_nos,               208, 90, 55 },
        { &ColourIds::signalover_nos,           208, 75, 45 },
        { &ColourIds::signalunder,              238, 25, 48 },
        { &ColourIds::tooltiptext,              238, 25, 20 },
        { &ColourIds::slider_handle_brightness, 135,  4, 95 },
        { &ColourIds::slider_handle_expert,     135,  4, 81 },
        { &ColourIds::srange_max_line,           40, 89, 65 },
        { &ColourIds::signal_s_smax,             40, 89, 57 },
        { &ColourIds::signal_s_smax_over,        40, 75, 42 },
        { &ColourIds::srange_min_line,          208, 90, 75 },
        { &ColourIds::signal_s_smin,            208, 90, 67 },
        { &ColourIds::signal_s_smin_over,       208, 75, 50 },
        { &ColourIds::signal_s_under,           238, 25, 55 },
    };
    // clang-format on
    return colours;
}

void setupKestraColourScheme (ColourScheme& scheme)
{
    // Cleared first, so no framework default outlives the product's set-up.
    scheme.clear();

    // "tooltipbackground" comes between "tooltiptext" and the slider
    // handles in the product's order; setColourOkhsl never replaces it.
    for (const auto& c : getProductColours())
    {
        // The scheme converts the Okhsl triple; each entry is opaque.
        scheme.setColourOkhsl (*c.id, c.hue, c.saturation, c.lightness);
        // The ids are compared by address, so only the tooltiptext entry, which points at the same
        // identifier object, matches.
        if (c.id == &ColourIds::tooltiptext)
            scheme.setColour (ColourIds::tooltipbackground, juce::Colour (tooltipBackgroundArgb));
    }
}

juce::Value makePropertyValue (juce::ValueTree tree, const juce::Identifier& id, juce::UndoManager* undoManager)
{
    // Writes through the returned value go through the undo manager when one is given.
    return tree.getPropertyAsValue (id, undoManager);
}

juce::Value makePropertyValue (const DataTree& tree, const juce::Identifier& id, juce::UndoManager* undoManager)
{
    // Takes the tree from the DataTree; the undo manager is the one passed in.
    return makePropertyValue (tree.getTree(), id, undoManager);
}
} // namespace zelk
