/*
 * Checks the in-memory dialog template built for the save-preset text dialog and the UTF-8 /
 * UTF-16 conversion it relies on. The expected block is rebuilt by hand field by field,
 * little-endian, with each item starting on a 4-byte boundary, and compared byte for byte with
 * `writeTemplate`. Captions and prompts longer than 256 UTF-16 units are written as empty text,
 * and the offsets of later fields are worked out from the caption's length. The conversion tests
 * pin down how malformed input becomes replacement characters and that the input is cut at the
 * first zero.
 */
#include "framework/gui/TextInputDialogTemplate.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using zelk::textdialog::Template;

// The expected block, written field by field at the offsets the dialog
// manager reads them from (little-endian words, items on 4-byte boundaries).
class ExpectedBlock
{
public:
    // Low byte first, then high byte.
    void word (std::size_t offset, std::uint16_t value)
    {
        bytes[offset] = static_cast<std::uint8_t> (value & 0xff);
        bytes[offset + 1] = static_cast<std::uint8_t> (value >> 8);
    }

    // Two words, the lower half at the lower offset, which together make a little-endian 32-bit
    // value.
    void dword (std::size_t offset, std::uint32_t value)
    {
        word (offset, static_cast<std::uint16_t> (value & 0xffff));
        word (offset + 2, static_cast<std::uint16_t> (value >> 16));
    }

    /** The units from `offset`, then the zero unit; returns the offset after it. */
    std::size_t text (std::size_t offset, const std::u16string& units)
    {
        // Each UTF-16 unit takes two bytes, so text of n units followed by its zero ends at offset
        // + 2n + 2.
        for (auto u : units)
        {
            word (offset, static_cast<std::uint16_t> (u));
            offset += 2;
        }
        word (offset, 0);
        return offset + 2;
    }

    // Value-initialised to zeros, so every byte not written, padding included, is expected to be
    // zero.
    Template bytes {};
};

void expectSameBytes (const Template& seen, const Template& wanted)
{
    // Reporting stops after eight differing bytes, so one shifted field does not flood the log
    // with hundreds of failures.
    int differences = 0;
    for (std::size_t i = 0; i < seen.size() && differences < 8; ++i)
        if (seen[i] != wanted[i])
        {
            ADD_FAILURE() << "byte " << i << ": " << int (seen[i]) << ", expected " << int (wanted[i]);
            ++differences;
        }
}

const std::string productTitle = "Add preset to menu.";
const std::string productPrompt =
    "Edit the preset name here. Create preset subfolders by adding path separators (\"Category\\Presetname\").";

TEST (TextInputDialogTemplate, TheSavePresetDialogByteByByte)
{
    ExpectedBlock e;

    // Header
    e.dword (0, 0x90C800C8);   // popup, visible, caption, system menu, modal frame, set font, fixed-sys
    e.dword (4, 0);
    e.word (8, 4);             // items
    e.word (10, 0);
    e.word (12, 0);
    e.word (14, 226);
    e.word (16, 78);
    e.word (18, 0);            // no menu
    e.word (20, 0);            // the system dialog class
    // 19 units from 22 plus the zero gives 22 + 38 + 2 = 62.
    EXPECT_EQ (e.text (22, u"Add preset to menu."), 62u);
    e.word (62, 9);            // point size
    // 8 units from 64 plus the zero gives 82; rounding up to 4 places the first item at 84.
    EXPECT_EQ (e.text (64, u"Segoe UI"), 82u);

    // Edit field at 84 (82 rounded up to a 4-byte boundary)
    e.dword (84, 0x50810080);
    e.dword (88, 0);
    e.word (92, 7);
    e.word (94, 34);
    e.word (96, 212);
    e.word (98, 14);
    e.word (100, 1003);
    e.word (102, 0xFFFF);
    e.word (104, 0x0081);      // edit
    // The edit starts with no text: a single zero unit, 106 to 108.
    EXPECT_EQ (e.text (106, u""), 108u);
    e.word (108, 0);           // no creation data

    // OK at 112
    e.dword (112, 0x50010001);
    // Offset 116 is skipped here and in later items; those four bytes stay zero.
    e.word (120, 96);
    e.word (122, 57);
    e.word (124, 50);
    e.word (126, 14);
    e.word (128, 1);
    e.word (130, 0xFFFF);
    e.word (132, 0x0080);      // button
    // "OK" takes 134 + 4 + 2 = 140, the creation word ends at 142, and the next item starts at
    // 144.
    EXPECT_EQ (e.text (134, u"OK"), 140u);
    e.word (140, 0);

    // Cancel at 144
    e.dword (144, 0x50010000);
    e.word (152, 156);
    e.word (154, 57);
    e.word (156, 50);
    e.word (158, 14);
    e.word (160, 2);
    e.word (162, 0xFFFF);
    e.word (164, 0x0080);
    // "Cancel" takes 166 + 12 + 2 = 180; the item ends at 182, and 184 is the next 4-byte
    // boundary.
    EXPECT_EQ (e.text (166, u"Cancel"), 180u);
    e.word (180, 0);

    // Prompt at 184
    e.dword (184, 0x50000000);
    e.word (192, 7);
    e.word (194, 7);
    e.word (196, 212);
    e.word (198, 24);
    e.word (200, 1002);
    e.word (202, 0xFFFF);
    e.word (204, 0x0082);      // static
    // The prompt has 102 units, so its zero sits at 410 and the creation word at 412.
    EXPECT_EQ (e.text (206, u"Edit the preset name here. Create preset subfolders by adding path separators "
                            u"(\"Category\\Presetname\")."),
               206u + 2 * 102 + 2);
    e.word (412, 0);
    // Everything after byte 414 stays zero.

    expectSameBytes (zelk::textdialog::writeTemplate (productTitle, productPrompt), e.bytes);
}

