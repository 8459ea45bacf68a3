/*
 * The product's main editor. The constructor builds every child in z-order, binds sliders, knobs,
 * fields and toggles to the parameter tree and the meters to the visual data tree, and sizes
 * itself from the expert setting. Property watchers run at once while the editor is being built;
 * after that they defer to the message thread. Changes to the global colour scheme, scale and
 * expert setting arrive in valueTreePropertyChanged. A scheme change posts a message that replaces
 * the whole editor inside its scaling shell. A VBlank attachment drives the waveform repaints and
 * the meter decay, and one look-and-feel is shared by reference count among all live editors.
 */
#include "product/editor/KestraGUI.h"

#include "framework/gui/ColourIds.h"
#include "framework/gui/ColourScheme.h"
#include "framework/gui/DragLabelVT.h"
#include "framework/gui/Fonts.h"
#include "framework/gui/Icons.h"
#include "framework/gui/LookNFeel.h"
#include "framework/gui/MessageThread.h"
#include "framework/gui/PresetGUIManager.h"
#include "framework/gui/ScalablePluginEditor.h"
#include "framework/gui/ValueField.h"
#include "framework/state/DataFolder.h"
#include "framework/state/StateIds.h"
#include "platform/HighResolutionClock.h"
#include "product/editor/CachedImage.h"
#include "product/editor/ExpertDrawer.h"
#include "product/editor/GUIBlocker.h"
#include "product/editor/KestraColourScheme.h"
#include "product/editor/KestraKnob.h"
#include "product/editor/KestraLookNFeel.h"
#include "product/editor/KestraSlider.h"
#include "product/editor/KestraSoloButton.h"
#include "product/editor/KestraWaveformDisplay.h"
#include "product/editor/PathButton.h"
#include "framework/gui/PopupValueEditor.h"
#include "product/processor/KestraAudioProcessor.h"
#include "product/processor/ProductRanges.h"
#include "product/processor/ProductStateIds.h"
#include "product/processor/dsp/SampleFunctions.h"

#include "product/editor/GlobalSettingsPane.h"
#include "product/editor/KestraGUICommands.h"

#include <cmath>

