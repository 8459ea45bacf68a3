#include "framework/gui/ColourScheme.h"

#include "framework/gui/ColourIds.h"
#include "framework/gui/Okhsl.h"
#include "framework/state/TextFunctions.h"
#include "platform/BoundedXml.h"
#include "platform/FileSystemEntries.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace zelk
{
namespace
{
constexpr int accentHueDegrees = 68;
constexpr int accentSaturationPercent = 100;
constexpr int accentLightnessPercent = 76;
constexpr int selectionGlowAlpha = 89;
/** A scheme names each of some 85 colours once or a few times: a few kilobytes.
    Anything beyond is not a scheme, and is refused unread. */
constexpr platform::XmlBounds schemeFileBounds { 256u << 10, 32, 4096 };

struct DefaultColour
{
    const juce::Identifier& id;
    juce::uint32 argb;
};

// The framework's defaults, in the order the constructor sets them. The
// translucent ones are JUCE colour constants with a reduced alpha (0.1 is
// 0x1A, 0.05 is 0x0D, 0.75 is 0xBF); "selectionmain", "selectionglow" and
// "selectionlist" are computed in the constructor.
const DefaultColour defaultsBeforeSelection[] = {
    { ColourIds::backgroundbottommost, 0xFF808080 },
    { ColourIds::backgroundbottom, 0xFF9E9E9E },
    { ColourIds::backgroundmiddle, 0xFFBEBEBE },
    { ColourIds::backgroundtop, 0xFFDCDCDC },
    { ColourIds::backgroundtopmost, 0xFFFFFFFF },
    { ColourIds::textmain, 0xFF141414 },
    { ColourIds::texttitle, 0xFF202020 },
    { ColourIds::buttoncontent, 0xFF141414 },
    { ColourIds::dispbackground, 0xFFFFFFFF },
    { ColourIds::dispruler, 0xAA000000 },
    { ColourIds::dispsignal, 0xFFFF0000 },
    { ColourIds::disphinttext, 0xFFFFA500 },
    { ColourIds::invaliddata, 0xFFDC2828 },
    { ColourIds::handle, 0xFF000000 },
    { ColourIds::bandwidthfill, 0x1A008000 },
    { ColourIds::bandwithfilldisabled, 0x0D000000 },
    { ColourIds::scrollbarrail, 0xFFC8C8C8 },
    { ColourIds::scrollbarhandle, 0xFF404040 },
    { ColourIds::scrollbarhandleselected, 0xFFC86400 },
    { ColourIds::scrollbarinternal, 0x40000000 },
    { ColourIds::mouseguidebackground, 0xBFFFFFFF },
    { ColourIds::mouseguideforeground, 0xFFC8281E },
    { ColourIds::dispzebrastripe, 0x0D808080 },
};

const DefaultColour defaultsAfterSelection[] = {
    { ColourIds::calloutoutline, 0x40000000 },
    { ColourIds::sliderhandlearea, 0x33000000 },
    { ColourIds::displaydragrect, 0x66FFFFFF },
    { ColourIds::displaydragrectframe, 0x66000000 },
    { ColourIds::popupbackground, 0xFFFFFFFF },
    { ColourIds::popuptext, 0xFF000000 },
    { ColourIds::presettext, 0xFF000000 },
    { ColourIds::presetbackground, 0xFFFFFFFF },
    { ColourIds::tooltiptext, 0xFF000000 },
    { ColourIds::tooltipbackground, 0xFFFFE8BE },
    { ColourIds::thresholdflag, 0xFF000000 },
    { ColourIds::thresholdtext, 0xFFFFFFFF },
    { ColourIds::xfadearea, 0x1A808080 },
    { ColourIds::dynamiclevellines, 0xFF555555 },
    { ColourIds::outsidethresholdarea, 0xAF8C8C8C },
    { ColourIds::hysteresisarea, 0x80808080 },
    { ColourIds::hysteresistext, 0x66000000 },
    { ColourIds::triggerfill, 0x1AFF0000 },
    { ColourIds::waveformfill, 0x99FF0000 },
    { ColourIds::waveformfillinactive, 0xFF969696 },
    { ColourIds::waveformbackgroundinactive, 0xAF8C8C8C },
    { ColourIds::waveformfadefill, 0x33008000 },
    { ColourIds::fftpre, 0xFF0000FF },
    { ColourIds::fftpost, 0xFFFF0000 },
    { ColourIds::triggersignal, 0xFFFF0000 },
    { ColourIds::filtersum, 0xFF008000 },
};

// A number of a scheme file as C's atol reads it on the system the format was
// made on (32-bit long): saturating, held to the 32-bit range.
std::int32_t readSchemeNumber (const juce::XmlElement& entry, const juce::Identifier& attribute)
{
    const auto value = readLeadingInteger (entry.getStringAttribute (attribute));
    return static_cast<std::int32_t> (std::clamp<std::int64_t> (value,
        std::numeric_limits<std::int32_t>::min(),
        std::numeric_limits<std::int32_t>::max()));
}

// The low 8 bits, as the format wraps channel values (300 gives 44, -1 255).
juce::uint8 lowByte (std::int32_t value) noexcept
{
    return static_cast<juce::uint8> (static_cast<std::uint32_t> (value) & 0xFFu);
}

juce::Colour readEntryColour (const juce::XmlElement& entry)
{
    const auto alpha = readSchemeNumber (entry, ColourIds::a);

    if (entry.hasAttribute (ColourIds::ok_h.toString()))
    {
        const auto hue = static_cast<float> (readSchemeNumber (entry, ColourIds::ok_h));
        const auto saturation = static_cast<float> (readSchemeNumber (entry, ColourIds::ok_s));
        const auto lightness = static_cast<float> (readSchemeNumber (entry, ColourIds::ok_l));
        return okhslToColour (hue * (1.0f / 360.0f),
            saturation * 0.01f,
            lightness * 0.01f,
            static_cast<float> (alpha) * (1.0f / 255.0f));
    }

    return juce::Colour (lowByte (readSchemeNumber (entry, ColourIds::r)),
        lowByte (readSchemeNumber (entry, ColourIds::g)),
        lowByte (readSchemeNumber (entry, ColourIds::b)),
        lowByte (alpha));
}
} // namespace

ColourScheme::ColourScheme (const juce::File& schemeFolder)
    : folder (schemeFolder)
{
    for (const auto& entry : defaultsBeforeSelection)
        setColour (entry.id, juce::Colour (entry.argb));

    setAccentColour (ColourIds::selectionmain, 255);
    setAccentColour (ColourIds::selectionglow, selectionGlowAlpha);
    setColour (ColourIds::selectiondisabled, juce::Colours::grey);
    setColour (ColourIds::selectionlist, juce::Colours::green.interpolatedWith (juce::Colours::white, 0.5f));

    for (const auto& entry : defaultsAfterSelection)
        setColour (entry.id, juce::Colour (entry.argb));
}

void ColourScheme::setColour (const juce::Identifier& id, juce::Colour colour)
{
    if (id.isNull())
        return;

    colours[id] = colour;
}

void ColourScheme::setColourOkhsl (const juce::Identifier& id, int hueDegrees, int saturationPercent, int lightnessPercent)
{
    if (id.isNull() || colours.count (id) != 0)
        return;

    colours[id] = okhslToColour (static_cast<float> (hueDegrees) * (1.0f / 360.0f),
        static_cast<float> (saturationPercent) * 0.01f,
        static_cast<float> (lightnessPercent) * 0.01f,
        1.0f);
}

void ColourScheme::setAccentColour (const juce::Identifier& id, int alpha)
{
    setColour (id, okhslToColour (static_cast<float> (accentHueDegrees) * (1.0f / 360.0f),
                       static_cast<float> (accentSaturationPercent) * 0.01f,
                       static_cast<float> (accentLightnessPercent) * 0.01f,
                       static_cast<float> (alpha) * (1.0f / 255.0f)));
}

void ColourScheme::clear()
{
    colours.clear();
}

juce::Colour ColourScheme::getColour (const juce::Identifier& id, const juce::Identifier& fallbackId) const
{
    if (const auto found = colours.find (id); found != colours.end())
        return found->second;

    if (! fallbackId.isNull())
        if (const auto found = colours.find (fallbackId); found != colours.end())
            return found->second;

    return juce::Colour();
}

SchemeFileSearch findSchemeFile (const juce::File& schemeFolder, const juce::String& name)
{
    if (schemeFolder == juce::File())
        return {};

    // The name comes from the shared settings file: whatever it holds, the
    // file read must lie inside the scheme folder.
    const auto wanted = schemeFolder.getChildFile (name).withFileExtension ("xml");

    if (! wanted.isAChildOf (schemeFolder))
        return {};

    if (wanted.existsAsFile())
        return { wanted, 0 };

    // Scheme names are often written in another case than the file's own
    // (file names are case-insensitive on other systems). The folder is read
    // within a bound, at every editor opening, and nothing is sorted: of
    // several such files the first in code-point order is taken, the same
    // one every time.
    const auto listing = platform::listFolder (wanted.getParentDirectory(), maxVisitedSchemeEntries);
    const auto wantedName = wanted.getFileName();
    juce::String match;

    for (const auto& entry : listing.entries)
        if (entry.kind == platform::EntryKind::regularFile && entry.name.equalsIgnoreCase (wantedName) && (match.isEmpty() || entry.name < match))
            match = entry.name;

    return { match.isEmpty() ? juce::File() : wanted.getSiblingFile (match), listing.entriesRead };
}

bool ColourScheme::loadScheme (const juce::String& name)
{
    const auto file = findSchemeFile (folder, name).file;

    if (file == juce::File())
        return false;

    // Read within bounds and parsed from memory: a scheme can neither nest
    // without end nor have the parser read other files into its colours.
    const auto root = platform::readBoundedXmlFile (file, schemeFileBounds).root;

    if (root == nullptr)
        return false;

    bool hasEntries = false;

    for (const auto* entry : root->getChildIterator())
        hasEntries = hasEntries || ! entry->isTextElement();

    if (! hasEntries)
        return false;

    for (const auto* entry : root->getChildIterator())
    {
        if (entry->isTextElement())
            continue;

        // An entry without an id names no colour (an empty identifier is
        // not allowed).
        const auto idText = entry->getStringAttribute (ColourIds::id);

        if (idText.isEmpty())
            continue;

        setColour (juce::Identifier (idText), readEntryColour (*entry));
    }

    return true;
}
} // namespace zelk
