#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zelk
{
/** The in-memory dialog template of the text-input dialog as the Windows
    dialog manager reads it: a standard (not extended) template, 2048 bytes,
    zero-filled, little-endian words, each item on a 4-byte boundary. The
    header is followed by the edit field (id 1003), "OK" (IDOK), "Cancel"
    (IDCANCEL) and the prompt (id 1002), which is also their tab order; sizes
    are dialog units of 9-point "Segoe UI". Portable: written and tested on
    every platform, run only where the Windows dialog manager exists. */
namespace textdialog
{
inline constexpr std::size_t templateBytes = 2048;
/** Room for the caption and the prompt, in UTF-16 units (without the zero). */
inline constexpr std::size_t maxLabelUnits = 256;
/** The text buffer of an open dialog, in UTF-16 units with the terminator. */
inline constexpr std::size_t textBufferUnits = 512;

inline constexpr std::uint32_t dialogStyle = 0x90C800C8;  // popup, visible, caption, system menu, modal frame, set font, fixed-sys
inline constexpr std::uint16_t dialogWidth = 226;
inline constexpr std::uint16_t dialogHeight = 78;
inline constexpr std::uint16_t fontPointSize = 9;
inline constexpr const char16_t* fontName = u"Segoe UI";

inline constexpr std::uint16_t editFieldId = 1003;
inline constexpr std::uint16_t okId = 1;       // IDOK
inline constexpr std::uint16_t cancelId = 2;   // IDCANCEL
inline constexpr std::uint16_t promptId = 1002;

inline constexpr std::uint16_t buttonClass = 0x0080;
inline constexpr std::uint16_t editClass = 0x0081;
inline constexpr std::uint16_t staticClass = 0x0082;

using Template = std::array<std::uint8_t, templateBytes>;

/** The template for the dialog with this caption and prompt (UTF-8). A
    caption or prompt that needs more than maxLabelUnits UTF-16 units stays
    empty; the dialog still opens. */
[[nodiscard]] Template writeTemplate (std::string_view titleUtf8, std::string_view promptUtf8);
} // namespace textdialog

/** UTF-8 to UTF-16 as the Windows conversion with the UTF-8 code page does
    it: all given bytes; an invalid sequence becomes U+FFFD. */
[[nodiscard]] std::u16string utf8BytesToUtf16 (std::string_view utf8);

/** The text up to its first zero byte, converted to UTF-16 (empty gives empty). */
[[nodiscard]] std::u16string utf8ToWide (std::string_view utf8);

/** UTF-16 up to its first zero unit, converted to UTF-8; a lone surrogate
    becomes U+FFFD. */
[[nodiscard]] std::string wideToUtf8 (std::u16string_view wide);
} // namespace zelk
