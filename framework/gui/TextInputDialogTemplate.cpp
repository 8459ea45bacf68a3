#include "framework/gui/TextInputDialogTemplate.h"

#include <algorithm>

namespace zelk
{
namespace
{
constexpr char32_t replacementCharacter = 0xfffd;

void appendUtf16 (std::u16string& out, char32_t c)
{
    if (c > 0xffff)
    {
        c -= 0x10000;
        out.push_back (static_cast<char16_t> (0xd800 + (c >> 10)));
        out.push_back (static_cast<char16_t> (0xdc00 + (c & 0x3ff)));
    }
    else
    {
        out.push_back (static_cast<char16_t> (c));
    }
}

void appendUtf8 (std::string& out, char32_t c)
{
    if (c < 0x80)
    {
        out.push_back (static_cast<char> (c));
    }
    else if (c < 0x800)
    {
        out.push_back (static_cast<char> (0xc0 | (c >> 6)));
        out.push_back (static_cast<char> (0x80 | (c & 0x3f)));
    }
    else if (c < 0x10000)
    {
        out.push_back (static_cast<char> (0xe0 | (c >> 12)));
        out.push_back (static_cast<char> (0x80 | ((c >> 6) & 0x3f)));
        out.push_back (static_cast<char> (0x80 | (c & 0x3f)));
    }
    else
    {
        out.push_back (static_cast<char> (0xf0 | (c >> 18)));
        out.push_back (static_cast<char> (0x80 | ((c >> 12) & 0x3f)));
        out.push_back (static_cast<char> (0x80 | ((c >> 6) & 0x3f)));
        out.push_back (static_cast<char> (0x80 | (c & 0x3f)));
    }
}

/** Writes little-endian fields into the zero-filled template block. */
class TemplateWriter
{
public:
    explicit TemplateWriter (textdialog::Template& target) : bytes (target) {}

    void word (std::uint16_t value)
    {
        put (static_cast<std::uint8_t> (value & 0xff));
        put (static_cast<std::uint8_t> (value >> 8));
    }

    void dword (std::uint32_t value)
    {
        word (static_cast<std::uint16_t> (value & 0xffff));
        word (static_cast<std::uint16_t> (value >> 16));
    }

    /** The text's units, then a zero unit. */
    void text (std::u16string_view units)
    {
        for (auto u : units)
            word (static_cast<std::uint16_t> (u));
        word (0);
    }

    void alignToDword()
    {
        position = (position + 3) & ~static_cast<std::size_t> (3);
    }

    void item (std::uint32_t style, std::uint16_t x, std::uint16_t y, std::uint16_t w, std::uint16_t h,
               std::uint16_t id, std::uint16_t classAtom, std::u16string_view label)
    {
        alignToDword();
        dword (style);
        dword (0); // extended style
        word (x);
        word (y);
        word (w);
        word (h);
        word (id);
        word (0xffff); // a predefined class follows as its atom
        word (classAtom);
        text (label);
        word (0); // no creation data
    }

private:
    void put (std::uint8_t b)
    {
        // The largest caption and prompt fill little more than half the
        // block; the check only guards the block's end.
        if (position < bytes.size())
            bytes[position] = b;
        ++position;
    }

