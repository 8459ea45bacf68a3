/*
 * Base component for graph displays whose background is rebuilt in passes from queued tick and
 * label records. drawCachedBackground runs a pass: it empties labels and ticks, lets
 * paintBackgroundContents queue items (usually through addAxisLabel), then paintRuler draws
 * background, ruler strips, ticks and labels in that order. With caching on, the pass renders into
 * an image sized in physical pixels of the editor's space, and later paints only blit that image
 * scaled. The image is rendered again only when it is invalid or its pixel size changes, so a
 * change of content must clear cachedBackground, as setColours does.
 */
#include "framework/gui/GraphDisplay.h"

#include "framework/gui/ColourIds.h"
#include "framework/gui/Fonts.h"
#include "framework/gui/PluginEditor.h"

#include <cmath>
#include <limits>

namespace zelk
{
namespace
{
constexpr int defaultWidth = 600;
constexpr int defaultHeight = 400;

// The ruler strips lie mostly outside the component and leave this much of a
// line inside it.
constexpr float rulerStripOutside = 2.0f;
constexpr float rulerStripThickness = 2.5f;
constexpr float rulerAlpha = 0.1f;

// Grid lines are the given colour moved this far toward the display's
// background, so that they recede behind the tick marks.
constexpr float gridColourProportion = 0.6f;

constexpr float tickThickness = 0.375f;
constexpr float gridThickness = 0.75f;
constexpr float thinGridThickness = 0.4f;
constexpr float labelHeight = 10.0f;
constexpr float bottomLabelWidth = 32.0f;
// Horizontal labels stop this far short of the axis end so that the last
// one does not run into the corner.
constexpr float labelEndClearance = 8.0f;

/** The floor and ceiling of a pixel edge as an image coordinate; values at or
    beyond 2^31 become the largest int (the caller rejects the size anyway). */
int toImageCoordinate (double v) noexcept
{
    // The negated comparisons also catch NaN: a NaN span fails both tests and becomes the largest
    // int, which the caller rejects.
    if (! (v < static_cast<double> (std::numeric_limits<int>::max())))
        return std::numeric_limits<int>::max();
    if (! (v > static_cast<double> (std::numeric_limits<int>::min())))
        return std::numeric_limits<int>::min();
    return static_cast<int> (v);
}

int imageSpan (int position, int length, double pixelScale) noexcept
{
    // Flooring the start and ceiling the end covers every partly touched device pixel; e.g.
    // position 3, length 10 and scale 1.5 give ceil (19.5) - floor (4.5) = 16 pixels, not 15.
    const auto span = std::ceil ((static_cast<double> (position) + length) * pixelScale)
                      - std::floor (static_cast<double> (position) * pixelScale);
    return toImageCoordinate (span);
}

float physicalScaleOf (juce::Graphics& g)
{
    return g.getInternalContext().getPhysicalPixelScaleFactor();
}
} // namespace

GraphDisplay::GraphDisplay()
{
    setSize (defaultWidth, defaultHeight);
    // Opaque tells JUCE that paint covers every pixel, which the white fill does.
    setOpaque (true);
}

GraphDisplay::~GraphDisplay() = default;

void GraphDisplay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
}

void GraphDisplay::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Equal horizontal and vertical deltas count as vertical.
    auto* target = std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? horizontalWheelTarget.get()
                                                                     : verticalWheelTarget.get();

    // A display named as its own target would call itself for ever.
    if (target != nullptr && target != this)
        target->mouseWheelMove (e, wheel);
}

void GraphDisplay::fillBackground (juce::Graphics& g)
{
    if (backgroundColour.getAlpha() != 0)
        g.fillAll (backgroundColour);
}

juce::Rectangle<float> GraphDisplay::mapArea (juce::Rectangle<float> area)
{
    return area;
}

void GraphDisplay::paintBackgroundContents (juce::Graphics&)
{
}

