/*
 * Checks that the font getters ask for the embedded family at fixed heights, and that the three
 * embedded faces are sound. Each face must have TrueType outlines, 2048 units per em, the fi and
 * fl ligatures and a few text characters, and must lack a CJK ideograph. The regular and bold
 * faces must differ, and JUCE must read their styles and outlines. The condensed face must keep
 * the book face's ascent and descent while setting texts narrower. FontBytes reads the sfnt table
 * directory and the format 4 character map itself, in big-endian order, so each check sees what
 * the face alone carries.
 */
#include "framework/gui/Fonts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

namespace
{
// Turns embedded bytes into a JUCE typeface; the tests check the result against nullptr before
// using it.
juce::Typeface::Ptr typefaceFrom (const zelk::EmbeddedTypefaceData& data)
{
    return juce::Typeface::createSystemTypefaceFor (data.data, data.size);
}

// A non-owning view of embedded font bytes that reads big-endian sfnt fields; it lives only as
// long as the data it came from.
struct FontBytes
{
    const unsigned char* bytes;
    size_t size;

    // Returns 0 when the two bytes would run past size, so a bad offset reads as zero instead of
    // leaving the buffer; e.g. bytes 0x08 0x00 give 2048.
    unsigned read16 (size_t at) const { return at + 2 <= size ? (unsigned (bytes[at]) << 8) | bytes[at + 1] : 0u; }
    // Made of two bounds-checked halves, so a read that overlaps the end gives a partly zero value
    // rather than reading past it.
    unsigned long read32 (size_t at) const { return (static_cast<unsigned long> (read16 (at)) << 16) | read16 (at + 2); }

    // The offset of a table, 0 when the font has none.
    size_t findTable (const char* tag) const
    {
        // numTables sits at byte 4, and 16-byte records (tag, checksum, offset, length) start at
        // byte 12; the loop also stops at a record that would pass the end, and the offset is the
        // third field, at record + 8.
        for (size_t i = 0, numTables = read16 (4); i < numTables && 12 + 16 * (i + 1) <= size; ++i)
            if (std::memcmp (bytes + 12 + 16 * i, tag, 4) == 0)
                return static_cast<size_t> (read32 (12 + 16 * i + 8));
        return 0;
    }

    // The glyph that the font's own Unicode map (format 4) gives the
    // character, 0 when it has none: JUCE may fill missing characters from
    // system fonts, so the faces are asked directly.
    unsigned glyphFor (unsigned character) const
    {
        const auto cmap = findTable ("cmap");
        // After the cmap version comes its record count at +2, then 8-byte records from +4 holding
        // the platform, the encoding and a 32-bit subtable offset counted from the cmap start;
        // with no cmap the count is 0 and nothing is read.
        for (size_t i = 0, count = cmap != 0 ? read16 (cmap + 2) : 0; i < count; ++i)
        {
            const auto platform = read16 (cmap + 4 + 8 * i);
            const auto encoding = read16 (cmap + 4 + 8 * i + 2);
            const auto sub = cmap + static_cast<size_t> (read32 (cmap + 4 + 8 * i + 4));
            // Only the Windows Unicode BMP map (platform 3, encoding 1) in format 4 is searched;
            // any other subtable is skipped.
            if (! (platform == 3 && encoding == 1) || read16 (sub) != 4)
                continue;

            // The field at +6 holds twice the segment count; after the 14-byte header come
            // endCode, a 2-byte pad (hence the + 2), startCode, idDelta and idRangeOffset, each 2
            // bytes per segment.
            const size_t segments = read16 (sub + 6) / 2;
            const auto ends = sub + 14, starts = ends + 2 * segments + 2, deltas = starts + 2 * segments, ranges = deltas + 2 * segments;
            for (size_t s = 0; s < segments; ++s)
            {
                if (character > read16 (ends + 2 * s) || character < read16 (starts + 2 * s))
                    continue;
                const auto rangeOffset = read16 (ranges + 2 * s);
                if (rangeOffset == 0)
                    return (character + read16 (deltas + 2 * s)) & 0xFFFFu;
                // idRangeOffset counts bytes from its own slot, so the glyph index lies at that
                // slot plus the offset plus two bytes for each step the character is past the
                // segment start.
                const auto glyph = read16 (ranges + 2 * s + rangeOffset + 2 * (character - read16 (starts + 2 * s)));
                // A zero in the glyph array means the character is missing; any other value also
                // gets the delta, wrapping at 16 bits.
                return glyph == 0 ? 0u : (glyph + read16 (deltas + 2 * s)) & 0xFFFFu;
            }
        }
        return 0;
    }
};

// Wraps the embedded pointer and size without copying the bytes.
FontBytes bytesOf (const zelk::EmbeddedTypefaceData& data)
{
    return { static_cast<const unsigned char*> (data.data), data.size };
}
} // namespace