namespace
{
namespace ids = ProductStateIds;
namespace colours = zelk::ColourIds;
using ProductStateIds::expertsettings;
using zelk::StateIds::guicolorscheme;
using zelk::StateIds::guiscale;

// One shared radio group id, so toggling one size button turns the other two off.
constexpr int sizeRadioGroup = 37;
constexpr float titleFontHeight = 23.0f;
// A title may be squeezed to half its width before it is cut short.
constexpr float titleMinimumHorizontalScale = 0.5f;
constexpr float captionFontHeight = 15.0f;
constexpr float captionMinimumHorizontalScale = 0.6f; // a wide face squeezes rather than cuts a caption
// The inset of the solo buttons' letter icons.
constexpr float iconButtonInset = 3.0f;
// The level fields are 32 px wide, sized for a narrower face than the
// regular stand-in: their texts ("-10.0" the widest) take the condensed face
// at the labels' usual height and the field's whole width, keeping the
// label's usual pixel above and below.
const juce::BorderSize<int> levelFieldBorder { 1, 0, 1, 0 };
constexpr float smallSizeIconOffsetX = 4.0f;
// Icon sides for the S, M and L buttons, indexed like the letters in buildSizeButtons; only the
// small icon is shifted, by 4 px.
constexpr std::array<float, 3> sizeIconSides { 8.0f, 12.0f, 16.0f };

/** The product's look-and-feel, shared by every editor of the process. */
std::unique_ptr<zelk::KestraLookNFeel> sharedKestraLookNFeel;
// Counts the live SharedLookAndFeelUse objects: the first creates the shared look-and-feel and the
// last destroys it.
int liveKestraEditors = 0; // message thread

/** The "R" of the S-Range button between the S-Max line above and the S-Min
    line below. */
juce::Path makeSRangeIconPath()
{
    // The letter's bounds place the bars, since the path's origin is the baseline start. The bars
    // run from 3 px left of the letter to 2 px right of it; for a letter at x 2 and 10 wide they
    // span -1 to 14. The upper bar ends 1 px above the letter and the lower one starts 1 px below
    // it.
    auto path = zelk::makeLetterIcon ("R", juce::Font::bold);
    const auto letter = path.getBounds();
    path.addRectangle (letter.getX() - 3.0f, letter.getY() - 2.0f, letter.getWidth() + 5.0f, 1.0f);
    path.addRectangle (letter.getX() - 3.0f, letter.getBottom() + 1.0f, letter.getWidth() + 5.0f, 1.0f);
    return path;
}

/** A colour at half its alpha (rounded, at most 255). */
juce::Colour withHalfAlpha (juce::Colour c)
{
    // An opaque colour (alpha 255) gives 127.5, rounded to 128.
    return c.withAlpha (static_cast<juce::uint8> (juce::jmin (255, juce::roundToInt (c.getAlpha() * 0.5))));
}

/** The threshold rows: name, end texts, property, range, host index, meter and tooltip. */
struct ThresholdRow
{
    const char* name;
    const char* firstText;
    const char* secondText;
    // The references must point at objects with static lifetime; the lambdas in buildThresholdRow
    // keep them beyond the constructor.
    const juce::Identifier& property;
    const zelk::ParameterRange& range;
    int parameterIndex;
    const juce::Identifier& meterProperty;
    const char* tooltip;
};

enum ThresholdRowIndex
{
    // Index into thresholdRow's table; buildThresholdRow also uses it to pick which members a row
    // fills.
    brightDarkRow = 0,
    toneNoiseRow = 1,
    quietLoudRow = 2
};

const ThresholdRow& thresholdRow (int row)
{
    // Built once; the index is not checked, so only 0 to 2 are valid.
    static const ThresholdRow rows[] = {
        { "bright/dark", "bright", "dark", ids::brightness_threshold, ProductRanges::brightDarkRange, KestraAudioProcessor::brightDarkParam,
            ids::meterbrightness,
            "Adjust the **brightness detection** setting to match the overall **brightness** of the vocal recording.\n"
            "**Low** values for **dark** recordings, **high** values for **bright** recordings." },
        { "tone/noise", "tone", "noise", ids::pitch_threshold, ProductRanges::toneNoiseRange, KestraAudioProcessor::toneNoiseParam,
            ids::meterpitch,
            "Adjust the **tone/noise detection** setting to match the **ringiness** of the sibilances present in the vocal.\n"
            "**Low** values for **ringy** sibilances, **high** values for **noise-like** sibilances.\n"
            "**Note:** The signal goes to **S** if all thresholds are exceeded." },
        { "quiet/loud", "quiet", "loud", ids::level_threshold, ProductRanges::quietLoudRange, KestraAudioProcessor::quietLoudParam,
            ids::meterlevel,
            "Adjust the **level detection** to select sections going to **S** based on level.\n"
            "**Low** values for clean recordings, **high** values for noisy recordings.\n"
            "**Note:** The signal goes to **S** if all thresholds are exceeded." },
    };
    return rows[row];
}

const char* const windowTooltip =
    "**Increase** the **minimum duration** of an **S event** to prevent **very short transitions** between the two channels.\n"
    "Very useful to **exclude clicks** and **short consonants**.\n"
    "**Note**: Varying this parameter will cause clicks due to the plugin latency changing";
const char* const crossfadeTooltip =
    "**Increase** the **duration of the crossfade** to make transitions between the two channels smoother.\n"
    "**Longer** value will cause bleed from a channel to another.\n"
    "**Note**: Varying this parameter will cause clicks due to the plugin latency changing";
const char* const sRangeTooltip =
    "Enable/disable the **S-Range** function.\n"
    "At the cost of **100 ms of latency**, Kestra determines the **peak level** of the first 0.1 seconds of each S event, "
    "allowing to **limit** the level of loud events or to **exclude** soft events from going to S.";

/** A label set up as the editor's captions and end texts are. */
void setUpCaption (juce::Label& label, const juce::String& text, const juce::String& tooltip, juce::Colour textColour, int parameterIndex)
{
    // Every caption and end text gets no border, the caption font and squeezing down to 60 %
    // before cutting.
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setTooltip (tooltip);
    label.setBorderSize ({});
    label.setMinimumHorizontalScale (captionMinimumHorizontalScale);
    label.setFont (juce::Font (captionFontHeight));
    label.setColour (juce::Label::textColourId, textColour);
    // Tags the label with the same parameter index as the control it names.
    zelk::setParameterIdProperty (label, parameterIndex);
}
} // namespace

//==============================================================================
/** Replaces the editor inside its scaling shell by a new one after a colour
    scheme change. Holds weak references to the shell and to the editor it
    replaces: when either has gone (the window closed, or an earlier message
    of the same change already replaced the editor) it does nothing. */
class KestraGUI::EditorRebuildMessage final : public juce::CallbackMessage
{
public:
    // Captures whether the about pane was showing, so the replacement can show it again.
    EditorRebuildMessage (bool aboutShowing, zelk::ScalablePluginEditor* shell, KestraAudioProcessor& p, KestraGUI* editor)
        : aboutPaneShowing (aboutShowing), parent (shell), processor (p), oldEditor (editor)
    {
    }

    void messageCallback() override
    {
        auto* shell = parent.getComponent();

        // Does nothing when the shell is gone, the old editor is gone, or the shell already holds
        // another editor. The last case arises when an earlier message of the same change has done
        // the replacement.
        if (shell == nullptr || oldEditor == nullptr || shell->content.get() != oldEditor.getComponent())
            return;

        // The new editor builds from the processor and reads the scheme anew; hideOverlay is a
        // no-op when there is no blocker.
        auto replacement = std::make_unique<KestraGUI> (&processor);
        replacement->hideOverlay();

        if (aboutPaneShowing)
            replacement->showGlobalSettings();

        // Detached first, then destroyed by the move into content; the new editor is then added
        // and resized() lays it out at the shell's scale.
        shell->removeChildComponent (oldEditor.getComponent());
        shell->content = std::move (replacement); // deletes the old editor
        shell->addAndMakeVisible (*shell->content);
        shell->resized();
    }

private:
    const bool aboutPaneShowing;
    juce::Component::SafePointer<zelk::ScalablePluginEditor> parent;
    KestraAudioProcessor& processor; // outlives the shell that owns the editor
    juce::Component::SafePointer<KestraGUI> oldEditor;
};

