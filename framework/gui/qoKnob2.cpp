/*
 * Paints the second knob look, where the arc is sized from the component's smaller side and is not
 * a fixed radius. The arc's size and radius come from two accessors that paint shares with callers
 * outside. The drawing order and the helpers mirror qoKnob's, but this paint replaces
 * qoKnob::paint entirely: no name is drawn, and the unit only appears once the arc is large
 * enough. resized keeps qoKnob's label placement and only switches the label's visibility.
 */
#include "framework/gui/qoKnob2.h"

#include "framework/gui/Fonts.h"

#include <cmath>

namespace zelk
{
namespace
{
constexpr float arcMargin = 6.0f; // the arc's box is this much smaller than the component
constexpr float handleRoom = 7.0f; // taken off the box for the handle
constexpr int labelMinimumSize = 30; // the value label shows above this size
constexpr float unitMinimumArc = 24.0f; // the unit shows above this arc size
constexpr float unitLargeArc = 36.0f;
constexpr float majorTickOut = 3.6f;
constexpr float minorTickOut = 3.0f;

void strokeArc (juce::Graphics& g, float cx, float cy, float radius, float from, float to, const juce::PathStrokeType& stroke)
{
    juce::Path arc;
    arc.addCentredArc (cx, cy, radius, radius, 0.0f, from, to, true);
    g.strokePath (arc, stroke);
}

juce::Point<float> pointAt (float cx, float cy, float radius, float angle)
{
    return { cx + radius * std::sin (angle), cy - radius * std::cos (angle) };
}
} // namespace

float qoKnob2::getArcSize() const noexcept
{
    // For a 50 × 60 component, s = 50 - 6 = 44.
    return static_cast<float> (juce::jmin (getWidth(), getHeight())) - arcMargin;
}

float qoKnob2::getArcRadius() const noexcept
{
    // With s = 44 the radius is (44 - 7) / 2 = 18.5, which leaves room for the handle and the tick
    // ends at the edge.
    return (getArcSize() - handleRoom) / 2.0f;
}

void qoKnob2::resized()
{
    qoKnob::resized();
    valueLabel.setVisible (juce::jmin (getWidth(), getHeight()) > labelMinimumSize);
}

void qoKnob2::paint (juce::Graphics& g)
{
    const auto enabled = isEnabled();
    const auto textColour = prepareTextColour();
    const auto w = static_cast<float> (getWidth());
    const auto s = getArcSize();
    const auto r = getArcRadius();
    const auto cx = w / 2.0f;
    // The arc is centred horizontally and sits at the top: for 50 × 60, the centre is (25, 22) and
    // left = 3.
    const auto cy = s / 2.0f;
    const auto left = w / 2.0f - s / 2.0f;

    // With a smaller side of 13 px or less the radius is 0 or below, and nothing is drawn.
    if (r <= 0.0f)
        return;

    g.setColour (findSchemeColour (this, "widgetrail", "backgroundbottom"));
    strokeArc (g, cx, cy, r, angleForPosition (0.0f), angleForPosition (1.0f), juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    for (const auto& mark : marks)
    {
        // Written as a negated range test so that NaN marks, which fail every comparison, are
        // skipped as well.
        if (mark.kind == RangeMark::fine || ! (mark.value >= 0.0f && mark.value <= 1.0f))
            continue;

        const auto angle = angleForPosition (mark.value);
        const bool major = mark.kind == RangeMark::major;
        // Ticks run from 1 px inside the arc out past it, by 3.6 px for major marks and 3 px for
        // others.
        g.drawLine ({ pointAt (cx, cy, r - 1.0f, angle), pointAt (cx, cy, r + (major ? majorTickOut : minorTickOut), angle) }, major ? 1.25f : 0.75f);
    }

    const auto valueAngle = angleForPosition (getValuePosition());
    const auto zeroAngle = angleForPosition (zeroPosition);
    const auto from = juce::jmin (zeroAngle, valueAngle);
    const auto to = juce::jmax (zeroAngle, valueAngle);

    if (enabled && wantsSelectionGlow())
    {
        g.setColour (findSchemeColour (this, "selectionglow", {}));
        strokeArc (g, cx, cy, r, from, to, juce::PathStrokeType (4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    g.setColour (findSchemeColour (this, enabled ? "selectionmain" : "selectiondisabled", {}));
    strokeArc (g, cx, cy, r, from, to, juce::PathStrokeType (2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    if (s > unitMinimumArc)
    {
        const auto x = static_cast<int> (std::floor (left));
        const auto width = static_cast<int> (std::ceil (left + s)) - x;
        // For s = 44 and left = 3: x = 3, width = 44, height = 42, so the text is centred at y =
        // 21, close to the arc centre at 22.
        const auto height = static_cast<int> (std::ceil (s)) - (s > unitLargeArc ? 2 : 1);
        g.setColour (textColour);
        g.setFont (getFontMedium());
        g.drawText (unit, juce::Rectangle<int> (x, 0, width, height), juce::Justification::centred, false);
    }

    if (enabled)
    {
        const auto diameter = hover ? 7.0f : 6.0f;
        g.setColour (findSchemeColour (this, "handle", {}));
        // The handle reuses the value angle that was already worked out for the arc.
        g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (pointAt (cx, cy, r, valueAngle)));
    }
}
} // namespace zelk
