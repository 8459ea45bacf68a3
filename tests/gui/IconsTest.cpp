/*
 * Checks the shapes built by the icon factories: the menu bars, preset triangles, power symbol,
 * undo and redo arrows, and combo arrows. Each test asks for a path's bounds and for points it
 * must or must not contain, and it compares fills against one ink colour. The helpers below pull
 * the path and fill out of a Drawable, paint it into an image at 8 pixels per unit and compare
 * rectangles edge by edge. Every test also keeps a picture of its icon through keepPicture.
 */
#include "framework/gui/Icons.h"

#include "tests/gui/DrawingPictures.h"

#include <gtest/gtest.h>

namespace
{
using kestra_test::keepPicture;
using kestra_test::looksLike;
using kestra_test::paintPicture;
using kestra_test::probe;

// Each icon unit becomes 8 pixels, so a 20-unit box paints as 160 x 160.
constexpr float scale = 8.0f;
const juce::Colour ink (0xFF1E3A5A);

// If the drawable is not a DrawablePath, a test failure is recorded and a static empty path is
// returned. Being static, that path stays valid as a returned reference, and contains() on it is
// false everywhere.
const juce::Path& pathOf (const juce::Drawable& drawable)
{
    const auto* drawablePath = dynamic_cast<const juce::DrawablePath*> (&drawable);
    EXPECT_NE (drawablePath, nullptr);
    static const juce::Path none;
    return drawablePath != nullptr ? drawablePath->getPath() : none;
}

// The origin shifts the drawing. Icons built around 0, 0, such as the triangles, pass half the box
// so that they land in the middle of the picture.
juce::Image paintIcon (const juce::Drawable& icon, float boxWidth, float boxHeight, juce::Point<float> origin = {})
{
    return paintPicture (juce::roundToInt (boxWidth * scale), juce::roundToInt (boxHeight * scale), scale, [&] (juce::Graphics& g) {
        icon.draw (g, 1.0f, juce::AffineTransform::translation (origin));
    });
}

// Each of the four edges is compared within the tolerance, rather than position and size. A shape
// that is shrunk evenly on all sides is therefore caught at each edge.
void expectBounds (juce::Rectangle<float> seen, juce::Rectangle<float> wanted, float tolerance)
{
    EXPECT_NEAR (seen.getX(), wanted.getX(), tolerance) << seen.toString();
    EXPECT_NEAR (seen.getY(), wanted.getY(), tolerance) << seen.toString();
    EXPECT_NEAR (seen.getRight(), wanted.getRight(), tolerance) << seen.toString();
    EXPECT_NEAR (seen.getBottom(), wanted.getBottom(), tolerance) << seen.toString();
}

// A drawable that is not a DrawableShape yields a default Colour, which is transparent black. The
// EXPECT_EQ against the ink then fails instead of dereferencing null.
juce::Colour fillOf (const juce::Drawable& drawable)
{
    const auto* shape = dynamic_cast<const juce::DrawableShape*> (&drawable);
    return shape != nullptr ? shape->getFill().colour : juce::Colour();
}
} // namespace

TEST (Icons, MenuIconIsThreeBarsWithGapsBetween)
{
    const auto path = zelk::makeMenuIconPath();
    // The three bars together span 3 to 17 on both axes of a 20-unit box.
    expectBounds (path.getBounds(), { 3.0f, 3.0f, 14.0f, 14.0f }, 1.0e-4f);
    // The path must use the even-odd fill rule, not non-zero winding.
    EXPECT_FALSE (path.isUsingNonZeroWinding());

    // x 10 is the middle of every bar. The y values are the centres of the top, middle and bottom
    // bars, and 7 and 12.5 lie in the two gaps between them.
    for (const float barCentre : { 4.5f, 10.0f, 15.5f })
        EXPECT_TRUE (path.contains (10.0f, barCentre)) << barCentre;
    for (const float gap : { 7.0f, 12.5f })
        EXPECT_FALSE (path.contains (10.0f, gap)) << gap;
    EXPECT_FALSE (path.contains (3.05f, 3.05f)); // rounded corner

    juce::DrawablePath icon;
    icon.setPath (path);
    icon.setFill (ink);
    keepPicture (paintIcon (icon, 20.0f, 20.0f), "menu-icon");
}

