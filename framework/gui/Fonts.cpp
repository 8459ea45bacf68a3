/*
 * Hands out the bytes of the three embedded typefaces and fonts of fixed heights in the embedded
 * family. The getters only name a family, a style and a height, so the face that is actually drawn
 * depends on the typeface lookup that answers requests for that family.
 */
#include "framework/gui/Fonts.h"

#include <BinaryData.h>

namespace zelk
{
namespace
{
constexpr float smallFontHeight = 10.0f;
constexpr float mediumFontHeight = 13.0f;
constexpr float largeFontHeight = 15.0f;

// The regular style is assumed unless a caller names another, as the condensed getter does.
juce::Font makeEmbeddedFont (float height, const char* style = embeddedFontRegularStyle)
{
    return juce::Font (embeddedFontFamily, style, height);
}
} // namespace

EmbeddedTypefaceData getBookTypefaceData() noexcept
{
    // The resource size is cast to size_t because EmbeddedTypefaceData stores it in that type.
    return { BinaryData::VeyraBook_ttf, static_cast<size_t> (BinaryData::VeyraBook_ttfSize) };
}

EmbeddedTypefaceData getBoldTypefaceData() noexcept
{
    return { BinaryData::VeyraBold_ttf, static_cast<size_t> (BinaryData::VeyraBold_ttfSize) };
}

EmbeddedTypefaceData getCondensedTypefaceData() noexcept
{
    return { BinaryData::VeyraCondensed_ttf, static_cast<size_t> (BinaryData::VeyraCondensed_ttfSize) };
}

juce::Font getFontSmall()
{
    return makeEmbeddedFont (smallFontHeight);
}

juce::Font getFontMedium()
{
    return makeEmbeddedFont (mediumFontHeight);
}

juce::Font getFontLarge()
{
    return makeEmbeddedFont (largeFontHeight);
}

juce::Font getFontLargeCondensed()
{
    return makeEmbeddedFont (largeFontHeight, embeddedFontCondensedStyle);
}
} // namespace zelk