//==============================================================================
KestraGUI::KestraGUI (KestraAudioProcessor* owner)
    : zelk::PluginEditor (*owner)
    , kestraProcessor (*owner)
    , undoManager (owner->undoManager)
{
    // The menu colours come from the framework's scheme, before the product's
    // set-up replaces it.
    applyColourScheme();

    // The product's colours; a scheme file overrides them.
    zelk::setupKestraColourScheme (*colourScheme);
    // Lets the editor take keyboard focus, so key presses reach it.
    setWantsKeyboardFocus (true);
    // Loaded after the product's set-up, so entries in the scheme file override the product's
    // colours.
    colourScheme->loadScheme (globalParams.getProperty (guicolorscheme).toString());

    // The look-and-feel is shared, so these tooltip colours apply to every open editor; the editor
    // constructed last sets them.
    sharedKestraLookNFeel->setTooltipColours (getColour (colours::tooltipbackground), getColour (colours::tooltiptext));

    // Parameter edits go through the editor's undo manager.
    paramsTree.setTree (getStateChild (zelk::StateIds::params), &undoManager);

    // Children, in z-order.
    aboutButton = std::make_unique<juce::TextButton> ("new button");
    aboutButton->setTooltip ("Open the plugin information dialog.");
    aboutButton->setButtonText ({});
    // Fully transparent: the button shows nothing of its own. It is added before the title, and
    // the title ignores clicks (set further down).
    aboutButton->setColour (juce::TextButton::buttonColourId, juce::Colour (0x00ffffffu));
    aboutButton->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0x004444ffu));
    addAndMakeVisible (*aboutButton);

    productTitle = std::make_unique<juce::Label> ("new label", "Kestra");
    productTitle->setFont (juce::Font (titleFontHeight, juce::Font::bold));
    productTitle->setJustificationType (juce::Justification::centred);
    productTitle->setEditable (false, false, false);
    // The name fits its 80 pixels in every typeface: no margin, and squeezed
    // rather than cut short where a face runs wide.
    productTitle->setBorderSize ({});
    productTitle->setMinimumHorizontalScale (titleMinimumHorizontalScale);
    addAndMakeVisible (*productTitle);

    // The connected edges draw undo and redo as one joined pair.
    undoButton = std::make_unique<juce::TextButton> ("new button", "U");
    undoButton->setConnectedEdges (juce::Button::ConnectedOnRight);
    undoButton->setColour (juce::TextButton::buttonColourId, getColour (colours::background_panel));
    addAndMakeVisible (*undoButton);
    redoButton = std::make_unique<juce::TextButton> ("new button", "R");
    redoButton->setConnectedEdges (juce::Button::ConnectedOnLeft);
    redoButton->setColour (juce::TextButton::buttonColourId, getColour (colours::background_panel));
    addAndMakeVisible (*redoButton);

    expertDrawer = std::make_unique<zelk::ExpertDrawer> (this);
    addAndMakeVisible (*expertDrawer);

    // The visual data has no undo manager: meter and display values never enter the undo history.
    visualDataTree.setTree (getStateChild (zelk::StateIds::vd), nullptr);
    waveformDisplay = std::make_unique<zelk::KestraWaveformDisplay> (this);
    waveformDisplay->setColours (getColour (colours::background_display), getColour (colours::background_panel));
    waveformDisplay->setDataSource (visualDataTree.getTree(), ids::inputsignal, ids::esssignal, ids::seventgainsignal);
    addAndMakeVisible (*waveformDisplay);

    // Reads the stored scale to set the initial toggle, so globalParams must already be set.
    buildSizeButtons();

    presetMenuButton = std::make_unique<zelk::PathButton> ("preset menu button");
    presetMenuButton->setPath (zelk::makeMenuIconPath(), getColour (colours::buttoncontent), getColour (colours::highlight), getColour (colours::highlight));
    presetMenuButton->setTooltip ("Open the presets/options menu.");
    presetMenuButton->setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    // The menu opens on press rather than on release.
    presetMenuButton->setTriggeredOnMouseDown (true);
    addAndMakeVisible (*presetMenuButton);

    expertButton = std::make_unique<zelk::PathButton> ("expert settings");
    expertButton->setPath (makeExpertIconPath(), getColour (colours::background_panel), getColour (colours::highlight), getColour (colours::highlight));
    expertButton->setClickingTogglesState (true);
    expertButton->setTooltip ("Display expert settings at the bottom.");
    // Clicking writes the expert setting with undo; valueTreePropertyChanged picks the change up
    // and resizes the editor.
    expertButton->getToggleStateValue().referTo (globalParams.getPropertyAsValue (expertsettings, &undoManager));
    addAndMakeVisible (*expertButton);

    presetGUIManager = std::make_unique<zelk::PresetGUIManager> (state, juce::String(), "ksrapreset", zelk::getDataSubfolder ("Presets"),
        zelk::StateIds::loadprogram, zelk::StateIds::exportprogram);

    aboutPane = std::make_unique<zelk::GlobalSettingsPane> (this);
    // Added hidden; it is made visible when the pane is shown.
    addChildComponent (*aboutPane);

    const auto modifier = zelk::shortcutModifierName();
    // The modifier's name is the platform's, for the shortcuts named in the tooltips.
    redoButton->setTooltip ("**Redo** the last undo step.\nShortcut: Shift-" + modifier + "-Z, " + modifier + "-Y");
    undoButton->setTooltip ("**Undo** the last step.\nShortcut: " + modifier + "-Z");

    setOpaque (true);
    // Read once and kept in members; a scheme change rebuilds the editor instead of refreshing
    // them.
    panelColour = getColour (colours::background_panel);
    dbLabelColour = getColour (colours::mixer_db_labels);
    // Set on the shared look-and-feel, so every open editor's text editors change.
    sharedKestraLookNFeel->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    sharedKestraLookNFeel->setColour (juce::TextEditor::highlightColourId, getColour (colours::highlight));
    productTitle->setInterceptsMouseClicks (false, false);
    productTitle->setColour (juce::Label::textColourId, getColour (colours::texttitle));

    undoManager.addChangeListener (this);
    // Sets the starting enabled state; later changes come through changeListenerCallback.
    updateUndoButtons();
    undoButton->onClick = [this] { undoManager.undo(); };
    redoButton->onClick = [this] { undoManager.redo(); };
    aboutButton->onClick = [this] { showGlobalSettings(); };
    presetMenuButton->onClick = [this] { _presetMenu(); };

    // The level rows' watchers call updateDisplayGain at once and write into the waveform display,
    // so they must follow its creation.
    buildLevelRow (false);
    buildLevelRow (true);
    buildSoloButton (false);
    buildSoloButton (true);
    buildKnob (false);
    buildKnob (true);
    buildThresholdRow (brightDarkRow);
    buildThresholdRow (toneNoiseRow);
    buildThresholdRow (quietLoudRow);
    buildSRangeButton();

    // Sizes the editor (and the shell, once there is one). Applied at once on
    // whatever thread builds the editor: a host must find it sized when it
    // gets it, and nothing else can see it yet.
    applyExpertSettings (globalParams.getProperty (expertsettings));

    // Created last, so a frame callback never meets a control that is not built yet. Clearing
    // building afterwards makes later watcher calls from other threads wait for the message
    // thread.
    vblank = std::make_unique<juce::VBlankAttachment> (this, [this] { frameCallback(); });
    building = false;
}

