#pragma once

#include "framework/gui/PluginComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace zelk
{
/** The panel behind the expert view's controls: a flat "bg_expertdrawer"
    fill with shadows falling onto it from the display and the controls
    above its top edge. Opaque. Message thread. */
class ExpertDrawer : public juce::Component
    , public PluginComponent
{
public:
    /** `productEditor` is the editor whose scheme it paints with (not owned). */
    explicit ExpertDrawer (PluginEditor* productEditor);

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExpertDrawer)
};
} // namespace zelk
