#pragma once

// Shared helpers of the product editor's widget tests: an injected clock, a
// picture writer and pixel probes.

#include "framework/gui/ColourScheme.h"
#include "framework/gui/PluginEditor.h"
#include "platform/HighResolutionClock.h"
#include "product/editor/KestraColourScheme.h"
#include "product/processor/KestraAudioProcessor.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace juce
{
// JUCE's own message dispatch (the body of its message loop).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace kestra_test
{
/** Delivers every message waiting for the message thread (posted calls,
    asynchronous slider notifications). */
inline void pumpMessages()
{
    for (int i = 0; i < 10000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

/** Replaces the editor's high-resolution clock while it lives; tests move
    it with `now`. */
struct ScopedTestClock
{
    static inline double now = 1000.0; // s

    ScopedTestClock()
    {
        zelk::platform::setHighResolutionClockForTesting ([]() noexcept
            { return now; });
    }
    ~ScopedTestClock() { zelk::platform::setHighResolutionClockForTesting (nullptr); }
};

/** Writes the image as <name>.png into the folder that KESTRA_TEST_PICTURES
    names (nothing when it is not set), enlarged `zoom` times pixel by pixel
    so that small widgets can be looked at. */
inline void writePicture (const juce::Image& picture, const juce::String& name, int zoom = 4)
{
    const auto image = zoom > 1 ? picture.rescaled (picture.getWidth() * zoom, picture.getHeight() * zoom, juce::Graphics::lowResamplingQuality) : picture;
    const auto* folder = std::getenv ("KESTRA_TEST_PICTURES");
    if (folder == nullptr || *folder == 0)
        return;

    const juce::File dir (juce::String::fromUTF8 (folder));
    dir.createDirectory();
    auto file = dir.getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, out);
}

/** The component painted into an image at `scale` over `background`. */
inline juce::Image paintComponent (juce::Component& c, float scale = 1.0f, juce::Colour background = juce::Colour (0xFFC7C7C7))
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt (c.getWidth() * scale), juce::roundToInt (c.getHeight() * scale), true);
    juce::Graphics g (image);
    g.fillAll (background);
    g.addTransform (juce::AffineTransform::scale (scale));
    c.paintEntireComponent (g, false);
    return image;
}

/** True when every channel of a and b differs by at most tolerance. */
inline bool coloursClose (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

inline juce::String hex (juce::Colour c)
{
    return c.toDisplayString (true);
}

#define EXPECT_COLOUR_NEAR(actual, expected, tolerance)                         \
    EXPECT_TRUE (kestra_test::coloursClose ((actual), (expected), (tolerance))) \
        << "actual " << kestra_test::hex (actual) << ", expected " << kestra_test::hex (expected)
/** A product processor with a framework editor whose scheme holds the
    product's colours, 550 × 340: widgets under test are added to it, so
    that their scheme lookups and state writes behave as in the product. */
class EditorFixture : public ::testing::Test
{
protected:
    EditorFixture()
    {
        zelk::setupKestraColourScheme (*editor.colourScheme);
        editor.setSize (550, 340);
    }

    juce::ValueTree params() { return processor.state.getChildWithName ("params"); }
    juce::UndoManager* undo() { return &processor.undoManager; }
    juce::Colour scheme (const char* id) { return editor.getColour (juce::Identifier (id)); }

    KestraAudioProcessor processor;
    zelk::PluginEditor editor { processor };
};
} // namespace kestra_test

namespace kestra_test
{
/** A mouse event on `c` at `pos` (component coordinates). */
inline juce::MouseEvent mouseEvent (juce::Component& c, juce::Point<float> pos, juce::ModifierKeys mods = {}, int clicks = 1, juce::int64 timeMs = 1000, bool dragged = false)
{
    const auto time = juce::Time (timeMs);
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, time, pos, time, clicks, dragged);
}

inline juce::MouseWheelDetails wheel (float deltaY, float deltaX = 0.0f, bool reversed = false)
{
    juce::MouseWheelDetails w;
    w.deltaX = deltaX;
    w.deltaY = deltaY;
    w.isReversed = reversed;
    w.isSmooth = false;
    w.isInertial = false;
    return w;
}

/** Holds JUCE's current modifier keys (read by snapping) while it lives. */
struct ScopedModifiers
{
    explicit ScopedModifiers (juce::ModifierKeys mods)
        : saved (juce::ModifierKeys::currentModifiers)
    {
        juce::ModifierKeys::currentModifiers = mods;
    }
    ~ScopedModifiers() { juce::ModifierKeys::currentModifiers = saved; }
    juce::ModifierKeys saved;
};
} // namespace kestra_test
