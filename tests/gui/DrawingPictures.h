#pragma once

// Pictures painted by the drawing tests: a white canvas, pixel probes, and
// PNG copies in the folder named by KESTRA_TEST_PICTURES (when set) to look at.

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace kestra_test
{
inline juce::Image paintPicture (int width, int height, float scale, const std::function<void (juce::Graphics&)>& paint)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::white);
    g.addTransform (juce::AffineTransform::scale (scale));
    paint (g);
    return image;
}

inline void keepPicture (const juce::Image& image, const juce::String& name)
{
    const auto folderName = juce::SystemStats::getEnvironmentVariable ("KESTRA_TEST_PICTURES", {});

    if (folderName.isEmpty())
        return;

    const juce::File folder (folderName);
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    file.deleteFile();

    if (juce::FileOutputStream out (file); out.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, out);
}

// The pixel's colour at a point given in the picture's unscaled units.
inline juce::Colour probe (const juce::Image& image, float scale, float x, float y)
{
    return image.getPixelAt (static_cast<int> (x * scale), static_cast<int> (y * scale));
}

// Closer to the given colour than to white, in every channel.
inline bool looksLike (juce::Colour seen, juce::Colour wanted)
{
    const auto near = [] (juce::uint8 a, juce::uint8 b) { return std::abs (static_cast<int> (a) - static_cast<int> (b)) <= 40; };
    return near (seen.getRed(), wanted.getRed()) && near (seen.getGreen(), wanted.getGreen()) && near (seen.getBlue(), wanted.getBlue());
}
} // namespace kestra_test
