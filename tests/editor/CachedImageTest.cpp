/*
 * Tests the cached-image helpers. paintCached re-renders only when the pixel size or the tag
 * changes and blits otherwise. The blitted image lands on the physical pixel grid at fractional
 * scales. paintCachedSized renders a fixed-size drawing once into a cleared image and places it.
 * Also tested are the letter-icon builder and the inner shadow. CachedSquare counts calls of its
 * drawing callback, so a test can tell a render from a blit. The fixture nests the square in a
 * holder inside the editor and paints the holder at a chosen scale.
 */
#include "product/editor/CachedImage.h"

#include "tests/editor/EditorTestSupport.h"

namespace
{
using namespace zelk;
using namespace kestra_test;

/** Paints a red square over its area through the cache and counts renders. */
struct CachedSquare : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        paintCached (cache, *this, g, [this] (juce::Graphics& ig)
            {
            // The count rises only when the callback runs, that is on a render and never on a
            // blit.
            ++renders;
            ig.setColour (juce::Colours::red);
            // The fill covers the whole local bounds, so every pixel of the cached image is opaque
            // red.
            ig.fillRect (getLocalBounds().toFloat()); },
            tag,
            {});
    }

    CachedImage cache;
    // Changing the tag makes the next paint render anew.
    int tag = 0;
    int renders = 0;
};

class CachedImageTest : public EditorFixture
{
protected:
    CachedImageTest()
    {
        editor.addAndMakeVisible (holder);
        holder.setBounds (0, 0, 100, 100);
        holder.addAndMakeVisible (square);
        // The square sits at (3, 2), so at 1.5 its edges fall halfway between physical pixels.
        square.setBounds (3, 2, 10, 10);
    }

    juce::Image paintEditor (float scale)
    {
        // The image has the editor's 550 × 340 size times scale, although only the holder is
        // painted into it.
        juce::Image image (juce::Image::ARGB, juce::roundToInt (550 * scale), juce::roundToInt (340 * scale), true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        // Painting the holder paints the child square through its paint and the cache.
        holder.paintEntireComponent (g, false);
        return image;
    }

    juce::Component holder;
    CachedSquare square;
};

TEST_F (CachedImageTest, RendersOncePerPixelSizeAndTag)
{
    paintEditor (1.0f);
    paintEditor (1.0f);
    EXPECT_EQ (square.renders, 1) << "the second paint blits";
    ASSERT_NE (square.cache.image, nullptr);
    // The cached image is the component's pixel size: 10 × 1.0.
    EXPECT_EQ (square.cache.image->getWidth(), 10);

    square.tag = 7;
    paintEditor (1.0f);
    EXPECT_EQ (square.renders, 2) << "a new tag renders anew";

    paintEditor (2.0f);
    EXPECT_EQ (square.renders, 3) << "a new display scale renders anew";
    // The new scale doubles the image size: 10 × 2.0 = 20 on both sides.
    EXPECT_EQ (square.cache.image->getWidth(), 20);
    EXPECT_EQ (square.cache.image->getHeight(), 20);

    square.setSize (12, 10);
    paintEditor (2.0f);
    EXPECT_EQ (square.renders, 4) << "a resize renders anew";
    // The new width at scale 2.0 is 12 × 2.0 = 24.
    EXPECT_EQ (square.cache.image->getWidth(), 24);
}

TEST_F (CachedImageTest, ImageLiesOnTheEditorsPixelGrid)
{
    // At 150 % the square's left edge (editor x 3) falls on physical pixel
    // 4.5: pixel 4 is half covered, pixel 5 and the rest fully, and nothing
    // is smeared by the blit.
    const auto image = paintEditor (1.5f);
    writePicture (image.getClippedImage ({ 0, 0, 24, 24 }), "cached-image-grid", 8);
    // Row 8 is editor y 5.3, inside the square's rows 2 to 12.
    const int y = 8;
    EXPECT_EQ (image.getPixelAt (3, y).getAlpha(), 0);
    EXPECT_NEAR (image.getPixelAt (4, y).getAlpha(), 128, 2);
    EXPECT_EQ (image.getPixelAt (5, y).getARGB(), 0xFFFF0000u);
    EXPECT_EQ (image.getPixelAt (18, y).getARGB(), 0xFFFF0000u); // editor x 12.x
    // The right edge is editor x 13, and 13 × 1.5 = 19.5.
    EXPECT_NEAR (image.getPixelAt (19, y).getAlpha(), 128, 2); // right edge at 19.5
    EXPECT_EQ (image.getPixelAt (20, y).getAlpha(), 0);
}

TEST_F (CachedImageTest, FixedSizeFormIsClearedAndPlaced)
{
    CachedImage cache;
    int renders = 0;
    auto draw = [&renders] (juce::Graphics& g)
    {
        ++renders;
        g.setColour (juce::Colours::blue);
        g.fillEllipse (0.0f, 0.0f, 8.0f, 8.0f);
    };

    juce::Image image (juce::Image::ARGB, 40, 40, true);
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        // A drawing of 8 × 8 placed at (5, 5) under scale 2 gives a 16-pixel cache image. The
        // second identical call only blits.
        paintCachedSized (cache, g, 8.0f, 8.0f, 5.0f, 5.0f, draw, 0);
        paintCachedSized (cache, g, 8.0f, 8.0f, 5.0f, 5.0f, draw, 0);
    }
    EXPECT_EQ (renders, 1);
    ASSERT_NE (cache.image, nullptr);
    EXPECT_EQ (cache.image->getWidth(), 16);
    // The cache corner (0, 0) lies outside the ellipse and must stay transparent.
    EXPECT_EQ (cache.image->getPixelAt (0, 0).getAlpha(), 0) << "cleared outside the drawing";
    // The circle's centre is at 4 in the drawing, and 4 + 5 = 9 logical, which is physical 18.
    EXPECT_EQ (image.getPixelAt (18, 18).getARGB(), 0xFF0000FFu) << "centre of the circle at (9, 9)";
    // Physical 9 is logical 4.5, left of the placement at 5, so nothing is drawn there.
    EXPECT_EQ (image.getPixelAt (9, 9).getAlpha(), 0);
}

