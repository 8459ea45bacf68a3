#include "framework/gui/PluginEditor.h"

#include "framework/gui/ColourIds.h"
#include "framework/gui/ColourScheme.h"
#include "framework/gui/DragDistributionContainer.h"
#include "framework/gui/LookNFeel.h"
#include "framework/gui/MessageThread.h"
#include "framework/gui/PresetGUIManager.h" // its destruction and the name hand-over
#include "framework/state/DataFolder.h"
#include "framework/state/EditorTiming.h"
#include "framework/state/PluginProcessor.h"
#include "framework/state/StateIds.h"

#include <utility>

namespace zelk
{
namespace
{
/** The process-wide shared look-and-feel and the count of live editors.
    Message thread only; the count is atomic all the same, so that a stray
    call from another thread cannot lose an editor. */
LookNFeel* sharedLookNFeel = nullptr;
std::atomic<int> sharedLookNFeelUsers { 0 };

/** Popup-menu backgrounds are drawn very nearly opaque: alpha 0.99. */
constexpr juce::uint8 popupBackgroundAlpha = 252;
} // namespace

void setParameterIdProperty (juce::Component& component, int parameterIndex)
{
    component.getProperties().set (StateIds::parameterid, parameterIndex);
}

//==============================================================================
void PluginEditor::MouseWheelCountdown::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&)
{
    msLeft = wheelRestMs;
}

//==============================================================================
PluginEditor::PluginEditor (PluginProcessor& processorToUse)
    : juce::AudioProcessorEditor (processorToUse)
    , pluginProcessor (processorToUse)
{
    // The first editor of the process brings the shared look-and-feel; it
    // stays the desktop default until the last editor goes.
    if (sharedLookNFeelUsers.fetch_add (1) == 0)
    {
        sharedLookNFeel = new LookNFeel();
        setDesktopLookAndFeel (sharedLookNFeel);
        juce::MouseEvent::setDoubleClickTimeout (doubleClickTimeoutMs); // never set back
    }

    // One registration on the root hears "globalparams" and "params" too.
    state = pluginProcessor.state;
    state.addListener (this);
    globalParams = state.getChildWithName (StateIds::globalparams);

    colourScheme = std::make_unique<ColourScheme> (getDataSubfolder ("ColorSchemes"));
    colourScheme->loadScheme (globalParams[StateIds::guicolorscheme].toString()); // failures keep the defaults

    auto params = state.getChildWithName (StateIds::params);

    if (params.isValid())
        params.setProperty (StateIds::editorsopen, static_cast<int> (params[StateIds::editorsopen]) + 1, nullptr);

    // Starts the timer and, with tooltips on, makes the tooltip window.
    restartTimerFromGuiRate();
    setTooltipsShown (static_cast<bool> (globalParams[StateIds::tooltips]));

    applyColourScheme();

    addMouseListener (&wheelCountdown, true);
}

PluginEditor::~PluginEditor()
{
    // Nothing may reach the editor while it is taken apart: no more ticks,
    // tree callbacks or wheel events.
    stopTimer();
    removeMouseListener (&wheelCountdown);
    state.removeListener (this);

    auto params = state.getChildWithName (StateIds::params);

    if (params.isValid())
    {
        const auto open = static_cast<int> (params[StateIds::editorsopen]);
        params.setProperty (StateIds::editorsopen, open >= 2 ? open - 1 : 0, nullptr);
    }

    // The tooltip window draws through the shared look-and-feel: it goes
    // first. Then the desktop lets go of the look-and-feel before it is
    // deleted, so that nothing refers to a deleted look-and-feel.
    tooltipWindow.reset();

    if (sharedLookNFeelUsers.fetch_sub (1) == 1)
    {
        auto* lookNFeel = std::exchange (sharedLookNFeel, nullptr);

        if (&juce::Desktop::getInstance().getDefaultLookAndFeel() == lookNFeel)
            setDesktopLookAndFeel (nullptr);

        delete lookNFeel;
    }

    globalParams = {};
    state = {};
    colourScheme.reset();
    presetGUIManager.reset();
}

LookNFeel* PluginEditor::getSharedLookNFeel() noexcept
{
    return sharedLookNFeel;
}

int PluginEditor::getSharedLookNFeelUsers() noexcept
{
    return sharedLookNFeelUsers.load();
}

//==============================================================================
juce::ValueTree PluginEditor::getStateChild (const juce::Identifier& type) const
{
    return state.getChildWithName (type);
}

juce::Colour PluginEditor::getColour (const juce::Identifier& id, const juce::Identifier& fallbackId) const
{
    if (colourScheme == nullptr)
        return juce::Colour();

    return colourScheme->getColour (id, fallbackId);
}

int PluginEditor::getWrapperType() const
{
    return static_cast<int> (getStateChild (StateIds::params)[StateIds::wrappertype]);
}

