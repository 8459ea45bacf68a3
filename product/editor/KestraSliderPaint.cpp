// KestraSlider's painting: the cached track, the value bar or the split
// meter, the value bubble and the cached handle.

#include "product/editor/KestraSlider.h"

#include "framework/gui/ColourIds.h"
#include "framework/gui/PluginComponent.h"

#include <algorithm>
#include <cmath>

namespace zelk
{
namespace
{

constexpr float meterThickness = 8.0f; // track and meter bar, px
constexpr float plainThickness = 2.0f; // track without a meter, px
constexpr float valueBarWidth = 6.0f; // value bar without a meter, px
constexpr float meterHalfWidth = 4.0f; // px
constexpr float peakMarkerThickness = 1.6f; // px
constexpr float bubbleFontHeight = 15.0f;
constexpr float bubbleGap = 12.0f; // px between the bubble's right edge and the centre line
constexpr float barHandleLength = 18.0f, barHandleThickness = 2.2f; // the meter sliders' handle, px
constexpr float roundHandleRadius = 8.0f; // px
constexpr float handleLetterBox = 8.0f; // px
const juce::Colour trackFill = juce::Colours::black.withAlpha (static_cast<juce::uint8> (26));
const juce::Colour engraving = juce::Colours::black.withAlpha (static_cast<juce::uint8> (128));
const juce::Colour handleShadowColour = juce::Colours::black.withAlpha (static_cast<juce::uint8> (102));

// Rounded caps extend the stroke by half its thickness past each end.
const juce::PathStrokeType roundedStroke (float thickness)
{
    return { thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded };
}
} // namespace

void KestraSlider::paint (juce::Graphics& g)
{
    // Meter sliders use an 8 px track, others 2 px.
    const auto thickness = hasMeter ? meterThickness : plainThickness;
    const auto cx = static_cast<float> (getWidth()) / 2.0f;
    const auto cy = static_cast<float> (getHeight()) / 2.0f;
    const auto handlePos = positionOf (static_cast<float> (getValue()));
    const auto handleCentre = vertical ? juce::Point<float> (cx, handlePos) : juce::Point<float> (handlePos, cy);

    // Order matters: the track, then the bar or meter, then the bubble, with the handle drawn last
    // on top.
    paintTrack (g, thickness);

    const bool enabled = isEnabledWithParent();
    auto labelColour = findSchemeColour (this, zelk::ColourIds::labeltext, {});
    // A disabled slider's label text is drawn at half alpha.
    if (! enabled)
        labelColour = labelColour.withAlpha (static_cast<juce::uint8> (128));
    valueLabel.setColour (juce::Label::textColourId, labelColour);

    if (hasMeter)
        paintMeter (g, handlePos, enabled);
    else
        paintValueBar (g, handleCentre, enabled);

    if (vertical && hasMeter && showValueBubble)
        paintValueBubble (g, handlePos);

    // A disabled slider shows no handle.
    if (enabled)
        paintHandle (g, handleCentre);
}

void KestraSlider::paintTrack (juce::Graphics& g, float thickness)
{
    const auto cx = static_cast<float> (getWidth()) / 2.0f;
    const auto cy = static_cast<float> (getHeight()) / 2.0f;
    // The track thickness plus 1 px on each side.
    const auto box = thickness + 2.0f;

    juce::Rectangle<int> area;
    // Only a transparent background limits the cached area to the track's box, including caps
    // reaching box/2 past each end; otherwise the area is left empty. Example: box 10, start 10,
    // length 176 gives 5..191 along the track.
    if (backgroundColour.getAlpha() == 0)
    {
        const auto along = juce::Range<float> (trackStart - box / 2.0f, trackStart - box / 2.0f + trackLength + box);
        const auto across = juce::Range<float> ((vertical ? cx : cy) - box / 2.0f, (vertical ? cx : cy) + box / 2.0f);
        const auto r = vertical ? juce::Rectangle<float> (across.getStart(), along.getStart(), across.getLength(), along.getLength())
                                : juce::Rectangle<float> (along.getStart(), across.getStart(), along.getLength(), across.getLength());
        area = r.getSmallestIntegerContainer();
    }

    paintCached (
        trackCache, *this, g, [this, thickness, cx, cy] (juce::Graphics& ig)
        {
        ig.fillAll (backgroundColour);

        juce::Path line;
        if (vertical)
            line.startNewSubPath (cx, positionOf (0.0f)), line.lineTo (cx, positionOf (1.0f));
        else
            line.startNewSubPath (positionOf (0.0f), cy), line.lineTo (positionOf (1.0f), cy);

        juce::Path shape;
        roundedStroke (thickness).createStrokedPath (shape, line);
        ig.setColour (trackFill);
        ig.fillPath (shape);
        // The stroked track is engraved with the half-alpha black engraving colour.
        drawInnerShadow (ig, shape, engraving); },
        0,
        area);
}

void KestraSlider::paintValueBar (juce::Graphics& g, juce::Point<float> handleCentre, bool enabled)
{
    // The bar runs from the origin to the handle centre, in either direction.
    const auto origin = positionOf (originPosition);
    juce::Path line;
    if (vertical)
        line.startNewSubPath (handleCentre.x, origin);
    else
        line.startNewSubPath (origin, handleCentre.y);
    line.lineTo (handleCentre);

    juce::Path shape;
    roundedStroke (valueBarWidth).createStrokedPath (shape, line);
    // A 1 px glow in the handle colour is drawn first, under the fill.
    juce::DropShadow (handleColour, 1, {}).drawForPath (g, shape);
    g.setColour (enabled ? handleColour : findSchemeColour (this, zelk::ColourIds::selectiondisabled, {}));
    g.fillPath (shape);
}

// S is the handle's along-track pixel; R, V and O are those of the meter level, the peak and the
// origin.
void KestraSlider::paintMeter (juce::Graphics& g, float S, bool enabled)
{
    const auto cx = static_cast<float> (getWidth()) / 2.0f;
    const auto cy = static_cast<float> (getHeight()) / 2.0f;
    const auto c = vertical ? cx : cy; // cross-track centre
    const auto w = meterHalfWidth;
    const auto O = positionOf (originPosition);
    const auto R = meterPosition (meterValue);
    const auto V = meterPosition (peakDisplay);

    // A rectangle across the track between two along-track pixels.
    auto span = [this, c, w] (float a, float b)
    {
        const auto lo = std::min (a, b), len = std::abs (b - a);
        return vertical ? juce::Rectangle<float> (c - w, lo, 2.0f * w, len) : juce::Rectangle<float> (lo, c - w, len, 2.0f * w);
    };
    auto addPeak = [&] (juce::Path& p)
    {
        p.addRectangle (span (V - peakMarkerThickness / 2.0f, V + peakMarkerThickness / 2.0f));
    };
    const auto disabledColour = findSchemeColour (this, zelk::ColourIds::selectiondisabled, {});

    // Non-S part: from the origin (rounded end) to the handle or the meter
    // end, whichever is nearer the origin (flat end).
    {
        juce::Path p;
        // U is whichever of handle and level lies nearer the origin: vertical pixels grow
        // downward, so max picks the lower one, and horizontally min picks the left one. Example:
        // handle at 60, level at 100 gives U = 100.
        const auto U = vertical ? std::max (S, R) : std::min (S, R);
        // Nothing is drawn while the meter sits at its minimum.
        if (meterMin < meterValue)
        {
            if (vertical)
            {
                p.startNewSubPath (c - w, U);
                p.lineTo (c + w, U);
                p.lineTo (c + w, O);
                // The arc from half pi to 1.5 pi, right through bottom to left, rounds the origin
                // end with a half circle.
                p.addCentredArc (c, O, w, w, 0.0f, juce::MathConstants<float>::halfPi, 1.5f * juce::MathConstants<float>::pi);
            }
            else
            {
                p.startNewSubPath (U, c - w);
                p.lineTo (U, c + w);
                p.lineTo (O, c + w);
                p.addCentredArc (O, c, w, w, 0.0f, juce::MathConstants<float>::pi, juce::MathConstants<float>::twoPi);
            }
            p.closeSubPath();
        }

        // The peak is drawn with the part it lies on, but not on this part's flat end or at the
        // meter minimum.
        const bool peakOnNonSSide = vertical ? V > S : V <= S;
        if (peakOnNonSSide && V != U && meterMin < peakDisplay)
            addPeak (p);

        if (! p.isEmpty())
        {
            // Disabled, the glow takes the grey too: the S part's glow is
            // drawn over its fill and would otherwise hide the grey.
            const auto colour = enabled ? findSchemeColour (this, zelk::ColourIds::signal_nos, {}) : disabledColour;
            // The glow is drawn first and the fill on top.
            juce::DropShadow (colour, 1, {}).drawForPath (g, p);
            g.setColour (colour);
            g.fillPath (p);
        }
    }

    // S part: from the handle to the meter end, when the meter passes the
    // handle; a full meter ends in a half circle.
    {
        juce::Path p;
        // The S part exists only once the level has passed the handle, away from the origin.
        if (vertical ? S > R : S < R)
        {
            // A full meter rounds its far end; below full, the S part is a flat rectangle.
            if (meterValue >= meterMax)
            {
                if (vertical)
                {
                    p.startNewSubPath (c + w, S);
                    p.lineTo (c - w, S);
                    p.lineTo (c - w, R);
                    // 1.5 pi to 2.5 pi runs from the left over the top to the right: the top half
                    // circle.
                    p.addCentredArc (c, R, w, w, 0.0f, 1.5f * juce::MathConstants<float>::pi, juce::MathConstants<float>::twoPi + juce::MathConstants<float>::halfPi);
                }
                else
                {
                    p.startNewSubPath (S, c - w);
                    p.lineTo (S, c + w);
                    p.lineTo (R, c + w);
                    p.addCentredArc (R, c, w, w, 0.0f, juce::MathConstants<float>::pi, 0.0f);
                }
                p.closeSubPath();
            }
            else
            {
                p.addRectangle (span (S, R));
            }
        }

        const bool peakOnSSide = vertical ? V <= S : V > S;
        // V <= S when vertical means a peak exactly at the handle belongs to the S part.
        if (peakOnSSide && V != R)
            addPeak (p);

        if (! p.isEmpty())
        {
            const auto colour = enabled ? findSchemeColour (this, zelk::ColourIds::signal_s, {}) : disabledColour;
            g.setColour (colour);
            g.fillPath (p);
            // Here the glow follows the fill and covers it, which is why the non-S part greys its
            // glow too.
            juce::DropShadow (colour, 1, {}).drawForPath (g, p);
        }
    }
}

void KestraSlider::paintValueBubble (juce::Graphics& g, float handlePos)
{
    if (range == nullptr)
        return;

    const auto text = range->valueToText (range->fromNormalised (static_cast<float> (getValue())));
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (juce::Font (bubbleFontHeight), text, 0.0f, 0.0f);
    juce::Path path;
    glyphs.createPath (path);
    if (path.isEmpty())
        return;

    const auto b = path.getBounds();
    const auto cx = static_cast<float> (getWidth()) / 2.0f;
    // The text sits left of the centre line, its right edge 12 px from it and its vertical centre
    // on the handle.
    path.applyTransform (juce::AffineTransform::translation (cx - bubbleGap - b.getRight(), handlePos - b.getCentreY()));
    g.setColour (findSchemeColour (this, zelk::ColourIds::labeltext, {}));
    g.fillPath (path);
}

void KestraSlider::paintHandle (juce::Graphics& g, juce::Point<float> centre)
{
    // 32x32 for the round handle; the bar handle gets 32x20 or 20x32, longer across the track.
    const auto areaW = hasMeter ? (vertical ? 32.0f : 20.0f) : 32.0f;
    const auto areaH = hasMeter ? (vertical ? 20.0f : 32.0f) : 32.0f;

    // The image holds no position and is placed centred on the handle each paint; setHandleIcon
    // and setVertical drop it so it is drawn anew.
    paintCachedSized (
        handleCache, g, areaW, areaH, centre.x - areaW / 2.0f, centre.y - areaH / 2.0f, [this, areaW, areaH] (juce::Graphics& ig)
        {
        const auto mid = juce::Point<float> (areaW / 2.0f, areaH / 2.0f);
        juce::Path shape;
        if (hasMeter)
        {
            const auto bw = vertical ? barHandleLength : barHandleThickness;
            const auto bh = vertical ? barHandleThickness : barHandleLength;
            // An 18 x 2.2 px bar across the track, with a corner radius of half its thickness so
            // its ends are round.
            shape.addRoundedRectangle (mid.x - bw / 2.0f, mid.y - bh / 2.0f, bw, bh, barHandleThickness / 2.0f);
        }
        else
        {
            shape.addEllipse (mid.x - roundHandleRadius, mid.y - roundHandleRadius, 2.0f * roundHandleRadius, 2.0f * roundHandleRadius);
        }

        juce::DropShadow (handleShadowColour, 3, { 1, 2 }).drawForPath (ig, shape);
        ig.setColour (handleColour);
        ig.fillPath (shape);

        if (! hasMeter && handleIcon.isNotEmpty())
        {
            auto letter = makeLetterIcon (handleIcon, juce::Font::bold);
            if (! letter.isEmpty())
            {
                const auto box = juce::Rectangle<float> (handleLetterBox, handleLetterBox).withCentre (mid);
                // The letter is scaled to fit an 8 px square centred in the handle, aspect kept,
                // then engraved rather than filled.
                letter.applyTransform (letter.getTransformToScaleToFit (box, true, juce::Justification::centred));
                drawInnerShadow (ig, letter, engraving);
            }
        } },
        0);
}
} // namespace zelk