KestraGUI::~KestraGUI()
{
    // Stopped first, so no frame callback runs while the editor is being taken apart.
    vblank.reset();
    undoManager.removeChangeListener (this);

    // The watchers call into the controls: they end before the controls go.
    paramsTree.setTree ({}, nullptr);
    // Detaching the trees ends the watchers before the controls they write into are destroyed.
    visualDataTree.setTree ({}, nullptr);

    // A text edit still open in a field is dropped, never committed: the
    // fields' handlers write into the state, and the editor is going.
    for (auto* field : getValueFields())
    {
        // Clearing the handler first means hiding the editor cannot commit the text into the
        // state.
        field->onTextChange = nullptr;
        field->hideEditor (true);
    }

    fileChooser.reset();
}

// The counter and the shared object are touched only on the message thread.
KestraGUI::SharedLookAndFeelUse::SharedLookAndFeelUse()
{
    if (liveKestraEditors++ == 0)
    {
        sharedKestraLookNFeel = std::make_unique<zelk::KestraLookNFeel>();
        zelk::setDesktopLookAndFeel (sharedKestraLookNFeel.get());
    }
}

KestraGUI::SharedLookAndFeelUse::~SharedLookAndFeelUse()
{
    // The framework's look-and-feel goes with the last editor base, after this.
    if (--liveKestraEditors == 0)
    {
        // A menu still open (its action runs after it closes) draws with this
        // look-and-feel: close it first.
        juce::PopupMenu::dismissAllActiveMenus();
        // The desktop gets the framework's look-and-feel back before the product's one is deleted,
        // so it never refers to a destroyed object.
        zelk::setDesktopLookAndFeel (zelk::PluginEditor::getSharedLookNFeel());
        sharedKestraLookNFeel.reset();
    }
}

juce::AudioProcessorEditor* KestraGUI::createPluginEditor (KestraAudioProcessor& owner)
{
    // The scaling shell owns the editor; the returned raw pointer is the caller's to own.
    return new zelk::ScalablePluginEditor (&owner, std::make_unique<KestraGUI> (&owner));
}