void GraphDisplay::setColours (const juce::Colour& background, const juce::Colour& foreground)
{
    backgroundColour = background;
    foregroundColour = foreground;
    // An empty image is invalid, which makes the next drawCachedBackground render the background
    // anew.
    cachedBackground = {};
    repaint();
}

void GraphDisplay::addLabel (const GraphLabel& label)
{
    labels.push_back (label);
}

void GraphDisplay::addAxisLabel (juce::Graphics& g,
    DisplayAxis& axis,
    float value,
    const juce::String& text,
    const float& tickLength,
    const int& placement,
    const juce::Colour& colour)
{
    const auto v = static_cast<double> (value);

    // Values outside the axis range queue nothing, not even a tick.
    if (v < axis.min || v > axis.max)
        return;

    const double values[1] = { v };
    float pixels[1] = {};
    axis.valuesToPixels (values, pixels, 1);
    auto p = pixels[0];

    // Snap to the device pixel grid where that is a whole or half pixel, so
    // that thin lines stay crisp; other scales draw where the value falls.
    const auto pixelScale = physicalScaleOf (g);

    // E.g. at scale 2, a pixel of 10.8 snaps to 10.5, which lands on a whole device pixel.
    if (pixelScale == 1.0f)
        p = std::floor (p);
    else if (pixelScale == 2.0f)
        p = std::floor (2.0f * p) / 2.0f;

    const auto W = static_cast<float> (getWidth());
    // A plotArea width of 0 or less means the whole component is used as the reference.
    const auto usePlotArea = plotArea.getWidth() > 0.0f;
    const auto X0 = usePlotArea ? plotArea.getX() : 0.0f;
    const auto Y0 = usePlotArea ? plotArea.getY() : 0.0f;
    const auto Wp = usePlotArea ? plotArea.getWidth() : W;
    const auto H = usePlotArea ? plotArea.getHeight() : static_cast<float> (getHeight());

    // Placements 2 to 7 and 11 sit along the x axis and are checked against the width; all others
    // are checked against the height.
    const auto alongX = (placement >= 2 && placement <= 7) || placement == 11;
    const auto extent = alongX ? Wp : H;

    // A NaN pixel also fails this test and queues nothing.
    if (! (p > 1.0f && p < extent - 1.0f) || placement < 0 || placement > 13)
        return;

    const auto L = tickLength;
    const auto S = sideLabelWidth;
    // M is the axis's far pixel end; several placements drop labels within 8 px of it so the last
    // label stays clear of the corner.
    const auto M = std::max (axis.pixelStart, axis.pixelEnd);
    const auto isGrid = (placement >= 4 && placement <= 10) || placement == 12;
    // Grid placements take the colour moved 60% towards the scheme's display background; plain
    // ticks keep the given colour.
    const auto lineColour = isGrid ? colour.interpolatedWith (findSchemeColour (this, ColourIds::dispbackground, {}), gridColourProportion)
                                   : colour;

    // The tick is always queued, and the label only when text is not empty; both go into this
    // pass's vectors.
    const auto queue = [&] (juce::Rectangle<float> tick, juce::Rectangle<float> labelArea, juce::Justification::Flags justification)
    {
        ticks.push_back ({ tick, lineColour });

        if (text.isNotEmpty())
            labels.push_back ({ labelArea, text, justification, colour });
    };

    const auto left = juce::Justification::left;
    const auto right = juce::Justification::right;

    switch (placement)
    {
        case 0:
            queue ({ 0.0f, p, L, tickThickness }, { 0.0f, p + 0.5f, S, labelHeight }, right);
            break;
        case 1:
            if (p < M - labelEndClearance)
                queue ({ W - L, p, L, tickThickness }, { W - S, p + 0.5f, S, labelHeight }, left);
            break;
        case 2:
            queue ({ p, 0.0f, tickThickness, L }, { p + 1.0f, 5.0f, bottomLabelWidth, labelHeight }, left);
            break;
        case 3:
            queue ({ p, H - L, tickThickness, L }, { p + 2.0f, H - 14.0f, bottomLabelWidth, labelHeight }, left);
            break;
        case 4:
            if (p < W - S)
                queue ({ p, 0.0f, gridThickness, H - L }, { p + 2.0f, H - 10.0f, bottomLabelWidth, labelHeight }, left);
            break;
        case 5:
            queue ({ p, Y0, thinGridThickness, H - L }, { p + 2.0f, H - 10.0f, bottomLabelWidth, labelHeight }, left);
            break;
        case 6:
            if (p > S + 2.0f && p < W - S)
                queue ({ p, 0.0f, gridThickness, H - L }, { p + 2.0f, H - 10.0f, bottomLabelWidth, labelHeight }, left);
            break;
        case 7:
            if (p > S + 2.0f && p < W - S)
                queue ({ p, Y0, thinGridThickness, H - L }, { p + 2.0f, H - 10.0f, bottomLabelWidth, labelHeight }, left);
            break;
        case 8:
            if (p < M - labelEndClearance)
                queue ({ 0.0f, std::floor (p - 0.5f), W - L, gridThickness }, { W - S - 2.0f, p + 0.5f, S, labelHeight }, right);
            break;
        case 9:
            // A bare grid line: never labelled.
            ticks.push_back ({ { X0, p - 0.1f, Wp - L, thinGridThickness }, lineColour });
            break;
        case 10:
            if (p < M - labelEndClearance)
                queue ({ S + 2.0f, std::floor (p - 0.5f), W - L - (S + 2.0f), gridThickness }, { W - S - 2.0f, p + 0.5f, S, labelHeight }, right);
            break;
        case 11:
            queue ({ p, H - L, tickThickness, L }, { p + 2.0f, H - 10.0f, bottomLabelWidth, labelHeight }, left);
            break;
        case 12:
            if (p < M - labelEndClearance)
                queue ({ S + 2.0f, p, W - L - (S + 2.0f), gridThickness }, { W - S - 2.0f, p + 0.5f, S, labelHeight }, right);
            break;
        case 13:
            queue ({ W - L, p, L, tickThickness }, { W - S - 0.5f, p + 0.5f, S, labelHeight }, right);
            break;
        default:
            break;
    }
}