// Caption and prompt are given the same text, so one expected unit count checks both. The limit
// counts UTF-16 units, not UTF-8 bytes or characters: 200 two-byte characters fit, 128 characters
// needing surrogate pairs make exactly 256 units and fit, and 129 make 258 and do not.
TEST (TextInputDialogTemplate, LabelsBeyond256UnitsStayEmpty)
{
    const struct
    {
        const char* name;
        std::string title;
        std::size_t captionUnits; // 0: left empty
    } cases[] = {
        { "256 ASCII characters", std::string (256, 'a'), 256 },
        { "257 ASCII characters", std::string (257, 'a'), 0 },
        { "200 two-byte characters (400 bytes)", [] { std::string s; for (int i = 0; i < 200; ++i) s += "\xc3\xa9"; return s; }(), 200 },
        { "128 characters beyond U+FFFF (256 units)", [] { std::string s; for (int i = 0; i < 128; ++i) s += "\xf0\x9f\xa5\x81"; return s; }(), 256 },
        { "129 characters beyond U+FFFF (258 units)", [] { std::string s; for (int i = 0; i < 129; ++i) s += "\xf0\x9f\xa5\x81"; return s; }(), 0 },
        { "empty", "", 0 },
    };

    const auto wordAt = [] (const Template& t, std::size_t offset) {
        return static_cast<std::uint16_t> (t[offset] | (t[offset + 1] << 8));
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto t = zelk::textdialog::writeTemplate (c.title, c.title);

        // The caption's units, its zero, then the point size and the typeface.
        const auto afterCaption = 22 + 2 * c.captionUnits;
        EXPECT_EQ (wordAt (t, afterCaption), 0);
        EXPECT_EQ (wordAt (t, afterCaption + 2), 9);
        EXPECT_EQ (wordAt (t, afterCaption + 4), u'S');
        if (c.captionUnits > 0)
        {
            // A kept caption must really hold its text: the last unit before the zero is not zero.
            EXPECT_NE (wordAt (t, afterCaption - 2), 0);
        }

        // The prompt follows the same rule; the dialog still has its four items.
        const auto editAt = (afterCaption + 4 + 18 + 3) & ~std::size_t (3);
        EXPECT_EQ (wordAt (t, 8), 4);
        EXPECT_EQ (wordAt (t, editAt + 16), 1003);
        // The prompt's text starts 22 bytes into its item: 18 bytes of fixed fields plus the
        // 4-byte class.
        const auto promptAt = editAt + 100;  // 26 + 30 + 38 bytes of items, each padded to 4
        EXPECT_EQ (wordAt (t, promptAt + 16), 1002);
        // The prompt's zero follows after the same number of units as the caption's.
        EXPECT_EQ (wordAt (t, promptAt + 22 + 2 * c.captionUnits), 0);
        if (c.captionUnits > 0)
        {
            EXPECT_NE (wordAt (t, promptAt + 22 + 2 * c.captionUnits - 2), 0);
        }
    }
}

//==============================================================================
TEST (TextConversion, Utf8ToUtf16AsTheUtf8CodePageDoes)
{
    // Each ill-formed byte that cannot start or continue a valid sequence becomes one U+FFFD, so
    // an overlong pair gives two, an encoded surrogate three and a value past U+10FFFF four. A
    // sequence cut off at the end gives just one. A character above U+FFFF becomes a surrogate
    // pair.
    const struct
    {
        const char* name;
        std::string utf8;
        std::u16string wide;
    } cases[] = {
        { "empty", "", u"" },
        { "ASCII", "Vocal 1", u"Vocal 1" },
        { "two-byte", "Caf\xc3\xa9", u"Caf\u00e9" },
        { "three-byte", "\xe2\x82\xac 5", u"\u20ac 5" },
        { "beyond U+FFFF", "Drum \xf0\x9f\xa5\x81", u"Drum \U0001F941" },
        { "ends at the first zero byte", std::string ("ab\0cd", 5), u"ab" },
        { "stray continuation byte", "a\x80z", u"a\ufffdz" },
        { "invalid lead byte", "\xff", u"\ufffd" },
        { "cut-off sequence", "x\xe2\x82", u"x\ufffd" },
        { "overlong form", "\xc0\xaf", u"\ufffd\ufffd" },
        { "encoded surrogate", "\xed\xa0\x80", u"\ufffd\ufffd\ufffd" },
        { "beyond U+10FFFF", "\xf4\x90\x80\x80", u"\ufffd\ufffd\ufffd\ufffd" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (zelk::utf8ToWide (c.utf8), c.wide) << c.name;
}

TEST (TextConversion, Utf16BackToUtf8)
{
    // Each lone surrogate, high or low, becomes one replacement character; the text stops at the
    // first zero unit.
    const struct
    {
        const char* name;
        std::u16string wide;
        std::string utf8;
    } cases[] = {
        { "empty", u"", "" },
        { "mixed", u"Caf\u00e9 \u20ac \U0001F941", "Caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\xa5\x81" },
        { "ends at the first zero unit", std::u16string (u"ab\0cd", 5), "ab" },
        { "lone high surrogate", std::u16string (1, char16_t (0xd83e)) + u"x", "\xef\xbf\xbdx" },
        { "lone low surrogate", std::u16string (1, char16_t (0xdd41)), "\xef\xbf\xbd" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (zelk::wideToUtf8 (c.wide), c.utf8) << c.name;

    // Every valid text comes back as it went in.
    const std::string mixed = "Preset \xc3\x9c \xe2\x80\x94 \xf0\x9f\x8e\xa4\\Sub";
    EXPECT_EQ (zelk::wideToUtf8 (zelk::utf8ToWide (mixed)), mixed);
}
} // namespace
