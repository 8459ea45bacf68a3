#include "framework/gui/PopupValueEditor.h"

#include "framework/gui/Fonts.h"
#include "framework/gui/PluginComponent.h"
#include "framework/state/ParameterRange.h"
#include "framework/state/TextFunctions.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zelk
{
namespace
{
constexpr float outlineThickness = 0.8f;
constexpr juce::uint8 outlineAlpha = 153;
constexpr float cornerSize = 4.0f;
constexpr int minimumWidth = 80;
constexpr int captionPadding = 16;
// Within this distance of a named value's position the name is the edit text.
constexpr float namedValueTolerance = 0.001f;
// A display text that reads back further than this from the value is too coarse to edit.
constexpr float readBackTolerance = 1.0e-5f;
} // namespace

PopupValueEditor::PopupValueEditor (juce::Label* target)
    : targetLabel (target), hasTargetLabel (target != nullptr)
{
    setSize (defaultWidth, defaultHeight);

    caption.setFont (getFontLarge());
    caption.setJustificationType (juce::Justification::centredLeft);
    caption.setEditable (false, false, false);

    valueField.setFont (getFontLarge());
    valueField.setJustificationType (juce::Justification::centredLeft);
    valueField.setEditable (true, true, false);
    valueField.addListener (this);

    for (auto* label : { &caption, static_cast<juce::Label*> (&valueField) })
    {
        label->setColour (juce::Label::textColourId, textColour);
        label->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
        addAndMakeVisible (label);
    }
}

PopupValueEditor::~PopupValueEditor()
{
    valueField.removeListener (this);
}

void PopupValueEditor::paint (juce::Graphics& g)
{
    g.setColour (backgroundColour);
    g.fillPath (outline);
    g.setColour (textColour.withAlpha (outlineAlpha));
    g.strokePath (outline, juce::PathStrokeType (outlineThickness));
}

void PopupValueEditor::resized()
{
    caption.setBounds (0, 4, getWidth(), 15);
    valueField.setBounds (4, getHeight() - 19, getWidth() - 8, 15);

    outline.clear();
    outline.addRoundedRectangle (1.0f, 1.0f, static_cast<float> (getWidth() - 2), static_cast<float> (getHeight() - 2), cornerSize, cornerSize, true, true, true, true);
}

void PopupValueEditor::labelTextChanged (juce::Label* label)
{
    if (label != &valueField)
        return;

    if (hasTargetLabel)
    {
        // A target that has gone takes nothing; the listener stands in only
        // when no target was given at all.
        if (auto* target = targetLabel.getComponent())
            target->setText (valueField.getText(), juce::sendNotification);
    }
    else if (listener != nullptr)
    {
        listener->labelTextChanged (&valueField);
    }
}

void PopupValueEditor::borderlessPopupClosed (BorderlessPopup&) {}

void PopupValueEditor::setColours (juce::Colour background, juce::Colour text)
{
    backgroundColour = background;
    textColour = text;

    caption.setColour (juce::Label::textColourId, text);
    valueField.setColour (juce::Label::textColourId, text);
    valueField.setColour (juce::Label::textWhenEditingColourId, text);
    valueField.setColour (juce::TextEditor::highlightedTextColourId, text);
    valueField.setColour (juce::CaretComponent::caretColourId, text);
    repaint();
}

void PopupValueEditor::dismiss()
{
    targetLabel = nullptr;
    listener = nullptr;

    if (auto* popup = findParentComponentOfClass<BorderlessPopup>())
        popup->close();
}

juce::String PopupValueEditor::editTextFor (const ParameterRange& range, float v)
{
    const auto position = range.toNormalised (v);

    for (const auto& named : range.namedValues)
        if (std::abs (named.normalised - position) < namedValueTolerance)
            return named.name;

    auto text = range.valueToText (v);

    if (std::abs (range.textToValue (text) - v) > readBackTolerance)
        text = range.valueToEditText (v);

    return text;
}

std::optional<float> PopupValueEditor::readTypedValue (const ParameterRange& range, const juce::String& text)
{
    const auto number = commaToDecimalPoint (text).trim();
    if (number.isEmpty())
        return std::nullopt;

    bool named = false;

    for (const auto& namedValue : range.namedValues)
        named = named || namedValue.name.trim().equalsIgnoreCase (number);

    if (! named)
    {
        // The range reads these as 0; typed, they are a mistake, not a zero:
        // text that does not start with a number ("abc", "nan", "inf"), and
        // numbers no float holds ("1e39"). A unit may follow the number.
        const auto leading = number.initialSectionContainingOnly ("+-.0123456789eE");
        const auto raw = leading.getDoubleValue();

        if (! leading.containsAnyOf ("0123456789") || ! std::isfinite (raw)
            || std::abs (raw) > static_cast<double> (std::numeric_limits<float>::max()))
            return std::nullopt;
    }

    const auto value = range.textToValue (text);

    if (! std::isfinite (value))
        return std::nullopt;

    return value;
}

std::optional<float> PopupValueEditor::readTypedValueInRange (const ParameterRange& range, const juce::String& text)
{
    const auto value = readTypedValue (range, text);
    if (! value)
        return std::nullopt;
    return std::clamp (*value, std::min (range.min, range.max), std::max (range.min, range.max));
}

PopupValueEditor* openPopupValueEditor (const juce::String& caption,
    const juce::String& text,
    juce::Rectangle<int> targetArea,
    juce::Component* editor,
    juce::Label::Listener* listener,
    juce::Label* targetLabel)
{
    // A modal popup with no editor to sit in would be invisible and still
    // swallow every click.
    if (editor == nullptr)
        return nullptr;

    auto* valueEditor = new PopupValueEditor (targetLabel);
    valueEditor->caption.setText (caption, juce::dontSendNotification);
    valueEditor->valueField.setText (text, juce::dontSendNotification);

    const auto selection = findSchemeColour (editor, "selectionmain", {});
    valueEditor->valueField.setColour (juce::TextEditor::highlightColourId, selection);
    valueEditor->valueField.setColour (juce::TextEditor::focusedOutlineColourId, selection);

    const auto captionWidth = static_cast<int> (std::ceil (valueEditor->caption.getFont().getStringWidthFloat (caption)));
    valueEditor->setSize (juce::jmax (minimumWidth, captionWidth + captionPadding), PopupValueEditor::defaultHeight);

    valueEditor->setColours (findSchemeColour (editor, "popupbackground", {}), findSchemeColour (editor, "popuptext", {}));

    // JUCE's modal manager owns the callback from here; it deletes the popup
    // and the value editor when the popup closes.
    new BorderlessPopupCallback (valueEditor, targetArea, editor, valueEditor, true);

    valueEditor->setListener (listener);
    valueEditor->valueField.showEditor();
    return valueEditor;
}
} // namespace zelk
