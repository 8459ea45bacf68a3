#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace zelk
{
/** The menu icon: three rounded bars 14 x 3 at x 3, y 3 / 8.5 / 14 in a
    20 x 20 box (even-odd winding). */
[[nodiscard]] juce::Path makeMenuIconPath();

/** The "prev preset" triangle (side 10, centred on the origin, apex up) with
    rounded corners, filled in the colour. */
[[nodiscard]] std::unique_ptr<juce::DrawablePath> makePresetUpIcon (juce::Colour colour);
/** The "next preset" triangle, apex down. */
[[nodiscard]] std::unique_ptr<juce::DrawablePath> makePresetDownIcon (juce::Colour colour);

/** The bypass button's power symbol in a 20 x 20 box: an arc of radius 6
    open at the top and a bar from the top to the centre, stroked 2 wide. */
[[nodiscard]] std::unique_ptr<juce::DrawablePath> makePowerIconDrawable (juce::Colour colour);

/** The undo arrow in a 40 x 40 box (stroke 3 with an arrowhead at its end);
    the redo arrow is its mirror image about x = 20. */
[[nodiscard]] std::unique_ptr<juce::Drawable> makeUndoRedoIcon (bool redo, juce::Colour colour);
[[nodiscard]] std::unique_ptr<juce::Drawable> makeUndoIcon (juce::Colour colour);
[[nodiscard]] std::unique_ptr<juce::Drawable> makeRedoIcon (juce::Colour colour);

/** A combo box's arrows in a 16 x 24 box: a triangle apex up over one apex
    down, with rounded corners. */
[[nodiscard]] std::unique_ptr<juce::Drawable> makeComboArrowIcon (juce::Colour colour);
} // namespace zelk