TEST (LetterIconTest, OutlineFromTheEmbeddedFaces)
{
    const auto regular = makeLetterIcon ("S", 0);
    const auto bold = makeLetterIcon ("S", juce::Font::bold);
    const auto italic = makeLetterIcon ("S", juce::Font::italic);
    ASSERT_FALSE (regular.isEmpty());
    ASSERT_FALSE (bold.isEmpty());

    // Laid out on the baseline at the origin, 16 px high: a capital rises
    // above y = 0 by about three quarters of that.
    for (const auto& p : { regular, bold })
    {
        // The capital's top lies between 9 and 14 above the baseline, and its bottom is within 0.6
        // of it.
        EXPECT_LT (p.getBounds().getY(), -9.0f);
        EXPECT_GT (p.getBounds().getY(), -14.0f);
        EXPECT_NEAR (p.getBounds().getBottom(), 0.0f, 0.6f);
    }
    EXPECT_GT (bold.getBounds().getWidth(), regular.getBounds().getWidth()) << "the bold face";
    EXPECT_NE (italic.getBounds().getX(), regular.getBounds().getX()) << "slanted";
    // An empty string yields an empty path.
    EXPECT_TRUE (makeLetterIcon ({}, 0).isEmpty());
    // Two letters measure more than 1.8 times the width of one.
    EXPECT_GT (makeLetterIcon ("RR", 1).getBounds().getWidth(), 1.8f * makeLetterIcon ("R", 1).getBounds().getWidth());
}

TEST (InnerShadowTest, DarkensOnlyTheTopEdgeInside)
{
    juce::Image image (juce::Image::ARGB, 40, 40, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::white);
        juce::Path square;
        square.addRectangle (10.0f, 10.0f, 20.0f, 20.0f);
        // The shadow colour is black at half alpha over a white square from 10 to 30.
        drawInnerShadow (g, square, juce::Colours::black.withAlpha (static_cast<juce::uint8> (128)));
    }
    writePicture (image, "inner-shadow");
    // Row 10 is the square's top edge, where the shadow falls.
    EXPECT_LT (image.getPixelAt (20, 10).getBrightness(), 0.9f) << "inside, along the top";
    EXPECT_EQ (image.getPixelAt (20, 25).getARGB(), 0xFFFFFFFFu) << "inside, lower down";
    EXPECT_GT (image.getPixelAt (20, 29).getBrightness(), 0.93f) << "the bottom edge gets next to no shadow";
    // Pixels above and to the left, outside the path, stay pure white.
    EXPECT_EQ (image.getPixelAt (20, 8).getARGB(), 0xFFFFFFFFu) << "outside stays clean";
    EXPECT_EQ (image.getPixelAt (8, 20).getARGB(), 0xFFFFFFFFu);
}
} // namespace