juce::String PluginEditor::getBuildInfoText() const
{
    juce::String text;

    switch (getWrapperType())
    {
        case juce::AudioProcessor::wrapperType_VST:  text << "vst "; break;
        case juce::AudioProcessor::wrapperType_VST3: text << "vst3 "; break;
        case juce::AudioProcessor::wrapperType_AudioUnit: text << "au "; break;
        case juce::AudioProcessor::wrapperType_AAX:  text << "aax "; break;
        default: text << " "; break;
    }

    text << "x64 ";
    text << "linux ";
    text << juce::Time::getCompilationDate().formatted ("%y%m%d ");

    return text.trimEnd();
}

//==============================================================================
int PluginEditor::getControlParameterIndex (juce::Component& component)
{
    // Alt alone over a control asks the host for nothing (Alt+Shift answers).
    const auto keys = juce::ModifierKeys::currentModifiers.getRawFlags() & juce::ModifierKeys::allKeyboardModifiers;

    if (keys == juce::ModifierKeys::altModifier)
        return -1;

    juce::Component* start = &component;

    if (auto* cover = dynamic_cast<DragDistributionContainer::Cover*> (start))
        start = cover->findControlUnderMouse();

    for (auto* c = start; c != nullptr; c = c->getParentComponent())
    {
        // Hidden controls are passed over; their parents still count.
        if (! c->isVisible())
            continue;

        if (const auto* index = c->getProperties().getVarPointer (StateIds::parameterid))
            return static_cast<int> (*index);
    }

    return -1;
}

//==============================================================================
void PluginEditor::timerCallback()
{
    const auto intervalMs = getTimerInterval();

    undoCountdownMs -= intervalMs;

    if (wheelCountdown.msLeft >= 0.0)
        wheelCountdown.msLeft -= intervalMs;

    const auto buttonDown = juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown();

    // Everything done during one drag or one wheel gesture stays one undo step.
    if (undoCountdownMs < 0 && ! buttonDown && wheelCountdown.msLeft < 0.0 && ! isInteracting())
    {
        auto& undoManager = pluginProcessor.undoManager;

        // An empty transaction stays open: no empty undo steps.
        if (undoManager.getNumActionsInCurrentTransaction() > 0)
            undoManager.beginNewTransaction();

        undoCountdownMs = undoGroupingMs;
    }

    onEditorTimer();
}

//==============================================================================
void PluginEditor::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    const auto isGlobalSetting = tree == globalParams
                              && (property == StateIds::tooltips || property == StateIds::guirate);
    const auto isProgramName = property == StateIds::progname && tree.hasType (StateIds::params)
                            && tree.getParent() == state;

    if (! isGlobalSetting && ! isProgramName)
        return;

    // A host restoring its state writes the tree on its own thread: the
    // change reaches the editor on the message thread, if it still exists.
    if (! isOnMessageThread())
    {
        juce::MessageManager::callAsync ([editor = juce::Component::SafePointer<PluginEditor> (this), tree, property]() mutable
            {
                if (editor != nullptr)
                    editor->PluginEditor::valueTreePropertyChanged (tree, property);
            });
        return;
    }

    if (property == StateIds::tooltips)
        setTooltipsShown (static_cast<bool> (tree[property]));
    else if (property == StateIds::guirate)
        restartTimerFromGuiRate();
    else
        handOverProgramName();
}

void PluginEditor::setTooltipsShown (bool shown)
{
    if (shown && tooltipWindow == nullptr)
    {
        tooltipWindow = std::make_unique<juce::TooltipWindow> (this, tooltipDelayMs);
        tooltipWindow->setOpaque (false);
    }
    else if (! shown && tooltipWindow != nullptr)
    {
        tooltipWindow.reset();
    }
}

void PluginEditor::restartTimerFromGuiRate()
{
    startTimer (EditorTiming::timerIntervalFromGuiRate (globalParams[StateIds::guirate]));
}

void PluginEditor::handOverProgramName()
{
    if (presetGUIManager != nullptr)
        presetGUIManager->currentName = getStateChild (StateIds::params)[StateIds::progname].toString();
}

//==============================================================================
void PluginEditor::applyColourScheme()
{
    // Its own, else the nearest ancestor's, else the desktop default (during
    // construction the shared look-and-feel or the product's in its place).
    auto& inEffect = getLookAndFeel();

    inEffect.setColour (juce::PopupMenu::highlightedBackgroundColourId, getColour (ColourIds::selectionlist));
    inEffect.setColour (juce::PopupMenu::backgroundColourId, getColour (ColourIds::popupbackground).withAlpha (popupBackgroundAlpha));
    inEffect.setColour (juce::PopupMenu::textColourId, getColour (ColourIds::popuptext));
    inEffect.setColour (juce::PopupMenu::highlightedTextColourId, getColour (ColourIds::popuptext));
    inEffect.setColour (juce::PopupMenu::headerTextColourId, getColour (ColourIds::popuptext));
    inEffect.setColour (LookNFeel::tooltipTextColourId, getColour (ColourIds::tooltiptext));
    inEffect.setColour (LookNFeel::tooltipBackgroundColourId, getColour (ColourIds::tooltipbackground));
}
} // namespace zelk
