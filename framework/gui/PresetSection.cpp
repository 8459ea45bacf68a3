/*
 * Draws the preset strip. An "i" label lies over an invisible button that opens the description
 * editor in a call-out box. The name label is bound to "params" "progname": a click asks the
 * editor for the preset menu, and a double-click edits the name. The next and previous buttons
 * step through preset files. Listening to "params" keeps the description tooltip in step with
 * "presetdesc". Stepping finds the current file from the name, lists its neighbours and appends a
 * "loadprogram" event to "guievents"; it never reads a preset file itself.
 */
#include "framework/gui/PresetSection.h"

#include "framework/gui/ColourIds.h"
#include "framework/gui/Fonts.h"
#include "framework/gui/Icons.h"
#include "framework/gui/LookNFeel.h"
#include "framework/gui/MessageThread.h"
#include "framework/gui/PluginEditor.h"
#include "framework/gui/PresetFiles.h"
#include "framework/gui/PresetInfoEditor.h"
#include "framework/state/DataFolder.h"
#include "framework/state/PluginProcessor.h"
#include "framework/state/StateIds.h"

namespace zelk
{
namespace
{
constexpr float cornerSize = 4.0f;
constexpr float infoFontHeight = 17.0f;
constexpr float iconInset = 1.5f;
constexpr float iconShift = 0.25f; // px, down for next, up for previous
// Capacity reserved before the preset files are collected, so a usual folder fills the list
// without regrowing; larger folders still work.
constexpr int reservedStepPaths = 392;

const char* const infoTooltip = "Show a user-editable description of the current preset.";
const char* const nameTooltip = "The name of the current preset.\nClick to switch presets. Double-click to edit the "
                                "name.\nThis name is used when adding presets to the presets menu.";
const char* const nextTooltip = "Replace the currently loaded preset file with the next one inside the same folder "
                                "(alphabetically).";
const char* const prevTooltip = "Replace the currently loaded preset file with the previous one inside the same folder "
                                "(alphabetically).";
} // namespace

PresetSection::PresetSection (PluginEditor* owner)
    : PluginComponent (owner)
{
    params = getStateChild (StateIds::params);
    params.addListener (this);

    const auto text = getColour (ColourIds::presettext);

    descriptionButton.setButtonText ({}); // the name only; the "i" label above it is the mark
    descriptionButton.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    descriptionButton.setColour (juce::TextButton::textColourOffId, text);
    descriptionButton.setColour (juce::TextButton::textColourOnId, text);
    descriptionButton.onClick = [this] { showPresetDescription (&descriptionButton); };
    setDescriptionTooltip();
    addAndMakeVisible (descriptionButton);

    infoLabel.setTooltip (infoTooltip);
    infoLabel.setFont (getFontLarge().withHeight (infoFontHeight).boldened());
    infoLabel.setJustificationType (juce::Justification::centred);
    infoLabel.setEditable (false, false, false);
    infoLabel.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    infoLabel.setColour (juce::Label::textColourId, text);
    // Clicks pass through to the description button beneath, which covers nearly the same area
    // (see resized).
    infoLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (infoLabel);

    nameLabel.setTooltip (nameTooltip);
    nameLabel.setFont (getFontLarge());
    nameLabel.setJustificationType (juce::Justification::centred);
    // Edits only on a double-click, which leaves the single click to mouseDown for the preset
    // menu.
    nameLabel.setEditable (false, true, false);
    // Keeps the label's top and bottom border and narrows the sides to 2 px, giving the name more
    // room.
    nameLabel.setBorderSize (juce::BorderSize<int> (nameLabel.getBorderSize().getTop(), 2, nameLabel.getBorderSize().getBottom(), 2));
    // The label's text refers to the property, so a typed name writes "progname" through the undo
    // manager, and any other change to "progname" shows in the label.
    nameLabel.getTextValue().referTo (params.getPropertyAsValue (StateIds::progname, getUndoManager()));
    nameLabel.setColour (juce::Label::textColourId, text);
    nameLabel.setColour (juce::Label::backgroundColourId, juce::Colours::transparentWhite);
    nameLabel.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    nameLabel.setColour (juce::TextEditor::textColourId, text);
    nameLabel.setColour (juce::TextEditor::highlightedTextColourId, text);
    nameLabel.setColour (juce::CaretComponent::caretColourId, text);
    nameLabel.setColour (juce::Label::textWhenEditingColourId, text);
    nameLabel.setColour (juce::TextEditor::highlightColourId, getColour (ColourIds::selectionmain));
    nameLabel.setColour (juce::TextEditor::focusedOutlineColourId, getColour (ColourIds::selectionmain));
    // Routes the label's mouse events to this component's mouseDown, but not those of its
    // children.
    nameLabel.addMouseListener (this, false);
    addAndMakeVisible (nameLabel);

    // Both step buttons are set up alike; forward means the down icon, a downward shift and the
    // next file.
    for (auto [button, forward] : { std::pair<IconButtonVT*, bool> { &nextButton, true }, { &prevButton, false } })
    {
        auto icon = forward ? makePresetDownIcon (text) : makePresetUpIcon (text);
        button->setImages (icon.get());
        button->setTooltip (forward ? nextTooltip : prevTooltip);
        button->setImageIndent (iconInset);
        button->setImageOffset (0.0f, forward ? iconShift : -iconShift);
        button->setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
        button->setColour (juce::DrawableButton::backgroundColourId, juce::Colours::transparentBlack);
        button->onClick = [this, forward = forward] { stepPreset (forward); };
        addAndMakeVisible (*button);
    }

    setInterceptsMouseClicks (false, true);
    setSize (defaultWidth, defaultHeight);
}

PresetSection::~PresetSection()
{
    params.removeListener (this);
    nameLabel.removeMouseListener (this);
    // Unbinds the label's text from "progname" before the label and params are torn down.
    nameLabel.getTextValue().referTo (juce::Value());
}

void PresetSection::setDescriptionTooltip()
{
    descriptionButton.setTooltip (params[StateIds::presetdesc].toString());
}

void PresetSection::mouseDown (const juce::MouseEvent& event)
{
    if (event.eventComponent != &nameLabel)
        return;

    if (auto* owner = findEditor())
        owner->showPresetMenu (&nameLabel);
}

void PresetSection::paint (juce::Graphics& g)
{
    g.setColour (getColour (ColourIds::presetbackground));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), cornerSize);
}

