/*
 * The about pane. The constructor builds five labels and three buttons, which sit at fixed
 * positions, and paints a rounded panel with a shadow through an image cache keyed on the panel
 * colour. Button clicks open web pages on the desktop. Any other click closes the pane: close()
 * removes it from its parent first and only then asks the enclosing product editor to drop its
 * blocker. parentSizeChanged keeps the blocker over the whole editor and the pane centred when the
 * editor's height changes.
 */
#include "product/editor/GlobalSettingsPane.h"

#include "framework/gui/ColourIds.h"
#include "framework/gui/LookNFeel.h"
#include "framework/gui/PluginEditor.h"
#include "platform/DesktopOpener.h"
#include "product/editor/GUIBlocker.h"
#include "product/editor/KestraGUI.h"

namespace zelk
{
namespace
{
// Name, version and maker come from the plug-in's build settings, fixed at compile time.
const char* const productName = JucePlugin_Name;
const char* const productVersion = JucePlugin_VersionString;
const char* const makerName = JucePlugin_Manufacturer;
const char* const designFirmName = "Orlen";
// The base of the update check; getUpdatePageAddress appends the version as the query key "v".
const char* const updatePageBase = "https://www.varnholt-audio.com/updatecheck/kestra";

constexpr float titleFontHeight = 18.0f;
constexpr float textFontHeight = 14.0f;
// Heights of the title, the credit and notice texts, and the smaller build line.
constexpr float buildInfoFontHeight = 11.0f;

// The panel: inset 4 px, corners of 10 px, a soft shadow 1 px below.
constexpr float panelInset = 4.0f;
constexpr float panelCornerSize = 10.0f;
const juce::Colour panelShadowColour { 0x80000000u }; // black at 0.5
// With the 4 px inset, the panel's shadow falls inside the pane's own bounds rather than outside
// them.
constexpr int panelShadowRadius = 4;
const juce::Point<int> panelShadowOffset { 0, 1 };

/** The holder notice, with the year in which the pane was built. */
juce::String makeNoticeText()
{
    // The year comes from the clock each time a pane is constructed, not from the build, so a new
    // editor shows the current year.
    return juce::String (juce::CharPointer_UTF8 ("Copyright \xc2\xa9 ")) + juce::String (juce::Time::getCurrentTime().getYear()) + " "
           + makerName;
}
} // namespace

// makeLabel and makeButton read colours through PluginComponent, so they run only after that base
// has been built.
GlobalSettingsPane::GlobalSettingsPane (PluginEditor* productEditor)
    : PluginComponent (productEditor)
{
    const juce::Font regular (textFontHeight);
    const auto topCentred = juce::Justification::centredTop;

    titleLabel = makeLabel (juce::String (productName) + " " + productVersion, juce::Font (titleFontHeight, juce::Font::bold),
        juce::Justification::centred, ColourIds::buttoncontent);
    titleLabel->setName ("titleLabel");
    noticeLabel = makeLabel (makeNoticeText(), regular, topCentred, ColourIds::texttitle);
    conceptLabel = makeLabel (juce::String ("concept & design\n") + designFirmName, regular, topCentred, ColourIds::texttitle);
    dspLabel = makeLabel (juce::String ("dsp & programming\n") + makerName, regular, topCentred, ColourIds::texttitle);
    // Without an editor the build line is left empty.
    buildInfoLabel = makeLabel (productEditor != nullptr ? productEditor->getBuildInfoText() : juce::String(),
        juce::Font (buildInfoFontHeight), topCentred, ColourIds::texttitle);

    updateButton = makeButton ("update check..", "Check online for updates.");
    makerSiteButton = makeButton ("Varnholt website..", juce::String ("Click to browse to **") + makerSiteAddress + "**.");
    firmSiteButton = makeButton ("Orlen website..", juce::String ("Click to browse to **") + firmSiteAddress + "**.");

    // The three buttons share their colours, read from the scheme once here,
    // and the condensed face: their widths leave no room around the texts at
    // the regular one.
    for (auto* button : { makerSiteButton.get(), firmSiteButton.get(), updateButton.get() })
    {
        // Colours are read once here; a colour scheme change replaces the whole editor, and with
        // it this pane, rather than recolouring these buttons.
        setCondensedButtonText (*button);
        button->setColour (juce::TextButton::buttonColourId, getColour (ColourIds::foreground_panel));
        button->setColour (juce::TextButton::buttonOnColourId, getColour (ColourIds::highlight));
        button->setColour (juce::TextButton::textColourOnId, getColour (ColourIds::labeltext));
        button->setColour (juce::TextButton::textColourOffId, getColour (ColourIds::labeltext));
    }

    // Not opaque: the corners and the inset around the rounded panel show the dimmed editor
    // beneath.
    setOpaque (false);
    // resized lays the children out for this fixed 200 × 235 size.
    setSize (paneWidth, paneHeight);
}

// Undoes the addListener calls made in makeButton, one for each of the three buttons.
GlobalSettingsPane::~GlobalSettingsPane()
{
    for (auto* button : { updateButton.get(), makerSiteButton.get(), firmSiteButton.get() })
        button->removeListener (this);
}

// Adds the label as a visible child and hands ownership to the caller, who keeps it in a member
// for the pane's life.
std::unique_ptr<juce::Label> GlobalSettingsPane::makeLabel (const juce::String& text, juce::Font font,
    juce::Justification justification, const juce::Identifier& colourId)
{
    auto label = std::make_unique<juce::Label> ("new label", text);
    label->setFont (font);
    label->setJustificationType (justification);
    label->setEditable (false, false, false);
    // Clicks on the texts reach the pane, which closes.
    label->setInterceptsMouseClicks (false, false);
    // The text colour is read once from the scheme, like the buttons' colours.
    label->setColour (juce::Label::textColourId, getColour (colourId));
    addAndMakeVisible (*label);
    return label;
}

// Registers the pane as the button's listener, so buttonClicked receives its clicks.
std::unique_ptr<juce::TextButton> GlobalSettingsPane::makeButton (const juce::String& text, const juce::String& tooltip)
{
    auto button = std::make_unique<juce::TextButton> ("new button");
    button->setButtonText (text);
    button->setTooltip (tooltip);
    button->addListener (this);
    addAndMakeVisible (*button);
    return button;
}

juce::String GlobalSettingsPane::getUpdatePageAddress()
{
    // toString (true) keeps the parameters, so a version of "1.2.0" gives the base followed by
    // "?v=1.2.0".
    return juce::URL (updatePageBase).withParameter ("v", productVersion).toString (true);
}

//==============================================================================
void GlobalSettingsPane::close()
{
    // Found before the pane leaves the editor; the blocker goes last, so that
    // a close called from the blocker's own click touches nothing after it.
    juce::Component::SafePointer<KestraGUI> productEditor (findParentComponentOfClass<KestraGUI>());

    // Leaving the parent first means that if the blocker's own click called close, nothing of this
    // pane runs after the blocker is deleted.
    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);

