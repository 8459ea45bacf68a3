#pragma once

// Shared set-up of the graph kit's tests: a small processor and editor that
// give the display its scheme colours (the framework defaults), mouse events
// built by hand, and pictures written as PNG when KESTRA_TEST_PICTURES names
// a folder.

#include "framework/gui/GraphDisplay.h"
#include "framework/gui/PluginEditor.h"
#include "tests/common/BareTestProcessor.h"
#include "tests/common/MouseInput.h"
#include "tests/common/TestPictures.h"

#include <gtest/gtest.h>

#include <functional>

namespace graphtest
{
class TestProcessor final : public kestra_test::BareTestProcessor
{
public:
    TestProcessor()
        : BareTestProcessor (1, true) {}
};

/** An editor of the framework base with the default colour scheme. */
class TestEditor final : public zelk::PluginEditor
{
public:
    explicit TestEditor (zelk::PluginProcessor& p)
        : PluginEditor (p)
    {
        setSize (400, 300);
    }
};

/** A display whose background pass is counted and whose contents a test
    supplies. */
class TestDisplay final : public zelk::GraphDisplay
{
public:
    void paint (juce::Graphics& g) override { drawCachedBackground (g); }

    void paintBackgroundContents (juce::Graphics& g) override
    {
        ++backgroundPasses;

        if (contents)
            contents (g);
    }

    int backgroundPasses = 0;
    std::function<void (juce::Graphics&)> contents;
};

/** Paints the component into a new image at the given pixel scale. */
inline juce::Image paintAtScale (juce::Component& c, float scale, bool withChildren = true)
{
    juce::Image image (juce::Image::ARGB,
        juce::jmax (1, juce::roundToInt (static_cast<float> (c.getWidth()) * scale)),
        juce::jmax (1, juce::roundToInt (static_cast<float> (c.getHeight()) * scale)),
        true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    c.paintEntireComponent (g, withChildren);
    return image;
}

using kestra_test::keepPicture;

/** A mouse event on `c` at a position in c's parent's coordinates. */
inline juce::MouseEvent mouseEventAt (juce::Component& c,
    juce::Point<float> parentPosition,
    juce::ModifierKeys mods,
    juce::Point<float> parentDownPosition,
    bool wasDragged = false)
{
    const auto origin = c.getPosition().toFloat();
    return kestra_test::mouseEventOn (c, parentPosition - origin, mods, juce::Time::getCurrentTime(), parentDownPosition - origin, 1, wasDragged);
}

inline juce::ModifierKeys mods (int flags)
{
    return juce::ModifierKeys (flags);
}
} // namespace graphtest