TEST (Icons, PresetTrianglesPointUpAndDown)
{
    // The triangles are built around the origin and both carry the ink as their fill.
    const auto up = zelk::makePresetUpIcon (ink);
    const auto down = zelk::makePresetDownIcon (ink);
    EXPECT_EQ (fillOf (*up), ink);
    EXPECT_EQ (fillOf (*down), ink);

    // Within the side-10 triangle's box, its rounded corners a little inside.
    const juce::Rectangle<float> box (-5.0f, -4.330127f, 10.0f, 8.660254f);
    // A side-10 triangle is 10 × sqrt(3) / 2 = 8.660254 high, so centring it on 0 puts its top at
    // -4.330127. The bounds may exceed that box by no more than 1e-4, yet each edge must come
    // within 1 of it.
    for (const auto* icon : { up.get(), down.get() })
    {
        const auto bounds = pathOf (*icon).getBounds();
        EXPECT_TRUE (box.expanded (1.0e-4f).contains (bounds)) << bounds.toString();
        expectBounds (bounds, box, 1.0f);
    }

    const auto& upPath = pathOf (*up);
    const auto& downPath = pathOf (*down);
    // (0, -2.5) lies near the up triangle's apex and (-3.5, 3.8) near its lower left corner.
    // (-3.5, -3.0) lies left of its upper sides. The down triangle is tested with the same points
    // flipped in y.
    EXPECT_TRUE (upPath.contains (0.0f, -2.5f));
    EXPECT_TRUE (upPath.contains (-3.5f, 3.8f));
    EXPECT_FALSE (upPath.contains (-3.5f, -3.0f));
    EXPECT_TRUE (downPath.contains (0.0f, 2.5f));
    EXPECT_TRUE (downPath.contains (-3.5f, -3.8f));
    EXPECT_FALSE (downPath.contains (-3.5f, 3.0f));

    // With origin 6, 6 each triangle is centred in its 12 x 12 picture.
    keepPicture (paintIcon (*up, 12.0f, 12.0f, { 6.0f, 6.0f }), "preset-up-icon");
    keepPicture (paintIcon (*down, 12.0f, 12.0f, { 6.0f, 6.0f }), "preset-down-icon");
}

TEST (Icons, PowerSymbolIsARingOpenAtTheTopWithABar)
{
    const auto icon = zelk::makePowerIconDrawable (ink);
    EXPECT_EQ (fillOf (*icon), ink);
    const auto& path = pathOf (*icon);

    // Circle of radius 6 stroked 2 wide; the bar from y 3 with a round cap.
    expectBounds (path.getBounds(), { 3.0f, 2.0f, 14.0f, 15.0f }, 0.05f);

    EXPECT_TRUE (path.contains (4.0f, 10.0f));   // left of the ring
    EXPECT_TRUE (path.contains (16.0f, 10.0f));  // right
    EXPECT_TRUE (path.contains (10.0f, 16.0f));  // bottom
    EXPECT_TRUE (path.contains (10.0f, 6.0f));   // the bar
    EXPECT_FALSE (path.contains (10.0f, 12.0f)); // inside the ring, below the bar
    // (12, 4) and (8, 4) lie about 6.3 from the centre 10, 10, inside the ring's 5 to 7 band. They
    // must still be empty, which is what shows the gap at the top.
    EXPECT_FALSE (path.contains (12.0f, 4.0f));  // the gap at the top, right of the bar
    EXPECT_FALSE (path.contains (8.0f, 4.0f));

    keepPicture (paintIcon (*icon, 20.0f, 20.0f), "power-icon");
}