    // The SafePointer yields null when the editor went away in the meantime, or when the pane
    // never sat in a product editor.
    if (auto* gui = productEditor.getComponent())
        gui->hideOverlay();
}

// The labels let clicks through and the buttons consume their own, so this runs for clicks on the
// panel and on the texts.
void GlobalSettingsPane::mouseUp (const juce::MouseEvent&)
{
    close();
}

// The tag is the fill's ARGB value: a new colour or a new pixel size renders the cached panel
// again, otherwise it is only blitted.
void GlobalSettingsPane::paint (juce::Graphics& g)
{
    // Looked up on every paint: the cache draws again when the colour changes.
    const auto fill = getColour (ColourIds::background_panel);
    const auto bounds = getLocalBounds().toFloat();

    // Cleared before drawing, so the transparent corners and inset keep no pixels from an earlier
    // render.
    cache.clear = true;
    paintCached (cache, *this, g,
        [fill, bounds] (juce::Graphics& ig)
        {
            // jmax keeps the panel from a negative size when the pane is narrower or lower than
            // twice the inset (8 px).
            const juce::Rectangle<float> panel (panelInset, panelInset, juce::jmax (0.0f, bounds.getWidth() - 2.0f * panelInset),
                juce::jmax (0.0f, bounds.getHeight() - 2.0f * panelInset));
            juce::Path path;
            path.addRoundedRectangle (panel, panelCornerSize);
            // The shadow goes first, so the fill covers the part of it that lies under the panel.
            juce::DropShadow (panelShadowColour, panelShadowRadius, panelShadowOffset).drawForPath (ig, path);
            ig.setColour (fill);
            ig.fillPath (path);
        },
        static_cast<int> (fill.getARGB()), getLocalBounds());
}

// Rows sit at fixed y positions; each button is centred on half the width, so at width 200 the 122
// px firm button spans 39 to 161.
void GlobalSettingsPane::resized()
{
    const auto w = getWidth();
    const auto half = w / 2;

    titleLabel->setBounds (0, 18, w, 25);
    noticeLabel->setBounds (0, 41, w, 20);
    conceptLabel->setBounds (0, 65, w, 35);
    firmSiteButton->setBounds (half - 61, 95, 122, 18);
    dspLabel->setBounds (0, 120, w, 35);
    makerSiteButton->setBounds (half - 50, 150, 100, 18);
    buildInfoLabel->setBounds (0, 180, w, 20);
    updateButton->setBounds (half - 43, 193, 86, 18);
}

void GlobalSettingsPane::parentSizeChanged()
{
    // Acts only while the pane is visible inside a product editor; otherwise the size change does
    // not concern it.
    auto* productEditor = dynamic_cast<KestraGUI*> (getParentComponent());
    if (productEditor == nullptr || ! isVisible())
        return;

    if (productEditor->overlayBlocker != nullptr)
        productEditor->overlayBlocker->setBounds (productEditor->getLocalBounds());

    // Keeps the pane's own size and moves it to the middle of the resized parent.
    centreWithSize (getWidth(), getHeight());
}

// Each button maps to one address; the update check adds the version to its address.
void GlobalSettingsPane::buttonClicked (juce::Button* button)
{
    // A desktop without a browser opens nothing; the pane reports nothing.
    if (button == updateButton.get())
        platform::openWithDesktop (getUpdatePageAddress());
    else if (button == makerSiteButton.get())
        platform::openWithDesktop (makerSiteAddress);
    else if (button == firmSiteButton.get())
        platform::openWithDesktop (firmSiteAddress);
}
} // namespace zelk
