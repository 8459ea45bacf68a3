/*
 * Reads an on-screen window's pixels back from the X server and can raise the window first. Each
 * function opens its own Xlib connection and holds it in a unique_ptr with a closer, so every
 * early return releases it. captureWindow converts the server's image pixel by pixel into an
 * opaque JUCE ARGB image, using the image's own colour masks.
 */
#include "tools/snapshot/WindowCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <memory>

namespace kestrasnapshot
{
namespace
{
struct DisplayCloser
{
    void operator() (Display* d) const noexcept { XCloseDisplay (d); }
};

struct ImageDestroyer
{
    void operator() (XImage* i) const noexcept { XDestroyImage (i); }
};

/** The 8-bit value of one colour channel of a pixel, from its mask. */
juce::uint8 channel (unsigned long pixel, unsigned long mask) noexcept
{
    // A zero mask has no set bit, and without this return the shift loop below would never end.
    if (mask == 0)
        return 0;

    int shift = 0;
    while (((mask >> shift) & 1u) == 0)
        ++shift;

    // The channel is rescaled to 0..255 from its own bit width. An 8-bit mask 0x00ff0000 gives
    // shift 16 and maxValue 255, so a value of 0x80 stays 128. A 5-bit mask 0xf800 gives maxValue
    // 31, so a value of 16 becomes 16*255/31 = 131.
    const auto maxValue = mask >> shift;
    return static_cast<juce::uint8> (((pixel & mask) >> shift) * 255u / maxValue);
}
} // namespace

void raiseWindow (juce::Component& topLevel)
{
    auto* peer = topLevel.getPeer();
    const std::unique_ptr<Display, DisplayCloser> display (XOpenDisplay (nullptr));

    if (peer == nullptr || display == nullptr)
        return;

    XRaiseWindow (display.get(), static_cast<Window> (reinterpret_cast<std::uintptr_t> (peer->getNativeHandle())));
    // XSync makes the raise reach the server before this function returns.
    XSync (display.get(), False);
}

juce::Image captureWindow (juce::Component& topLevel)
{
    auto* peer = topLevel.getPeer();

    if (peer == nullptr)
        return {};

    // A connection of our own to the same server: everything drawn so far by
    // any client is on the server once both have flushed.
    const std::unique_ptr<Display, DisplayCloser> display (XOpenDisplay (nullptr));

    if (display == nullptr)
        return {};

    const auto window = static_cast<Window> (reinterpret_cast<std::uintptr_t> (peer->getNativeHandle()));
    XWindowAttributes attributes {};

    if (window == 0 || XGetWindowAttributes (display.get(), window, &attributes) == 0)
        return {};

    // XSync flushes this connection before reading, so the image reflects what the server holds at
    // this point.
    XSync (display.get(), False);
    const auto width = static_cast<unsigned int> (attributes.width);
    const auto height = static_cast<unsigned int> (attributes.height);
    const std::unique_ptr<XImage, ImageDestroyer> pixels (
        XGetImage (display.get(), window, 0, 0, width, height, AllPlanes, ZPixmap));

    if (pixels == nullptr)
        return {};

    juce::Image result (juce::Image::ARGB, attributes.width, attributes.height, false);
    juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x)
        {
            // XGetPixel copes with any depth and byte order of the image; the Colour built from
            // three channels is opaque.
            const auto p = XGetPixel (pixels.get(), x, y);
            out.setPixelColour (x, y, juce::Colour (channel (p, pixels->red_mask), channel (p, pixels->green_mask), channel (p, pixels->blue_mask)));
        }

    return result;
}
} // namespace kestrasnapshot