//==============================================================================
void KestraGUI::buildSizeButtons()
{
    // Indexed in parallel with sizeButtonScales and sizeIconSides.
    static const char* const letters[] = { "S", "M", "L" };
    static const char* const tooltips[] = {
        "Resize all instances to **small** size.",
        "Resize all instances to **default** size.",
        "Resize all instance to **large** size.",
    };

    for (size_t i = 0; i < sizeButtons.size(); ++i)
    {
        auto& button = sizeButtons[i];
        button = std::make_unique<zelk::PathButton> (juce::String (letters[i]) + " ui button");
        button->setPath (zelk::makeSizeIconPath (sizeIconSides[i]), getColour (colours::buttoncontent), getColour (colours::highlight), getColour (colours::highlight));
        button->setClickingTogglesState (true);
        button->setRadioGroupId (sizeRadioGroup);
        button->setTooltip (tooltips[i]);
        const auto scale = sizeButtonScales[i];
        // The scale is captured by value. The click only writes the global property with undo, and
        // the toggles follow through valueTreePropertyChanged and applyGuiScale.
        button->onClick = [this, scale] { globalParams.setProperty (guiscale, scale, &undoManager); };
        addAndMakeVisible (*button);
    }

    sizeButtons[0]->iconOffsetX = smallSizeIconOffsetX;
    sizeButtons[0]->iconOffsetY = 0.0f;
    // Checks the button matching the stored scale.
    applyGuiScale (globalParams.getProperty (guiscale));
}

void KestraGUI::buildLevelRow (bool sPart)
{
    auto& slider = sPart ? levelSSlider : levelNonSSlider;
    auto& field = sPart ? levelSLabel : levelNonSLabel;
    const auto& property = sPart ? ids::level_s : ids::level_nons;
    const auto& otherSolo = sPart ? ids::solo_nons : ids::solo_s;
    const auto index = sPart ? KestraAudioProcessor::levelSParam : KestraAudioProcessor::levelNonSParam;
    const juce::String name = sPart ? "Level S" : "Level Non-S";
    const juce::String tooltip = sPart ? "Adjust the level of the **S** channel." : "Adjust the level of the **Non-S** channel.";
    // Both rows share one level range.
    const auto& range = ProductRanges::levelRange;

    slider = std::make_unique<zelk::KestraSlider> (name);
    zelk::setParameterIdProperty (*slider, index);
    slider->setSliderStyle (juce::Slider::LinearVertical);
    slider->hideValueLabel();
    slider->setHandleIcon (sPart ? "S" : "", getColour (sPart ? colours::signal_s : colours::signal_nos));
    slider->setBackgroundColour (juce::Colours::transparentBlack);
    slider->attachWithParamRange (paramsTree.getTree(), property, &range, &undoManager);
    // The slider's origin is the bottom of the range; double-clicking it returns to 0 dB.
    slider->setOrigin (range.min);
    slider->setDefaultValue (0.0f);
    slider->setTooltip (tooltip);
    addAndMakeVisible (*slider);

    field = std::make_unique<zelk::ValueField> (name, juce::String());
    zelk::setParameterIdProperty (*field, index);
    field->setJustificationType (juce::Justification::centred);
    field->setFont (zelk::getFontLargeCondensed());
    field->setBorderSize (levelFieldBorder);
    field->setEditable (true, false, false);
    field->setColour (juce::Label::textColourId, getColour (colours::labeltext));
    field->setTooltip (tooltip);
    // The property and range are taken by reference, so they must point at the shared module-level
    // objects rather than at locals.
    field->onTextChange = [this, f = field.get(), &property, &range] { commitFieldText (*f, property, range); };
    addAndMakeVisible (*field);

    // Each level write updates the field text and the gain the display draws with; a change of the
    // other channel's solo updates the gain too.
    watchOnMessageThread (paramsTree, property, [this, f = field.get(), &range, sPart] (const juce::var& value)
        {
            f->setText (range.valueToText (static_cast<float> (static_cast<double> (value))), juce::dontSendNotification);
            updateDisplayGain (sPart);
        });
    watchOnMessageThread (paramsTree, otherSolo, [this, sPart] (const juce::var&) { updateDisplayGain (sPart); });
}

// Returns 0 when the other channel is soloed, or when the level is at the bottom of the range or
// is NaN (the negated test catches both). Otherwise it returns the linear gain: -6 dB gives about
// 0.5.
float KestraGUI::displayGain (double levelDb, bool otherSoloOn) noexcept
{
    if (otherSoloOn || ! (levelDb > ProductRanges::levelRange.min))
        return 0.0f;

    return zelk::dbToGain (static_cast<float> (levelDb));
}

// Reads both properties back from the tree rather than trusting the value passed to the watcher,
// so the level and the solo always match.
void KestraGUI::updateDisplayGain (bool sPart)
{
    const auto params = paramsTree.getTree();
    const auto level = static_cast<double> (params.getProperty (sPart ? ids::level_s : ids::level_nons));
    const auto otherSolo = static_cast<bool> (params.getProperty (sPart ? ids::solo_nons : ids::solo_s));
    const auto gain = displayGain (level, otherSolo);

    if (sPart)
        waveformDisplay->sGain = gain;
    else
        waveformDisplay->nonSGain = gain;
}

