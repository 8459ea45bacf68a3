#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zelk
{
/** The family of the editor's embedded typefaces. The shared look-and-feel
    answers requests for it (and for JUCE's default sans-serif family) with
    the embedded faces: styles containing "Bold" get the bold face, other
    styles containing "Condensed" the condensed face, all others the regular
    one. */
inline constexpr const char* embeddedFontFamily = "Veyra";
/** The style the font getters ask for. */
inline constexpr const char* embeddedFontRegularStyle = "Regular";
/** The style of the regular face's narrow cut. */
inline constexpr const char* embeddedFontCondensedStyle = "Condensed";

/** The embedded typeface files as the resource target holds them
    (BinaryData::VeyraBook_ttf, BinaryData::VeyraBold_ttf and
    BinaryData::VeyraCondensed_ttf). */
struct EmbeddedTypefaceData
{
    const void* data = nullptr;
    size_t size = 0;
};
[[nodiscard]] EmbeddedTypefaceData getBookTypefaceData() noexcept;
[[nodiscard]] EmbeddedTypefaceData getBoldTypefaceData() noexcept;
[[nodiscard]] EmbeddedTypefaceData getCondensedTypefaceData() noexcept;

/** Height 10: graph ruler and axis labels, drag-handle value texts. */
[[nodiscard]] juce::Font getFontSmall();
/** Height 13: menu items, section headers, drag labels, knobs, product controls. */
[[nodiscard]] juce::Font getFontMedium();
/** Height 15: preset name, tab buttons, popup value editor. */
[[nodiscard]] juce::Font getFontLarge();
/** Height 15 in the condensed face: value fields whose texts are wider than
    their boxes at the regular face (the level fields: "-10.0" in 32 px). */
[[nodiscard]] juce::Font getFontLargeCondensed();
} // namespace zelk
