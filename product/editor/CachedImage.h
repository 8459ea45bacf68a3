#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zelk
{
/** One drawing rendered once into an image at the display's physical pixel
    size and blitted on every paint until its size or its tag changes.
    Message thread; lives as long as the component that paints it. */
struct CachedImage
{
    int tag = 0; // the tag of the drawing the image holds
    bool clear = false; // clear the image to transparent before drawing
    std::unique_ptr<juce::Image> image; // absent until the first paint
};

/** A drawing for the cache: draws through the graphics it is given, in the
    coordinates the paint function names. */
using CachedDrawing = std::function<void (juce::Graphics&)>;

/** Paints `area` of `component` (the whole component when the area is
    narrower than 1 px) through the cache. The drawing draws in the
    component's coordinates; the image is laid on the physical pixel grid of
    the nearest enclosing plug-in editor, so a blit is a plain copy. It is
    rendered again only when its pixel size or the tag changes. */
void paintCached (CachedImage& cache, juce::Component& component, juce::Graphics& g, const CachedDrawing& drawing, int tag, juce::Rectangle<int> area);

/** The fixed-size form: an always cleared image of width × height logical
    pixels at the display's scale, drawn at (x, y). The drawing draws in
    (0, 0, width, height). */
void paintCachedSized (CachedImage& cache, juce::Graphics& g, float width, float height, float x, float y, const CachedDrawing& drawing, int tag);

/** The outline of `text` (usually one letter) laid out in one line at the
    origin, 16 px high, from the embedded typefaces (styleFlags as
    juce::Font: 1 bold, 2 italic, 4 underlined). Place it by its bounds,
    never by the origin: the origin is the text's baseline start. */
[[nodiscard]] juce::Path makeLetterIcon (const juce::String& text, int styleFlags);

/** The engraved look: the blur of a 1 px shadow offset 1 px down, seen only
    inside `path` (a dark edge along its top). */
void drawInnerShadow (juce::Graphics& g, const juce::Path& path, juce::Colour colour);
} // namespace zelk