TEST (Icons, RedoIsUndoMirroredAboutTheMiddle)
{
    const auto undo = zelk::makeUndoIcon (ink);
    const auto redo = zelk::makeRedoIcon (ink);
    EXPECT_EQ (fillOf (*undo), ink);
    EXPECT_EQ (fillOf (*redo), ink);

    const auto undoBounds = pathOf (*undo).getBounds();
    const auto redoBounds = pathOf (*redo).getBounds();
    // The undo arrow must fit inside a 40 x 40 box, the frame about which redo is mirrored.
    EXPECT_TRUE (juce::Rectangle<float> (0.0f, 0.0f, 40.0f, 40.0f).contains (undoBounds)) << undoBounds.toString();
    // Mirroring about x 20 swaps the edges: redo's left edge is 40 minus undo's right edge, and
    // the other way round. The y edges stay the same.
    EXPECT_NEAR (redoBounds.getX(), 40.0f - undoBounds.getRight(), 1.0e-3f);
    EXPECT_NEAR (redoBounds.getRight(), 40.0f - undoBounds.getX(), 1.0e-3f);
    EXPECT_NEAR (redoBounds.getY(), undoBounds.getY(), 1.0e-3f);
    EXPECT_NEAR (redoBounds.getBottom(), undoBounds.getBottom(), 1.0e-3f);

    // Turned a quarter left of upright: the tail's round cap at the lower
    // middle, the arc over the top, the head's tip at the lower left.
    const auto& undoPath = pathOf (*undo);
    EXPECT_TRUE (undoPath.contains (22.1f, 29.2f));  // the tail's end, (15, 28) turned
    EXPECT_FALSE (undoPath.contains (23.5f, 31.5f)); // beyond its round cap
    EXPECT_TRUE (undoPath.contains (5.2f, 23.5f));   // just inside the tip, (5, 12) turned
    EXPECT_FALSE (undoPath.contains (2.5f, 26.0f));  // beyond the tip
    EXPECT_TRUE (undoPath.contains (22.1f, 9.9f));   // the arc at its top
    EXPECT_TRUE (undoPath.contains (27.8f, 12.2f));  // and at (31, 20) turned
    EXPECT_FALSE (undoPath.contains (20.0f, 20.0f)); // inside the curl

    // At 8 pixels per unit both pictures are 320 x 320, so column x of redo faces column 319 - x
    // of undo.
    const auto undoPicture = paintIcon (*undo, 40.0f, 40.0f);
    const auto redoPicture = paintIcon (*redo, 40.0f, 40.0f);
    keepPicture (undoPicture, "undo-icon");
    keepPicture (redoPicture, "redo-icon");

    // inked counts redo's pixels darker than 0.5 brightness. mismatched counts pixels whose
    // brightness differs from the mirrored undo pixel by more than 0.1.
    int inked = 0, mismatched = 0;
    for (int y = 0; y < undoPicture.getHeight(); ++y)
    {
        for (int x = 0; x < undoPicture.getWidth(); ++x)
        {
            const auto seen = redoPicture.getPixelAt (x, y).getBrightness();
            const auto mirrored = undoPicture.getPixelAt (undoPicture.getWidth() - 1 - x, y).getBrightness();
            inked += seen < 0.5f ? 1 : 0;
            mismatched += std::abs (seen - mirrored) > 0.1f ? 1 : 0;
        }
    }
    // Over 1000 dark pixels makes sure the mirror comparison ran over a real drawing, not two
    // blank pictures that would trivially match.
    EXPECT_GT (inked, 1000);
    EXPECT_EQ (mismatched, 0);
    // Pixel 60, 120 is the point 7.5, 15 in icon units. It must differ between the two pictures,
    // so that redo is not the same drawing as undo.
    EXPECT_NE (undoPicture.getPixelAt (60, 120), redoPicture.getPixelAt (60, 120)); // not merely symmetric
}

TEST (Icons, ComboArrowsAreTwoTrianglesApart)
{
    const auto icon = zelk::makeComboArrowIcon (ink);
    EXPECT_EQ (fillOf (*icon), ink);
    const auto& path = pathOf (*icon);

    // The two triangles together span x 4 to 12 and y 4.8 to 19.2. As with the triangles above,
    // the bounds may exceed this box only by 1e-4, and each edge must come within 1.
    const juce::Rectangle<float> box (4.0f, 4.8f, 8.0f, 14.4f);
    EXPECT_TRUE (box.expanded (1.0e-4f).contains (path.getBounds())) << path.getBounds().toString();
    expectBounds (path.getBounds(), box, 1.0f);

    // (8, 9) lies in the upper triangle and (8, 15) in the lower one. (8, 12) lies in the gap
    // between them, and (5, 6) beside the upper triangle.
    EXPECT_TRUE (path.contains (8.0f, 9.0f));
    EXPECT_TRUE (path.contains (8.0f, 15.0f));
    EXPECT_FALSE (path.contains (8.0f, 12.0f));
    EXPECT_FALSE (path.contains (5.0f, 6.0f));

    // A 16 x 24 box paints as 128 x 192 pixels. The gap at 8, 12 must show the white of the
    // picture's background.
    const auto picture = paintIcon (*icon, 16.0f, 24.0f);
    EXPECT_TRUE (looksLike (probe (picture, scale, 8.0f, 9.0f), ink));
    EXPECT_TRUE (looksLike (probe (picture, scale, 8.0f, 12.0f), juce::Colours::white));
    keepPicture (picture, "combo-arrows-icon");
}