TEST (Fonts, GettersAskForTheEmbeddedFamilyAtTheirHeights)
{
    struct Case
    {
        juce::Font font;
        float height;
    };

    // Small, medium and large must be the Regular style of the embedded family at 10, 13 and 15,
    // with none of them bold.
    for (const auto& c : { Case { zelk::getFontSmall(), 10.0f }, Case { zelk::getFontMedium(), 13.0f }, Case { zelk::getFontLarge(), 15.0f } })
    {
        EXPECT_EQ (c.font.getTypefaceName(), "Veyra");
        EXPECT_EQ (c.font.getTypefaceStyle(), "Regular");
        EXPECT_FALSE (c.font.isBold());
        EXPECT_FLOAT_EQ (c.font.getHeight(), c.height);
    }

    const auto condensed = zelk::getFontLargeCondensed();
    EXPECT_EQ (condensed.getTypefaceName(), "Veyra");
    EXPECT_EQ (condensed.getTypefaceStyle(), "Condensed");
    EXPECT_FALSE (condensed.isBold());
    EXPECT_FLOAT_EQ (condensed.getHeight(), 15.0f);
}

TEST (Fonts, EmbeddedFacesAreARegularAndBoldTrueTypePairWithLigatures)
{
    const auto book = zelk::getBookTypefaceData();
    const auto bold = zelk::getBoldTypefaceData();
    const auto condensed = zelk::getCondensedTypefaceData();

    for (const auto& face : { bytesOf (book), bytesOf (bold), bytesOf (condensed) })
    {
        EXPECT_EQ (face.read32 (0), 0x00010000ul); // TrueType outlines, sfnt version 1.0
        EXPECT_NE (face.findTable ("glyf"), 0u);
        // unitsPerEm sits 18 bytes into the head table.
        EXPECT_EQ (face.read16 (face.findTable ("head") + 18), 2048u); // units per em

        // The ligatures that JUCE's layout substitutes for "fi" and "fl",
        // and characters the editor's texts use.
        for (const unsigned character : { 0xFB01u, 0xFB02u, unsigned ('A'), 0x221Eu })
            EXPECT_NE (face.glyphFor (character), 0u) << std::hex << character;
        // U+4E00, a CJK ideograph, is mapped by no face, which also shows that glyphFor reports an
        // absent character as 0.
        EXPECT_EQ (face.glyphFor (0x4E00u), 0u);
    }
    // memcmp runs only when the sizes match, so it never reads past the shorter face; the faces
    // must differ in bytes, not just in name.
    EXPECT_FALSE (book.size == bold.size && std::memcmp (book.data, bold.data, book.size) == 0);
    EXPECT_FALSE (book.size == condensed.size && std::memcmp (book.data, condensed.data, book.size) == 0);

    const auto bookFace = typefaceFrom (book);
    const auto boldFace = typefaceFrom (bold);
    ASSERT_NE (bookFace, nullptr);
    ASSERT_NE (boldFace, nullptr);
    // JUCE's style name is the only thing checked for boldness, so the bold face must name Bold
    // and the book face must not.
    EXPECT_FALSE (bookFace->getStyle().containsIgnoreCase ("Bold")) << bookFace->getStyle();
    EXPECT_TRUE (boldFace->getStyle().containsIgnoreCase ("Bold")) << boldFace->getStyle();

    // JUCE reads the outlines of the faces' own glyphs.
    for (const auto& [face, data] : { std::pair (bookFace, book), std::pair (boldFace, bold) })
    {
        juce::Path outline;
        // The glyph index comes from the face's own cmap and is cast to JUCE's int glyph number; a
        // false return or an empty path fails.
        EXPECT_TRUE (face->getOutlineForGlyph (static_cast<int> (bytesOf (data).glyphFor (0xFB01u)), outline));
        EXPECT_FALSE (outline.isEmpty());
    }
}

TEST (Fonts, TheCondensedFaceIsTheBookFacesNarrowCut)
{
    // The same height of letters (JUCE sizes a font by ascent plus descent),
    // the same weight, narrower: a value set in it reads as the others do.
    const auto bookFace = typefaceFrom (zelk::getBookTypefaceData());
    const auto condensedFace = typefaceFrom (zelk::getCondensedTypefaceData());
    ASSERT_NE (bookFace, nullptr);
    ASSERT_NE (condensedFace, nullptr);
    EXPECT_FALSE (condensedFace->getStyle().containsIgnoreCase ("Bold")) << condensedFace->getStyle();
    // Equal ascent and descent give letters of equal height when both faces are set at the same
    // font height.
    EXPECT_FLOAT_EQ (condensedFace->getAscent(), bookFace->getAscent());
    EXPECT_FLOAT_EQ (condensedFace->getDescent(), bookFace->getDescent());

    // Signed numbers with decimals and plain words must each come out strictly narrower in the
    // condensed face.
    for (const char* text : { "-10.0", "-4.5", "crossfade", "Kestra" })
        EXPECT_LT (condensedFace->getStringWidth (text), bookFace->getStringWidth (text)) << text;
}