void KestraGUI::buildSoloButton (bool sPart)
{
    auto& button = sPart ? soloSButton : soloNonSButton;
    const auto& own = sPart ? ids::solo_s : ids::solo_nons;
    const auto& other = sPart ? ids::solo_nons : ids::solo_s;

    button = std::make_unique<zelk::KestraSoloButton> (sPart ? "Solo S" : "Solo Non-S");
    zelk::setParameterIdProperty (*button, sPart ? KestraAudioProcessor::soloSParam : KestraAudioProcessor::soloNonSParam);
    button->setTooltip (sPart ? "Solo the **S** channel." : "Solo the **Non-S** channel.");
    button->setPath (zelk::makeLetterIcon ("S", juce::Font::plain), getColour (colours::buttoncontent), getColour (colours::highlight), getColour (colours::highlight));
    button->setIconInset (iconButtonInset);
    button->setColour (juce::TextButton::buttonColourId, getColour (colours::foreground_panel));
    // Only the S button acts on mouse-down; Non-S acts on release.
    button->setTriggeredOnMouseDown (sPart);
    // The toggle shows the solo property and follows every change of it, including undo.
    button->getToggleStateValue().referTo (zelk::makePropertyValue (paramsTree, own, &undoManager));

    // At most one solo is on after a click.
    button->onClick = [this, &own, &other]
    {
        const auto wasOn = static_cast<bool> (paramsTree.getTree().getProperty (own));
        paramsTree.setProperty (own, ! wasOn);

        if (! wasOn)
            paramsTree.setProperty (other, false);
    };
    addAndMakeVisible (*button);
}

void KestraGUI::buildKnob (bool crossfade)
{
    auto& caption = crossfade ? crossfadeCaption : windowCaption;
    auto& knob = crossfade ? crossfadeKnob : windowKnob;
    auto& valueField = crossfade ? crossfadeValueLabel : windowValueLabel;
    const juce::String name = crossfade ? "crossfade" : "window";
    const auto& property = crossfade ? ids::xfade_duration : ids::window_ms;
    const auto& range = crossfade ? ProductRanges::crossfadeRange : ProductRanges::windowRange;
    const auto index = crossfade ? KestraAudioProcessor::crossfadeParam : KestraAudioProcessor::windowParam;
    const juce::String tooltip = crossfade ? crossfadeTooltip : windowTooltip;

    caption = std::make_unique<juce::Label> (name + " label");
    setUpCaption (*caption, name, tooltip, getColour (colours::labeltext), index);
    addAndMakeVisible (*caption);

    knob = std::make_unique<zelk::KestraKnob> (name + " knob");
    knob->setTooltip (tooltip);
    knob->attachWithParamRange (paramsTree.getTree(), property, &range, &undoManager);
    // The knob is filled with the drawer's colour, so it blends into the panel behind it.
    knob->fillColour = getColour (colours::bg_expertdrawer);
    zelk::setParameterIdProperty (*knob, index);
    addAndMakeVisible (*knob);

    valueField = std::make_unique<zelk::DragLabelVT> (caption->getName() + " value");
    valueField->attachWithParamRange (paramsTree.getTree(), property, &range, name, &undoManager, {});
    zelk::setParameterIdProperty (*valueField, index);
    // Added hidden. Its popup editor is off, but its inner label takes typed text.
    valueField->popupEditingDisabled = true;
    valueField->valueLabel.setEditable (true, false, false);
    addChildComponent (*valueField);
}