void GraphDisplay::drawCachedBackground (juce::Graphics& g)
{
    // The uncached pass paints straight into the given context, at whatever scale it has.
    const auto paintUncached = [this, &g]
    {
        labels.clear();
        ticks.clear();
        paintBackgroundContents (g);
        paintRuler (g);
    };

    if (! useCachedBackground)
    {
        paintUncached();
        return;
    }

    const auto pixelScale = physicalScaleOf (g);

    // The image is sized and aligned in the editor's space so that its pixels
    // fall on the screen's pixels, whatever scaling the shell applies above.
    juce::Component* space = findParentComponentOfClass<PluginEditor>();

    if (space == nullptr)
        space = getTopLevelComponent();

    // The display's bounds in the editor's coordinates, so that the image aligns with that space's
    // pixels; a display that is its own top level uses its local bounds.
    const auto area = space == this ? getLocalBounds() : space->getLocalArea (this, getLocalBounds());
    const auto imageWidth = imageSpan (area.getX(), area.getWidth(), pixelScale);
    const auto imageHeight = imageSpan (area.getY(), area.getHeight(), pixelScale);

    // JUCE refuses an empty image, and a display blown up past any screen
    // would cost a huge allocation: paint those straight onto the screen.
    if (imageWidth < 1 || imageHeight < 1 || imageWidth > maxCachedImageSide || imageHeight > maxCachedImageSide)
    {
        cachedBackground = {};
        paintUncached();
        return;
    }

    // A new render happens only for a missing image or a changed pixel size; changed contents at
    // the same size keep the old image.
    if (! cachedBackground.isValid() || cachedBackground.getWidth() != imageWidth || cachedBackground.getHeight() != imageHeight)
    {
        const auto scaledX = static_cast<double> (area.getX()) * pixelScale;
        const auto scaledY = static_cast<double> (area.getY()) * pixelScale;
        // The fractional part of the scaled origin; e.g. x = 3 at scale 1.5 gives 4.5, an offset
        // of 0.5, so the image's pixels match the screen's.
        const juce::Point<float> subPixelOffset { static_cast<float> (scaledX - std::floor (scaledX)),
            static_cast<float> (scaledY - std::floor (scaledY)) };
        renderCachedBackground (imageWidth, imageHeight, pixelScale, subPixelOffset);
    }

    if (! cachedBackground.isValid() || g.isClipEmpty())
        return;

    const juce::Graphics::ScopedSaveState saved (g);
    // Full opacity and low-quality resampling draw the image's pixels unchanged, since it already
    // matches the device pixel size.
    g.setOpacity (1.0f);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    // The scale maps image pixels back to component units; e.g. a width of 400 with an 800-pixel
    // image gives 0.5.
    g.drawImageTransformed (cachedBackground,
        juce::AffineTransform::scale (static_cast<float> (getWidth()) / static_cast<float> (cachedBackground.getWidth()),
            static_cast<float> (getHeight()) / static_cast<float> (cachedBackground.getHeight())));
}