    textdialog::Template& bytes;
    std::size_t position = 0;
};

/** The label as it lands in the template: converted into room for
    maxLabelUnits units, or nothing when it does not fit. */
std::u16string labelUnits (std::string_view utf8)
{
    auto units = utf8BytesToUtf16 (utf8);
    if (units.size() > textdialog::maxLabelUnits)
        return {};
    return units;
}
} // namespace

std::u16string utf8BytesToUtf16 (std::string_view utf8)
{
    std::u16string out;
    out.reserve (utf8.size());

    const auto n = utf8.size();
    std::size_t i = 0;

    auto byteAt = [&utf8] (std::size_t k) { return static_cast<unsigned char> (utf8[k]); };

    while (i < n)
    {
        const auto b0 = byteAt (i);

        if (b0 < 0x80)
        {
            out.push_back (static_cast<char16_t> (b0));
            ++i;
            continue;
        }

        // Length of the sequence and the range its second byte must lie in
        // (which excludes overlong forms, surrogates and values past U+10FFFF).
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xbf;

        if (b0 >= 0xc2 && b0 <= 0xdf)
            length = 2;
        else if (b0 == 0xe0)
            length = 3, low = 0xa0;
        else if (b0 == 0xed)
            length = 3, high = 0x9f;
        else if (b0 >= 0xe1 && b0 <= 0xef)
            length = 3;
        else if (b0 == 0xf0)
            length = 4, low = 0x90;
        else if (b0 == 0xf4)
            length = 4, high = 0x8f;
        else if (b0 >= 0xf1 && b0 <= 0xf3)
            length = 4;

        if (length == 0)
        {
            appendUtf16 (out, replacementCharacter);
            ++i;
            continue;
        }

        std::size_t valid = 1;
        if (i + 1 < n && byteAt (i + 1) >= low && byteAt (i + 1) <= high)
        {
            valid = 2;
            while (valid < length && i + valid < n && byteAt (i + valid) >= 0x80 && byteAt (i + valid) <= 0xbf)
                ++valid;
        }

        if (valid < length)
        {
            // The longest valid start of a sequence becomes one replacement.
            appendUtf16 (out, replacementCharacter);
            i += valid;
            continue;
        }

        char32_t c = b0 & (0x7f >> length);
        for (std::size_t k = 1; k < length; ++k)
            c = (c << 6) | (byteAt (i + k) & 0x3f);

        appendUtf16 (out, c);
        i += length;
    }

    return out;
}

std::u16string utf8ToWide (std::string_view utf8)
{
    const auto end = utf8.find ('\0');
    return utf8BytesToUtf16 (utf8.substr (0, end));
}

std::string wideToUtf8 (std::u16string_view wide)
{
    std::string out;
    const auto n = std::min (wide.size(), wide.find (u'\0'));

    for (std::size_t i = 0; i < n; ++i)
    {
        const char32_t u = wide[i];

        if (u >= 0xd800 && u <= 0xdbff && i + 1 < n && wide[i + 1] >= 0xdc00 && wide[i + 1] <= 0xdfff)
        {
            appendUtf8 (out, 0x10000 + ((u - 0xd800) << 10) + (static_cast<char32_t> (wide[i + 1]) - 0xdc00));
            ++i;
        }
        else if (u >= 0xd800 && u <= 0xdfff)
        {
            appendUtf8 (out, replacementCharacter);
        }
        else
        {
            appendUtf8 (out, u);
        }
    }

    return out;
}

namespace textdialog
{
Template writeTemplate (std::string_view titleUtf8, std::string_view promptUtf8)
{
    Template block {};
    TemplateWriter w (block);

    // Header: a dialog of four items at 0, 0, no menu, the system dialog class.
    w.dword (dialogStyle);
    w.dword (0);
    w.word (4);
    w.word (0);
    w.word (0);
    w.word (dialogWidth);
    w.word (dialogHeight);
    w.word (0);
    w.word (0);
    w.text (labelUnits (titleUtf8));
    w.word (fontPointSize);
    w.text (fontName);

    // child | visible | border | tabstop | auto-hscroll
    w.item (0x50810080, 7, 34, 212, 14, editFieldId, editClass, u"");
    // child | visible | tabstop | default push button
    w.item (0x50010001, 96, 57, 50, 14, okId, buttonClass, u"OK");
    // child | visible | tabstop (plain push button)
    w.item (0x50010000, 156, 57, 50, 14, cancelId, buttonClass, u"Cancel");
    // child | visible: left-aligned static text, two lines of the font
    w.item (0x50000000, 7, 7, 212, 24, promptId, staticClass, labelUnits (promptUtf8));

    return block;
}
} // namespace textdialog
} // namespace zelk