void KestraGUI::buildThresholdRow (int row)
{
    const auto& r = thresholdRow (row);
    // The row picks its members: bright/dark has top and bottom end texts, the other two left and
    // right.
    auto& first = row == brightDarkRow ? brightDarkTopLabel : row == toneNoiseRow ? toneNoiseLeftLabel : quietLoudLeftLabel;
    auto& second = row == brightDarkRow ? brightDarkBottomLabel : row == toneNoiseRow ? toneNoiseRightLabel : quietLoudRightLabel;
    auto& field = row == brightDarkRow ? brightDarkValueLabel : row == toneNoiseRow ? toneNoiseValueLabel : quietLoudValueLabel;
    auto& slider = row == brightDarkRow ? brightDarkSlider : row == toneNoiseRow ? toneNoiseSlider : quietLoudSlider;
    const auto labelText = getColour (colours::labeltext);

    first = std::make_unique<juce::Label> (" label");
    setUpCaption (*first, r.firstText, r.tooltip, labelText, r.parameterIndex);
    addAndMakeVisible (*first);
    second = std::make_unique<juce::Label> (" label");
    setUpCaption (*second, r.secondText, r.tooltip, labelText, r.parameterIndex);
    addAndMakeVisible (*second);

    field = std::make_unique<zelk::ValueField> (juce::String (r.name) + " value", juce::String());
    zelk::setParameterIdProperty (*field, r.parameterIndex);
    field->setJustificationType (juce::Justification::centred);
    field->setEditable (true, false, false);
    field->setTooltip (r.tooltip);
    field->setColour (juce::Label::textColourId, labelText);
    field->setColour (juce::CaretComponent::caretColourId, labelText);
    // The row is captured by reference; it lives in thresholdRow's static table.
    field->onTextChange = [this, f = field.get(), &r] { commitFieldText (*f, r.property, r.range); };
    addAndMakeVisible (*field);
    watchOnMessageThread (paramsTree, r.property, [f = field.get(), &r] (const juce::var& value)
        { f->setText (r.range.valueToText (static_cast<float> (static_cast<double> (value))), juce::dontSendNotification); });

    slider = std::make_unique<zelk::KestraSlider> (juce::String (r.name) + " slider");
    zelk::setParameterIdProperty (*slider, r.parameterIndex);
    slider->setTooltip (r.tooltip);
    slider->setBackgroundColour (getColour (colours::background_panel));
    slider->attachWithParamRange (paramsTree.getTree(), r.property, &r.range, &undoManager);
    // The meter shares the slider's range, so its reading lines up with the handle.
    slider->setupMeter (r.range);
    addAndMakeVisible (*slider);

    // The meter starts at the bottom of its scale.
    visualDataTree.getTree().setProperty (r.meterProperty, static_cast<double> (r.range.min), nullptr);
    // Only the quiet/loud meter arrives as linear gain and needs converting to dB.
    const auto toDb = row == quietLoudRow;
    watchOnMessageThread (visualDataTree, r.meterProperty, [s = slider.get(), toDb] (const juce::var& value)
        {
            const auto v = static_cast<double> (value);
            // The level meter is a linear peak: in dB by the fast log, -1000 for no signal.
            s->setMeterValue (toDb ? zelk::gainToDb (static_cast<float> (v)) : static_cast<float> (v));
        });

    if (row != brightDarkRow)
    {
        // Only bright/dark stays vertical; the other two lie horizontally.
        slider->setVertical (false);
        slider->repaint();
    }

    slider->setBackgroundColour (juce::Colours::transparentBlack);
    // The bright/dark handle gets its own colour; the two expert rows share another.
    slider->setHandleIcon ({}, getColour (row == brightDarkRow ? colours::slider_handle_brightness : colours::slider_handle_expert));
}

void KestraGUI::buildSRangeButton()
{
    sRangeButton = std::make_unique<zelk::PathButton> ("S Range Toggle");
    zelk::setParameterIdProperty (*sRangeButton, KestraAudioProcessor::sRangeParam);
    sRangeButton->setTooltip (sRangeTooltip);
    sRangeButton->setPath (makeSRangeIconPath(), getColour (colours::background_panel), getColour (colours::highlight), withHalfAlpha (getColour (colours::highlight)));
    sRangeButton->setColour (juce::TextButton::buttonColourId, getColour (colours::foreground_panel));
    // The toggle follows the S-Range property, and clicking flips it through the bound value with
    // undo.
    sRangeButton->getToggleStateValue().referTo (zelk::makePropertyValue (paramsTree, ids::srangeenabled, &undoManager));
    sRangeButton->setClickingTogglesState (true);
    addAndMakeVisible (*sRangeButton);
}

//==============================================================================
void KestraGUI::watchOnMessageThread (zelk::DataTree& tree, const juce::Identifier& property, std::function<void (const juce::var&)> callback)
{
    // The ValueTree handle shares the tree's data, so the deferred call reads the property as it
    // stands when it runs.
    tree.watchProperty (property, [this, safe = juce::Component::SafePointer<KestraGUI> (this), handle = tree.getTree(), property, callback] (const juce::var& value)
        {
            // The first call comes from here, while the editor is being built
            // and seen by nobody else: its controls start right at once.
            if (building.load() || zelk::isOnMessageThread())
            {
                callback (value);
                return;
            }

            // Written on a host thread (a state restore): the controls follow
            // on the message thread with the value the property has by then.
            juce::MessageManager::callAsync ([safe, handle, property, callback]
                {
                    if (safe != nullptr)
                        callback (handle.getProperty (property));
                });
        });
}

// A text that holds no number in the range leaves the property as it was.
void KestraGUI::commitFieldText (juce::Label& field, const juce::Identifier& property, const zelk::ParameterRange& range)
{
    // No number is no edit. Either way the field shows the value's own text
    // again: a value typed as it stood (" -30 dB" for -30) writes nothing new,
    // so no change would bring the text back.
    if (const auto value = zelk::PopupValueEditor::readTypedValueInRange (range, field.getText()))
        paramsTree.setProperty (property, static_cast<double> (*value));

    const auto current = static_cast<double> (paramsTree.getTree().getProperty (property));
    // Always rewrites the text from the stored value. A typed value equal to the stored one sends
    // no change, so no watcher would restore the text otherwise.
    field.setText (range.valueToText (static_cast<float> (current)), juce::dontSendNotification);
}