void GraphDisplay::renderCachedBackground (int imageWidth, int imageHeight, float pixelScale, juce::Point<float> subPixelOffset)
{
    // Cleared, so that a transparent background shows nothing underneath
    // rather than whatever the allocation held.
    cachedBackground = juce::Image (juce::Image::ARGB, imageWidth, imageHeight, true);

    juce::Graphics ig (cachedBackground);
    // Scaling first and then translating keeps the sub-pixel offset in device pixels.
    ig.addTransform (juce::AffineTransform::scale (pixelScale).translated (subPixelOffset));

    if (backgroundColour.getAlpha() != 0)
        ig.fillAll (backgroundColour);

    // Each render starts from empty queues, so items from earlier passes are not drawn twice.
    labels.clear();
    ticks.clear();
    paintBackgroundContents (ig);
    paintRuler (ig);
}

void GraphDisplay::paintRuler (juce::Graphics& g)
{
    // The background goes down first, so that the strips, ticks and labels paint over it.
    fillBackground (g);

    if (rulerLeft || rulerTop || rulerRight || rulerBottom)
    {
        const auto W = static_cast<float> (getWidth());
        const auto H = static_cast<float> (getHeight());
        // With a 2.5 px strip and 2 px outside, 0.5 px of each ruler line falls inside the
        // component.
        const auto inside = rulerStripThickness - rulerStripOutside;
        juce::Path path;

        if (rulerLeft)
            path.addRectangle (-rulerStripOutside, 0.0f, rulerStripThickness, H);
        if (rulerRight)
            path.addRectangle (W - inside, 0.0f, rulerStripThickness, H);
        if (rulerTop)
            path.addRectangle (0.0f, -rulerStripOutside, W, rulerStripThickness);
        if (rulerBottom)
            path.addRectangle (0.0f, H - inside, W, rulerStripThickness);

        if (! path.isEmpty())
        {
            // The strips use the scheme's ruler colour at 10% alpha.
            g.setColour (findSchemeColour (this, ColourIds::dispruler, {}).withAlpha (rulerAlpha));
            g.fillPath (path);
        }
    }

    for (const auto& tick : ticks)
    {
        g.setColour (tick.colour);
        g.fillRect (tick.area);
    }

    // Labels use the embedded small font, height 10.
    g.setFont (getFontSmall());

    for (const auto& label : labels)
    {
        g.setColour (label.colour);
        // Passing false means that text too long for its area is not shortened with an ellipsis.
        g.drawText (label.text, label.area, juce::Justification (label.justification), false);
    }
}
} // namespace zelk
