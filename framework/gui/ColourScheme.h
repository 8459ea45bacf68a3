#pragma once

#include <juce_graphics/juce_graphics.h>

#include <map>

namespace zelk
{
/** The entries (files and folders of any kind) that one look-up of a scheme
    name in another case reads at most, as a walk of the presets folder: a
    folder of a hundred thousand files costs an editor opening a fraction of
    a second, not seconds. */
inline constexpr int maxVisitedSchemeEntries = 50000;

/** What looking for a scheme file came to, for counting: the file (an
    invalid File when there is none) and the folder entries read on the way. */
struct SchemeFileSearch
{
    juce::File file;
    int entriesVisited = 0;
};

/** The file that ColourScheme::loadScheme reads for the name: the child
    `name` of the folder with the extension "xml", when that is a file; else
    the one regular file beside it whose name differs only in case (the
    first of them in code-point order), found among at most
    maxVisitedSchemeEntries entries. An invalid File when the folder is
    invalid, the name would lead outside it, or nothing matches. */
[[nodiscard]] SchemeFileSearch findSchemeFile (const juce::File& schemeFolder, const juce::String& name);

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
        only in case (findSchemeFile). A name that would lead outside the
        folder is refused. False, with nothing changed, when the name is
        refused, the file is missing or no regular file, the XML is over the
        bounds of a scheme, holds a document type or does not parse, or its
        root has no child elements. The file itself is left as it lies. */
    bool loadScheme (const juce::String& name);

private:
    std::map<juce::Identifier, juce::Colour> colours;
    juce::File folder; // holds the scheme files; may not exist
};
} // namespace zelk
