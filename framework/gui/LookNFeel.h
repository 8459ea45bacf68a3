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
    the embedded faces (regular, bold, and the regular face's condensed cut),
    restyles JUCE's standard widgets partly with the editor's scheme colours,
    draws label, button and table-header texts with the fi/fl ligatures, and
    lays tooltips out with a "**" bold mark-up.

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

    /** When true, pressed or toggled text buttons and ticked toggle buttons get
        a halo in the scheme's "selectionglow". */
    bool selectionGlow = false;

    /** The current editor scale, written by the scaling shell on every resize. */
    float scale = 1.0f;

    [[nodiscard]] const juce::Typeface::Ptr& getRegularTypeface() const noexcept { return regularTypeface; }
    [[nodiscard]] const juce::Typeface::Ptr& getBoldTypeface() const noexcept { return boldTypeface; }
    [[nodiscard]] const juce::Typeface::Ptr& getCondensedTypeface() const noexcept { return condensedTypeface; }

    // Scroll bars, and the look-and-feel's own typeface lookup
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height,
                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                        bool isMouseOver, bool isMouseDown) override;
    int getMinimumScrollbarThumbSize (juce::ScrollBar&) override;
    int getDefaultScrollbarWidth() override;
    int getScrollbarButtonSize (juce::ScrollBar&) override;

    /** Fonts of the default family or of "Veyra" get the embedded faces (a
        style containing "Bold" the bold one, another style containing
        "Condensed" the condensed one); all others JUCE's. */
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    // Buttons (see setCondensedButtonText for the face of their texts)
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    int getTextButtonWidthToFitText (juce::TextButton&, int buttonHeight) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    // Text editors
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    // File browsers
    const juce::Drawable* getDefaultFolderImage() override;

    // Tree views
    void drawTreeviewPlusMinusBox (juce::Graphics&, const juce::Rectangle<float>& area,
                                   juce::Colour backgroundColour, bool isOpen, bool isMouseOver) override;

    // Popup menus
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuBackgroundWithOptions (juce::Graphics&, int width, int height,
                                             const juce::PopupMenu::Options&) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                            bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    int getPopupMenuBorderSize() override;

    // Combo boxes
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Label* createComboBoxTextBox (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label& labelToPosition) override;

    // Labels
    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;
    /** The label's text as drawLabel lays it out and draws it: the label's
        font, its text area (the bounds less the border), justification and
        minimum horizontal scale, the ligatures substituted. A text too wide
        for the area comes back squeezed down to that scale, then cut with
        an ellipsis. */
    [[nodiscard]] juce::GlyphArrangement layoutLabelText (juce::Label&);

    // Sliders
    juce::Label* createSliderTextBox (juce::Slider&) override;

    // Tooltips
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    // Tab bars
    int getTabButtonBestWidth (juce::TabBarButton&, int tabDepth) override;
    juce::Rectangle<int> getTabButtonExtraComponentBounds (const juce::TabBarButton&, juce::Rectangle<int>& textArea,
                                                           juce::Component& extraComp) override;
    void drawTabButton (juce::TabBarButton&, juce::Graphics&, bool isMouseOver, bool isMouseDown) override;
    juce::Font getTabButtonFont (juce::TabBarButton&, float height) override;
    void drawTabAreaBehindFrontButton (juce::TabbedButtonBar&, juce::Graphics&, int w, int h) override;

    // Table headers
    void drawTableHeaderBackground (juce::Graphics&, juce::TableHeaderComponent&) override;
    void drawTableHeaderColumn (juce::Graphics&, juce::TableHeaderComponent&, const juce::String& columnName,
                                int columnId, int width, int height, bool isMouseOver, bool isMouseDown,
                                int columnFlags) override;

    // Call-out boxes
    void drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path&, juce::Image&) override;

private:
    juce::TextLayout layoutTabButtonText (juce::TabBarButton&, float length, float depth, juce::Colour colour);

    std::unique_ptr<juce::Drawable> folderImage;   // made on first request
    juce::Typeface::Ptr regularTypeface;
    juce::Typeface::Ptr boldTypeface;
    juce::Typeface::Ptr condensedTypeface;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookNFeel)
};

/** Has the look-and-feel draw the button's text in the condensed face (at the
    usual text-button height), for a button sized for a narrower face than
    the regular stand-in. Stored as the component property "condensedtext". */
void setCondensedButtonText (juce::TextButton& button, bool condensed = true);

/** The text with every "fi" turned into U+FB01, then every "fl" into U+FB02
    (case-sensitive, left to right, without overlap). */
[[nodiscard]] juce::String withLigatures (const juce::String& text);

/** Lays out a tooltip: left-aligned, vertically centred, wrapped by word at
    250 px, the default family at height 13. Each "**" toggles bold and is
    never shown; an odd number of markers leaves the rest bold. */
[[nodiscard]] juce::TextLayout layoutTooltipText (const juce::String& text, juce::Colour colour);

/** Makes `lookAndFeel` the desktop's default look-and-feel (nullptr hands
    back JUCE's own), then drops JUCE's cached typeface lookups: JUCE caches
    the face found for each family and style, so without this, fonts asked
    for before the change would keep the previous default's faces (and the
    cache would keep a removed look-and-feel's faces alive). */
void setDesktopLookAndFeel (juce::LookAndFeel* lookAndFeel);

} // namespace zelk
