#pragma once

#include "framework/gui/DisplayAxis.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace zelk
{
/** An axis label queued for the current background pass. */
struct GraphLabel
{
    juce::Rectangle<float> area;
    juce::String text;
    /** A juce::Justification flag value (1 left, 2 right). */
    int justification = juce::Justification::left;
    juce::Colour colour;
};

/** A tick mark or grid line queued for the current background pass: a thin
    filled rectangle. */
struct GraphTick
{
    juce::Rectangle<float> area;
    juce::Colour colour;
};

/** Base of the editor's graph displays: a background of queued tick marks,
    grid lines and axis labels, optionally rendered once into an image at the
    screen's pixel size and reused, and wheel events routed to the component
    that should scroll. A subclass queues its items from
    paintBackgroundContents() (usually through addAxisLabel) and calls
    drawCachedBackground() from its paint(). Message thread. */
class GraphDisplay : public juce::Component
{
public:
    GraphDisplay();
    ~GraphDisplay() override;

    /** Fills the component with opaque white; subclasses replace it. */
    void paint (juce::Graphics& g) override;

    /** Mostly horizontal wheel events go to horizontalWheelTarget, all
        others to verticalWheelTarget; without a live target the event ends
        here. */
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    /** Fills the whole clip with backgroundColour unless it is transparent. */
    virtual void fillBackground (juce::Graphics& g);

    /** Returns the area unchanged; a hook for subclasses that map areas. */
    virtual juce::Rectangle<float> mapArea (juce::Rectangle<float> area);

    /** Queues this pass's ticks and labels and draws extra background.
        Empty here. */
    virtual void paintBackgroundContents (juce::Graphics& g);

    /** Stores both colours and drops the cached background, so that the
        next paint renders it anew (also when the colours did not change). */
    void setColours (const juce::Colour& background, const juce::Colour& foreground);

    void addLabel (const GraphLabel& label);

    /** Queues one tick or grid line for the value on the axis and, unless
        text is empty, one label beside it. placement (0..13) says where:
        0/1/13 ticks at the left/right edge, 2/3/11 at the top/bottom edge,
        4 to 7 vertical and 8 to 10 and 12 horizontal grid lines. Values
        outside the axis and pixels within 1 px of the plot's ends queue
        nothing. Call it from paintBackgroundContents. */
    void addAxisLabel (juce::Graphics& g,
        DisplayAxis& axis,
        float value,
        const juce::String& text,
        const float& tickLength,
        const int& placement,
        const juce::Colour& colour);

    /** One background pass, through the cached image when that is in use and
        possible. Called by the subclass's paint(). */
    void drawCachedBackground (juce::Graphics& g);

    /** Background, ruler lines, queued ticks, then queued labels. */
    void paintRuler (juce::Graphics& g);

    /** The pixel size of the cached image is limited to this per side; past
        it (or below one pixel) the background is painted uncached. */
    static constexpr int maxCachedImageSide = 16384;

    /** Labels and ticks of the current pass; every pass empties them first. */
    std::vector<GraphLabel> labels;
    std::vector<GraphTick> ticks;

    /** Receivers of wheel events; the owner assigns them. */
    juce::WeakReference<juce::Component> horizontalWheelTarget;
    juce::WeakReference<juce::Component> verticalWheelTarget;

    /** Render the background once into cachedBackground and reuse it. A
        subclass whose background changes from paint to paint turns it off. */
    bool useCachedBackground = true;
    /** The cached background at the screen's pixel size; invalid while there
        is none. */
    juce::Image cachedBackground;

    /** Width of side labels and of the margin next to them, in pixels. */
    float sideLabelWidth = 15.0f;

    /** Draw a frame line at that edge. */
    bool rulerLeft = false;
    bool rulerTop = false;
    bool rulerRight = false;
    bool rulerBottom = false;

    /** Area that ticks and grid lines refer to; a width of 0 or less stands
        for the whole component. */
    juce::Rectangle<float> plotArea;

    juce::Colour backgroundColour { juce::Colours::white };
    /** Colour that subclasses use for their axis texts. */
    juce::Colour foregroundColour { juce::Colours::black };

private:
    /** The background rendered into a new image of that pixel size. */
    void renderCachedBackground (int imageWidth, int imageHeight, float pixelScale, juce::Point<float> subPixelOffset);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GraphDisplay)
};
} // namespace zelk
