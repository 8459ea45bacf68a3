#pragma once

#include "framework/gui/qoKnobVT.h"

namespace zelk
{
/** The second knob look: the arc fills the component (it scales with it), no
    name, the unit in the centre once there is room (the arc more than 24 px
    across), and the value label only above 30 px. The product's knob derives
    from it. Message thread. */
class qoKnob2 : public qoKnobVT
{
public:
    using qoKnobVT::qoKnobVT;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The arc's size s (min(width, height) - 6) and radius (s - 7) / 2. */
    [[nodiscard]] float getArcSize() const noexcept;
    [[nodiscard]] float getArcRadius() const noexcept;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (qoKnob2)
};
} // namespace zelk
