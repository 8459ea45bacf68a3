#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zelk
{
/** A label that shortens a too long text at its start: ".." and the longest
    tail that fits, right-justified (the end of a preset path is the part that
    tells presets apart). A text that fits is drawn as any label draws it.
    Message thread. */
class LabelLeftEllipses : public juce::Label
{
public:
    using juce::Label::Label;

    void paint (juce::Graphics& g) override;

    /** The text drawn on one line of `areaWidth` pixels in `font`, and whether
        it was shortened (it is then drawn right-justified). */
    struct FittedText
    {
        juce::String text;
        bool shortened = false;
    };
    [[nodiscard]] static FittedText fitFromStart (const juce::String& text, const juce::Font& font, float areaWidth);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabelLeftEllipses)
};
} // namespace zelk
