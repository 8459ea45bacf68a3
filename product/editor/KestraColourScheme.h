#pragma once

#include "framework/gui/ColourScheme.h"
#include "framework/state/DataTree.h"

#include <juce_data_structures/juce_data_structures.h>

namespace zelk
{
/** One product colour: the id and its Okhsl value (hue in degrees,
    saturation and lightness in percent, opaque). */
struct ProductColour
{
    const juce::Identifier* id;
    int hue, saturation, lightness;
};

/** The product's colours in the order they are set ("tooltipbackground",
    set directly, is not among them: see tooltipBackgroundArgb). */
[[nodiscard]] const std::vector<ProductColour>& getProductColours();

/** The product's tooltip background, ARGB. */
inline constexpr juce::uint32 tooltipBackgroundArgb = 0xFFFFE8BEu;

/** Empties the scheme (the framework's defaults are gone from here on) and
    enters the product's colours. Called by each product editor after the
    editor base has loaded the scheme file and before the editor loads it
    again, so that the file's entries win. */
void setupKestraColourScheme (ColourScheme& scheme);

/** A value bound to property `id` of the tree: writes go through the
    undo manager (when not null) and changes of the property reach the
    value's listeners. Used to bind a button's toggle state. */
[[nodiscard]] juce::Value makePropertyValue (juce::ValueTree tree, const juce::Identifier& id, juce::UndoManager* undoManager);
/** The same on a DataTree's tree and undo manager. */
[[nodiscard]] juce::Value makePropertyValue (const DataTree& tree, const juce::Identifier& id, juce::UndoManager* undoManager);
} // namespace zelk
