#pragma once

#include "product/editor/PathButton.h"

namespace zelk
{
/** A PathButton with a rounded body: off, a raised panel ("foreground_panel")
    with the icon in the normal colour; on, a lit panel in the on colour with
    the icon cut out and a glow around it. Drawn directly (no cache). */
class KestraSoloButton : public PathButton
{
public:
    using PathButton::PathButton;

    /** The body's rounded rectangle for the button's state. */
    [[nodiscard]] juce::Rectangle<float> getBodyArea (bool highlighted, bool down) const noexcept;

protected:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
};
} // namespace zelk
