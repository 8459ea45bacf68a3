#include "product/editor/CachedImage.h"

#include "framework/gui/Fonts.h"
#include "framework/gui/LookNFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <climits>
#include <cmath>

namespace zelk
{
namespace
{
// Pixel edges saturate instead of overflowing on absurd sizes.
int toPixelEdge (double v) noexcept
{
    if (! (v > static_cast<double> (INT_MIN)))
        return INT_MIN;
    if (v >= static_cast<double> (INT_MAX))
        return INT_MAX;
    return static_cast<int> (v);
}

// The component in whose coordinates the pixel grid is laid: the plug-in
// editor that holds the component (its physical pixels are the display's),
// else the top-level component.
juce::Component& findGridComponent (juce::Component& component)
{
    if (auto* editor = component.findParentComponentOfClass<juce::AudioProcessorEditor>())
        return *editor;
    return *component.getTopLevelComponent();
}

// Size of a cached image in pixels: at most this many on a side and this many
// in all (64 MB of ARGB; the whole editor at 800 % is about 12 million), so
// that bogus bounds or a bogus scale can never ask for gigabytes.
constexpr int maxImageSide = 16384;
constexpr long long maxImagePixels = 16LL * 1024 * 1024;

bool isCacheableSize (double w, double h)
{
    return w > 0.0 && h > 0.0 && w <= maxImageSide && h <= maxImageSide && w * h <= (double) maxImagePixels;
}

bool hasImageOfSize (const CachedImage& cache, int w, int h)
{
    return cache.image != nullptr && cache.image->getWidth() == w && cache.image->getHeight() == h;
}
} // namespace

void paintCached (CachedImage& cache, juce::Component& component, juce::Graphics& g, const CachedDrawing& drawing, int tag, juce::Rectangle<int> area)
{
    if (area.getWidth() < 1)
        area = component.getLocalBounds();

    const auto s = static_cast<double> (g.getInternalContext().getPhysicalPixelScaleFactor());
    if (! (s > 0.0) || ! std::isfinite (s))
        return;

    auto& grid = findGridComponent (component);
    const auto inGrid = (&grid == &component) ? area.toFloat() : grid.getLocalArea (&component, area.toFloat());

    const double X = inGrid.getX(), Y = inGrid.getY(), W = inGrid.getWidth(), H = inGrid.getHeight();
    const int x0 = toPixelEdge (std::floor (X * s));
    const int y0 = toPixelEdge (std::floor (Y * s));
    const int x1 = toPixelEdge (std::ceil ((X + W) * s));
    const int y1 = toPixelEdge (std::ceil ((Y + H) * s));
    const auto w = static_cast<long long> (x1) - x0;
    const auto h = static_cast<long long> (y1) - y0;
    if (! isCacheableSize ((double) w, (double) h))
        return;

    const auto iw = static_cast<int> (w), ih = static_cast<int> (h);
    // Fraction of a physical pixel by which the area's corner lies inside the
    // image's first pixel.
    const auto fx = X * s - x0;
    const auto fy = Y * s - y0;

    if (! (hasImageOfSize (cache, iw, ih) && cache.tag == tag))
    {
        // Always cleared: a drawing that fills with a transparent colour
        // must not show whatever the memory held.
        cache.image = std::make_unique<juce::Image> (juce::Image::ARGB, iw, ih, true);
        juce::Graphics ig (*cache.image);
        ig.addTransform (juce::AffineTransform::scale (static_cast<float> (s))
                             .translated (static_cast<float> (fx - area.getX() * s),
                                 static_cast<float> (fy - area.getY() * s)));
        drawing (ig);
        cache.tag = tag;
    }

    if (cache.image != nullptr && ! g.isClipEmpty())
    {
        const auto inv = static_cast<float> (1.0 / s);
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        g.drawImageTransformed (*cache.image,
            juce::AffineTransform (inv, 0.0f, static_cast<float> (area.getX() - fx / s), 0.0f, inv, static_cast<float> (area.getY() - fy / s)));
    }
}

void paintCachedSized (CachedImage& cache, juce::Graphics& g, float width, float height, float x, float y, const CachedDrawing& drawing, int tag)
{
    const auto s = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (! (s > 0.0f) || ! std::isfinite (s) || ! (width > 0.0f) || ! (height > 0.0f))
        return;

    const auto w = std::ceil (static_cast<double> (width) * s);
    const auto h = std::ceil (static_cast<double> (height) * s);
    if (! isCacheableSize (w, h))
        return;

    const auto iw = static_cast<int> (w), ih = static_cast<int> (h);
    if (! (hasImageOfSize (cache, iw, ih) && cache.tag == tag))
    {
        cache.image = std::make_unique<juce::Image> (juce::Image::ARGB, iw, ih, true);
        juce::Graphics ig (*cache.image);
        ig.addTransform (juce::AffineTransform::scale (s));
        drawing (ig);
        cache.tag = tag;
    }

    if (cache.image != nullptr && ! g.isClipEmpty())
    {
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        g.drawImageTransformed (*cache.image, juce::AffineTransform (1.0f / s, 0.0f, x, 0.0f, 1.0f / s, y));
    }
}

juce::Path makeLetterIcon (const juce::String& text, int styleFlags)
{
    constexpr float letterHeight = 16.0f;
    constexpr float obliqueShear = -0.2f; // slant of the italic style (the embedded faces have no italics)
    const bool bold = (styleFlags & juce::Font::bold) != 0;

    // The embedded faces: those of the shared look-and-feel while it is
    // installed, else made from the resources, so that an icon looks the same
    // whatever look-and-feel is current.
    juce::Typeface::Ptr face;
    if (auto* lnf = dynamic_cast<LookNFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
        face = bold ? lnf->getBoldTypeface() : lnf->getRegularTypeface();
    if (face == nullptr)
    {
        const auto blob = bold ? getBoldTypefaceData() : getBookTypefaceData();
        if (blob.data != nullptr && blob.size > 0)
            face = juce::Typeface::createSystemTypefaceFor (blob.data, blob.size);
    }

    auto font = face != nullptr ? juce::Font (face) : juce::Font (juce::Font::getDefaultSansSerifFontName(), letterHeight, styleFlags & juce::Font::bold);
    font.setHeight (letterHeight);
    font.setUnderline ((styleFlags & juce::Font::underlined) != 0);

    juce::GlyphArrangement glyphs;
    glyphs.addCurtailedLineOfText (font, text, 0.0f, 0.0f, 1.0e10f, false);
    juce::Path path;
    glyphs.createPath (path);
    path.setUsingNonZeroWinding (true);

    if ((styleFlags & juce::Font::italic) != 0)
        path.applyTransform (juce::AffineTransform::shear (obliqueShear, 0.0f));
    return path;
}

void drawInnerShadow (juce::Graphics& g, const juce::Path& path, juce::Colour colour)
{
    if (path.isEmpty())
        return;

    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (path);

    auto surround = path;
    surround.addRectangle (path.getBounds().expanded (10.0f));
    surround.setUsingNonZeroWinding (false);
    juce::DropShadow (colour, 1, { 0, 1 }).drawForPath (g, surround);
}
} // namespace zelk
