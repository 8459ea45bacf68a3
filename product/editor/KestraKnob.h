#pragma once

#include "product/editor/CachedImage.h"

#include "framework/gui/qoKnob2.h"

namespace zelk
{
/** The expert view's rotary knob (window, crossfade): an engraved 240-degree
    groove on the drawer's fill, a value arc in "highlight", the unit in the
    middle and an editable value field below. Double-click resets to the
    default (no popup); arrow keys step 1 plain unit, 0.1 with Ctrl. The
    groove is rendered once per pixel size into a cached image. Message
    thread. */
class KestraKnob : public qoKnob2
{
public:
    explicit KestraKnob (const juce::String& knobName);
    ~KestraKnob() override;

    /** Fill behind the groove ("bg_expertdrawer"); set before the first
        paint (the groove image is cached). */
    juce::Colour fillColour;

    /** Geometry of the knob for its size: the arc's box D, its radius R and
        centre. */
    struct Geometry
    {
        float size, diameter, radius;
        juce::Point<float> centre;
        float left; // x of the arc's box
    };
    [[nodiscard]] Geometry getGeometry() const noexcept;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

private:
    CachedImage knobCache;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KestraKnob)
};
} // namespace zelk
