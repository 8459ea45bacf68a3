#pragma once

#include "framework/gui/PluginComponent.h"
#include "framework/state/DataTree.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace zelk
{
/** An icon button drawn on the look-and-feel's button background, its icon
    inset by 3 px plus an extra indent and optionally shifted by a fraction of
    a pixel. When its DataTree is attached, every toggle-state change is
    written to the property through the DataTree's undo manager. Message
    thread. */
class IconButtonVT : public juce::DrawableButton
    , public PluginComponent
    , public juce::Button::Listener
{
public:
    explicit IconButtonVT (const juce::String& name);
    ~IconButtonVT() override;

    /** The icon's inset beyond the standard 3 px. */
    void setImageIndent (float indent);
    /** Shifts the icon area, pixels (right and down positive). */
    void setImageOffset (float dx, float dy);

    juce::Rectangle<float> getImageBounds() const override;
    void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override;
    void buttonStateChanged (juce::Button* button) override;
    void buttonClicked (juce::Button* button) override;

    DataTree tree; // where the toggle state goes; not attached by default
    juce::Identifier propertyId; // the property written

    /** The icon's standard inset, pixels. */
    static constexpr float standardInset = 3.0f;

private:
    float imageIndent = 0.0f;
    float imageOffsetX = 0.0f;
    float imageOffsetY = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconButtonVT)
};
} // namespace zelk
