#pragma once

// Shared set-up of the graph kit's tests: a small processor and editor that
// give the display its scheme colours (the framework defaults), mouse events
// built by hand, and pictures written as PNG when KESTRA_TEST_PICTURES names
// a folder.

#include "framework/gui/GraphDisplay.h"
#include "framework/gui/PluginEditor.h"
#include "framework/state/PluginProcessor.h"

#include <gtest/gtest.h>

#include <functional>

namespace graphtest
{
class TestProcessor final : public zelk::PluginProcessor
{
public:
    TestProcessor()
        : PluginProcessor (1)
    {
        initialiseState();
    }

    void releaseResources() override {}
    double getTailLengthSeconds() const override { return 0.0; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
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

/** Writes the picture as <name>.png into the folder KESTRA_TEST_PICTURES names. */
inline void writePicture (const juce::Image& image, const juce::String& name)
{
    const auto folderName = juce::SystemStats::getEnvironmentVariable ("KESTRA_TEST_PICTURES", {});

    if (folderName.isEmpty())
        return;

    const juce::File folder (folderName);
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    file.deleteFile();

    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;

    if (out.openedOk())
        png.writeImageToStream (image, out);
}

/** A mouse event on `c` at a position in c's parent's coordinates. */
inline juce::MouseEvent mouseEventAt (juce::Component& c,
    juce::Point<float> parentPosition,
    juce::ModifierKeys mods,
    juce::Point<float> parentDownPosition,
    bool wasDragged = false)
{
    const auto origin = c.getPosition().toFloat();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(),
        parentPosition - origin,
        mods,
        juce::MouseInputSource::defaultPressure,
        juce::MouseInputSource::defaultOrientation,
        juce::MouseInputSource::defaultRotation,
        juce::MouseInputSource::defaultTiltX,
        juce::MouseInputSource::defaultTiltY,
        &c,
        &c,
        now,
        parentDownPosition - origin,
        now,
        1,
        wasDragged);
}

inline juce::ModifierKeys mods (int flags)
{
    return juce::ModifierKeys (flags);
}
} // namespace graphtest