void PresetSection::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    // For a width of 200: the name spans x 16 to 166, the previous button 166 to 182, the next
    // button 182 to 198, and the info label covers the description button at the left.
    descriptionButton.setBounds (1, 0, 15, h);
    infoLabel.setBounds (1, 0, 16, h);
    nameLabel.setBounds (16, 1, w - 50, h - 2);
    nextButton.setBounds (w - 18, 0, 16, h);
    prevButton.setBounds (w - 34, 0, 16, h);
}

void PresetSection::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree != params || property != StateIds::presetdesc)
        return;

    if (isOnMessageThread())
    {
        setDescriptionTooltip();
        return;
    }

    // A host restoring its state writes "params" on its own thread, even while
    // it holds the message manager's lock: the tooltip follows on the message thread.
    juce::Component::SafePointer<PresetSection> self (this);
    // SafePointer turns the deferred call into nothing if the section was deleted before it runs.
    juce::MessageManager::callAsync ([self] {
        if (self != nullptr)
            self->setDescriptionTooltip();
    });
}

void PresetSection::showPresetDescription (juce::Component* button)
{
    auto* owner = findEditor();
    if (owner == nullptr || button == nullptr)
        return;

    // The description editor writes to the same "params" this section listens to, through the
    // processor's undo manager, so its edits also update the tooltip.
    auto info = std::make_unique<PresetInfoEditor> (params, &owner->getPluginProcessor().undoManager);
    info->setColours (getColour (ColourIds::popupbackground), getColour (ColourIds::popuptext), getColour (ColourIds::selectionmain));

    // Converts the button's bounds into the editor's coordinates so the call-out points at the
    // button.
    const auto area = owner->getLocalArea (button->getParentComponent(), button->getBounds());
    // The box takes ownership of the description editor and is deleted when it is dismissed; the
    // returned reference is used only to colour it now.
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (info), area, owner);
    box.setColour (LookNFeel::calloutBackgroundColourId, getColour (ColourIds::popupbackground));
    box.setColour (LookNFeel::calloutOutlineColourId, getColour (ColourIds::popuptext));
}

void PresetSection::stepPreset (bool forward)
{
    auto* owner = findEditor();
    if (owner == nullptr)
        return;

    // With "cycleallpresets" set, stepping runs over the preset files under the presets folder;
    // otherwise it runs over the current file's folder.
    const auto cycleAll = (bool) getStateChild (StateIds::globalparams)[StateIds::cycleallpresets];
    const auto name = params[StateIds::progname].toString();
    const auto presetsFolder = getPresetsFolder();

    // The file that the current name stands for, with its case as it is on disk; an empty File
    // means there is no such preset, and nothing happens.
    const auto current = matchExistingCase (presetFileForName (name, presetsFolder), presetsFolder);
    if (current == juce::File())
        return;

    auto target = current.getFullPathName();
    const auto folder = cycleAll ? presetsFolder : current.getParentDirectory();
    if (! folder.isDirectory())
        return;

    juce::StringArray list;
    list.ensureStorageAllocated (reservedStepPaths);
    collectPresetFiles (folder, juce::String ("*.") + presetFileExtension, cycleAll ? 0 : maxPresetFolderDepth, list);
    // With one file or none there is nothing to step to.
    if (list.size() <= 1)
        return;

    // The exact path first; a match that differs only in case otherwise.
    auto index = list.indexOf (target, false);
    if (index < 0)
        index = list.indexOf (target, true);
    if (index < 0)
        return;

    // Wraps at both ends: with 5 files, forward from index 4 gives (4+1)%5 = 0, and backward from
    // 0 gives (0+4)%5 = 4.
    index = (index + (forward ? 1 : list.size() - 1)) % list.size();
    target = list[index];
    if (target == current.getFullPathName())
        return;

    auto events = getStateChild (StateIds::guievents);
    if (! events.isValid())
        return;

    // Appending this node without undo is the load request; the processor handles "loadprogram"
    // and loads the file at "filepath".
    juce::ValueTree event (StateIds::loadprogram);
    event.setProperty (StateIds::filepath, target, nullptr);
    events.appendChild (event, nullptr);
}
} // namespace zelk
