#include "framework/gui/PopupValueEditor.h"

#include "framework/gui/Fonts.h"
#include "framework/gui/PluginComponent.h"
#include "framework/state/ParameterRange.h"
#include "framework/state/TextFunctions.h"

#include <algorithm>
#include <array>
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

/** The text with the blanks a value text may hold beyond ASCII (the thin space
    before a widget's unit, no-break spaces) turned into plain spaces. */
juce::String withPlainBlanks (const juce::String& text)
{
    return text.replaceCharacters (juce::String::fromUTF8 ("\xe2\x80\x89\xe2\x80\xaf\xc2\xa0"), "   ");
}

bool namesAValue (const ParameterRange& range, const juce::String& text)
{
    for (const auto& named : range.namedValues)
        if (named.name.trim().equalsIgnoreCase (text))
            return true;

    return false;
}

bool isDigit (juce::juce_wchar c) noexcept
{
    return c >= '0' && c <= '9';
}

/** -1 or +1 for an infinity in full ("-inf", "+Infinity", "-∞", "∞"); 0 for
    any other text. */
int infinitySign (const juce::String& text)
{
    auto word = text;
    int sign = 1;

    if (word.startsWithChar ('-') || word.startsWithChar ('+'))
    {
        sign = word.startsWithChar ('-') ? -1 : 1;
        word = word.substring (1);
    }

    const auto isInfinity = word.equalsIgnoreCase ("inf") || word.equalsIgnoreCase ("infinity")
                            || word == juce::String::charToString (static_cast<juce::juce_wchar> (0x221e));
    return isInfinity ? sign : 0;
}

/** True for a number in full: an optional sign, digits with at most one
    point among or around them, and an optional exponent; nothing else. */
bool isPlainNumber (const juce::String& text)
{
    auto p = text.getCharPointer();

    if (*p == '-' || *p == '+')
        ++p;

    int digits = 0;

    for (; isDigit (*p); ++p)
        ++digits;

    if (*p == '.')
        for (++p; isDigit (*p); ++p)
            ++digits;

    if (digits == 0)
        return false;

    if (*p == 'e' || *p == 'E')
    {
        ++p;

        if (*p == '-' || *p == '+')
            ++p;

        int exponentDigits = 0;

        for (; isDigit (*p); ++p)
            ++exponentDigits;

        if (exponentDigits == 0)
            return false;
    }

    return p.isEmpty();
}

std::optional<float> finiteValue (float value)
{
    if (! std::isfinite (value))
        return std::nullopt;
    return value;
}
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
    const auto typed = withPlainBlanks (commaToDecimalPoint (text)).trim();
    if (typed.isEmpty())
        return std::nullopt;

    if (namesAValue (range, typed))
        return finiteValue (range.textToValue (typed));

    // A unit may follow the value, with or without blanks before it ("-30 dB",
    // "-30dB"); a named value may carry it too ("-∞ dB").
    // The longer unit is tried first, so that "kHz" is not taken for "Hz".
    auto body = typed;
    auto units = std::array<juce::String, 2> { range.getUnit (range.min), range.getUnit (range.max) };
    std::sort (units.begin(), units.end(), [] (const auto& a, const auto& b)
        { return a.length() > b.length(); });

    for (const auto& unit : units)
    {
        if (unit.isNotEmpty() && body.endsWithIgnoreCase (unit) && body.length() > unit.length())
        {
            body = body.dropLastCharacters (unit.length()).trimEnd();
            break;
        }
    }

    if (namesAValue (range, body))
        return finiteValue (range.textToValue (body));

    const auto lowest = std::min (range.min, range.max);
    const auto highest = std::max (range.min, range.max);

    if (const auto sign = infinitySign (body); sign != 0)
        return sign < 0 ? lowest : highest;

    // Anything but a number in full is a slip, not a value: "--30" or "- 30"
    // must not reach the range, which would read it as 0.
    if (! isPlainNumber (body))
        return std::nullopt;

    // A number no float holds ("1e40") is the end it points to, as a host's
    // text entry takes it.
    const auto raw = body.getDoubleValue();
    if (! (std::abs (raw) <= static_cast<double> (std::numeric_limits<float>::max())))
        return raw < 0.0 ? lowest : highest;

    // The range reads the whole text: a unit may carry meaning ("2 kHz").
    return finiteValue (range.textToValue (typed));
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
