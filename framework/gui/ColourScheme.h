#pragma once

#include <juce_graphics/juce_graphics.h>

#include <map>

namespace zelk
{
/** The editor's colours by colour id (ColourIds): the framework's defaults,
    then a user's scheme file from the "ColorSchemes" folder, then the
    product's colours. Owned by the editor; message thread only. An id without
    a colour reads transparent black (ARGB 0). */
class ColourScheme
{
public:
    /** Stores the folder of the scheme files and sets the framework's
        default colours. */
    explicit ColourScheme (const juce::File& schemeFolder);

    /** Stores the colour for the id, replacing an earlier one. An empty id
        is ignored. */
    void setColour (const juce::Identifier& id, juce::Colour colour);

    /** Stores the Okhsl colour (hue in degrees, saturation and lightness in
        percent, opaque) only when the id has no colour yet: a colour that a
        scheme file set stays. */
    void setColourOkhsl (const juce::Identifier& id, int hueDegrees, int saturationPercent, int lightnessPercent);

    /** Stores, always, the framework's accent colour (Okhsl 68 degrees,
        100 %, 76 %: ARGB FFFFA52A when opaque) with alpha 0..255. */
    void setAccentColour (const juce::Identifier& id, int alpha);

    /** Removes every colour. */
    void clear();

    /** The colour of the id; else, when the fallback id is not empty, the
        colour of the fallback id; else transparent black. */
    [[nodiscard]] juce::Colour getColour (const juce::Identifier& id, const juce::Identifier& fallbackId = {}) const;

    /** Reads the scheme file of that name ("dark" and "dark.xml" both read
        dark.xml) from the scheme folder; its entries replace colours of the
        same ids. The exact file name is tried first, then one that differs
        only in case. A name that would lead outside the folder is refused.
        False, with nothing changed, when the name is refused, the file is
        missing or no regular file, the XML is over the bounds of a scheme,
        holds a document type or does not parse, or its root has no child
        elements. The file itself is left as it lies. */
    bool loadScheme (const juce::String& name);

private:
    /** The file that loadScheme reads for the name; an invalid File when the
        name is refused or no such file exists. */
    [[nodiscard]] juce::File findSchemeFile (const juce::String& name) const;

    std::map<juce::Identifier, juce::Colour> colours;
    juce::File folder; // holds the scheme files; may not exist
};
} // namespace zelk
