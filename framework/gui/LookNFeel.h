#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace zelk
{
/** The editor framework's shared look-and-feel. One instance lives while at
    least one editor of the process is open; the editor base makes it the
    desktop default, so every JUCE widget, menu, tooltip, call-out box and
    alert window of every editor draws through it (or through a product's
    look-and-feel derived from it).

    It maps the default sans-serif family and the embedded family "Veyra" to
    the two embedded faces, restyles JUCE's standard widgets partly with the
    editor's scheme colours, draws label, button and table-header texts with
    the fi/fl ligatures, and lays tooltips out with a "**" bold mark-up.

    Message thread only; shared by all editors without a lock. */
class LookNFeel : public juce::LookAndFeel_V3,
                  public juce::ReferenceCountedObject
{
public:
    /** Colour ids of our own, asked with findColour of the look-and-feel or
        of a component. */
    enum ColourIds
    {
        calloutBackgroundColourId = 0x70000000, ///< fill of call-out boxes
        calloutOutlineColourId = 0x70000001,    ///< outline of call-out boxes (drawn at alpha 153)
        tooltipBackgroundColourId = 0x70000002, ///< tooltip box; set by the editor from the scheme
        tooltipTextColourId = 0x70000003        ///< tooltip text; set by the editor from the scheme
    };

    LookNFeel();
    ~LookNFeel() override;

    /** Family name of the embedded typefaces. */
    static const juce::String embeddedFamilyName;

    /** When true, pressed or toggled text buttons and ticked toggle buttons get
        a halo in the scheme's "selectionglow". */
    bool selectionGlow = false;

    /** The current editor scale, written by the scaling shell on every resize. */
    float scale = 1.0f;

    /** Fonts of the default family or of "Veyra" get the embedded faces (a
        style containing "Bold" the bold one); all others JUCE's. */
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    [[nodiscard]] const juce::Typeface::Ptr& getRegularTypeface() const noexcept { return regularTypeface; }
    [[nodiscard]] const juce::Typeface::Ptr& getBoldTypeface() const noexcept { return boldTypeface; }

private:
    std::unique_ptr<juce::Drawable> folderImage;
    juce::Typeface::Ptr regularTypeface;
    juce::Typeface::Ptr boldTypeface;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookNFeel)
};

/** Makes `lookAndFeel` the desktop's default look-and-feel (nullptr hands
    back JUCE's own), then drops JUCE's cached typeface lookups: JUCE caches
    the face found for each family and style, so without this, fonts asked
    for before the change would keep the previous default's faces (and the
    cache would keep a removed look-and-feel's faces alive). */
void setDesktopLookAndFeel (juce::LookAndFeel* lookAndFeel);

} // namespace zelk
