#include "framework/gui/LookNFeel.h"

#if __has_include(<BinaryData.h>)
    #include <BinaryData.h>
    #define KESTRA_HAS_EMBEDDED_FACES 1
#else
    #define KESTRA_HAS_EMBEDDED_FACES 0
#endif

namespace zelk
{
#if KESTRA_HAS_EMBEDDED_FACES
namespace
{
juce::Typeface::Ptr makeFace (const char* data, int size)
{
    if (data == nullptr || size <= 0)
        return nullptr;
    return juce::Typeface::createSystemTypefaceFor (data, static_cast<size_t> (size));
}
} // namespace
#endif

const juce::String LookNFeel::embeddedFamilyName { "Veyra" };

LookNFeel::LookNFeel()
{
#if KESTRA_HAS_EMBEDDED_FACES
    regularTypeface = makeFace (BinaryData::VeyraBook_ttf, BinaryData::VeyraBook_ttfSize);
    boldTypeface = makeFace (BinaryData::VeyraBold_ttf, BinaryData::VeyraBold_ttfSize);
#endif

    setColour (juce::TextButton::buttonColourId, juce::Colour (0xbfd3d3d3));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff7fbf7f));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::black);
    setColour (juce::TextEditor::highlightColourId, juce::Colour (0xffffa500));
    setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xffffa500));
    setColour (calloutBackgroundColourId, juce::Colour (0xffe7e7e7));
    setColour (calloutOutlineColourId, juce::Colour (0x40000000));

    setUsingNativeAlertWindows (true);
    juce::Font::setDefaultMinimumHorizontalScaleFactor (1.0f);
}

LookNFeel::~LookNFeel()
{
    folderImage.reset();
    regularTypeface = nullptr;
    boldTypeface = nullptr;
}

juce::Typeface::Ptr LookNFeel::getTypefaceForFont (const juce::Font& font)
{
    const auto& name = font.getTypefaceName();

    if (name == juce::Font::getDefaultSansSerifFontName() || name == embeddedFamilyName)
    {
        const auto& face = font.getTypefaceStyle().contains ("Bold") ? boldTypeface : regularTypeface;
        if (face != nullptr)
            return face;
    }

    return juce::LookAndFeel::getTypefaceForFont (font);
}

void setDesktopLookAndFeel (juce::LookAndFeel* lookAndFeel)
{
    juce::Desktop::getInstance().setDefaultLookAndFeel (lookAndFeel);
    juce::Typeface::clearTypefaceCache();
}

} // namespace zelk