// The five value fields, plus the inner labels of the two drag labels; null entries are skipped.
std::vector<juce::Label*> KestraGUI::getValueFields() const
{
    std::vector<juce::Label*> fields;

    for (auto* f : { levelNonSLabel.get(), levelSLabel.get(), toneNoiseValueLabel.get(), brightDarkValueLabel.get(), quietLoudValueLabel.get() })
        if (f != nullptr)
            fields.push_back (f);

    for (auto* d : { windowValueLabel.get(), crossfadeValueLabel.get() })
        if (d != nullptr)
            fields.push_back (&d->valueLabel);

    return fields;
}

//==============================================================================
void KestraGUI::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // The base sees every change first; only the three global settings are handled here.
    zelk::PluginEditor::valueTreePropertyChanged (tree, property);

    if (tree != globalParams)
        return;

    if (property != guicolorscheme && property != guiscale && property != expertsettings)
        return;

    // Re-entered on the message thread through a SafePointer, reading the property's value at that
    // time.
    if (! zelk::isOnMessageThread())
    {
        // A global setting written on another thread: handled on the message
        // thread, when the editor still exists.
        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<KestraGUI> (this), property]
            {
                if (auto* editor = safe.getComponent())
                    editor->valueTreePropertyChanged (editor->globalParams, property);
            });
        return;
    }

    if (property == guicolorscheme)
    {
        // Posted rather than done now: the replacement deletes this editor, which is still running
        // this method. If the parent is not a scaling shell, the message finds no shell and does
        // nothing.
        const bool aboutShowing = aboutPane != nullptr && aboutPane->getParentComponent() != nullptr && aboutPane->isVisible();
        (new EditorRebuildMessage (aboutShowing, dynamic_cast<zelk::ScalablePluginEditor*> (getParentComponent()), kestraProcessor, this))->post();
    }
    else if (property == guiscale)
    {
        // Only updates the toggles; scaling the window is left to the shell.
        applyGuiScale (tree.getProperty (property));
    }
    else
    {
        applyExpertSettings (tree.getProperty (property));
    }
}

// The comparison is exact, so a stored scale matching no button leaves all three off.
void KestraGUI::applyGuiScale (const juce::var& value)
{
    // Settings read from the file arrive as text ("85.0"): read by conversion.
    const auto scale = static_cast<float> (static_cast<double> (value));

    for (size_t i = 0; i < sizeButtons.size(); ++i)
        if (sizeButtons[i] != nullptr)
            sizeButtons[i]->setToggleState (scale == static_cast<float> (sizeButtonScales[i]), juce::dontSendNotification);
}

void KestraGUI::applyExpertSettings (const juce::var& value)
{
    // The setting chooses between the two design heights.
    const auto height = static_cast<bool> (value) ? expertCanvasHeight : canvasHeight;

    // Inside a shell the editor keeps its design size, and the shell takes that size times its
    // scale, rounded half up. A height of 300 at scale 1.25 gives 375.5, cut to 375.
    if (auto* shell = dynamic_cast<zelk::ScalablePluginEditor*> (getParentComponent()))
    {
        shell->designWidth = canvasWidth;
        shell->designHeight = height;
        setBounds (getX(), getY(), canvasWidth, height);
        shell->setBounds (shell->getX(), shell->getY(), static_cast<int> (canvasWidth * shell->guiScale + 0.5f),
            static_cast<int> (static_cast<float> (height) * shell->guiScale + 0.5f));
    }
    else
    {
        setBounds (getX(), getY(), canvasWidth, height);
    }

    // Called directly, because setBounds does not call resized when the size is unchanged.
    resized();
}

void KestraGUI::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Keeps the undo and redo buttons enabled only when a step exists.
    if (source == &undoManager)
        updateUndoButtons();
}

void KestraGUI::updateUndoButtons()
{
    undoButton->setEnabled (undoManager.canUndo());
    redoButton->setEnabled (undoManager.canRedo());
}

// Detaches the blocker, then deletes it; does nothing when there is none.
void KestraGUI::hideOverlay()
{
    if (overlayBlocker == nullptr)
        return;

    removeChildComponent (overlayBlocker.get());
    overlayBlocker.reset();
}

//==============================================================================
void KestraGUI::frameCallback()
{
    // One timestamp per frame, in milliseconds, shared by the display and the meters.
    lastFrameMs = zelk::platform::getHighResolutionSeconds() * 1000.0;

    if (waveformDisplay->isVisible())
    {
        waveformDisplay->frameTimeMs = lastFrameMs;

        // Repaints only while data has arrived within the hold time, so an idle display stops
        // redrawing.
        if (lastFrameMs - waveformDisplay->dataArrivalMs < zelk::KestraWaveformDisplay::repaintHoldMs)
            waveformDisplay->repaint();
    }

    // The three sliders exist from construction, before the VBlank attachment; hidden ones skip
    // the decay.
    for (auto* slider : { quietLoudSlider.get(), brightDarkSlider.get(), toneNoiseSlider.get() })
        if (slider->isVisible())
            slider->decayMeter (lastFrameMs);
}
