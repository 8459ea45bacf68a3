#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zelk
{
/** The answer of the text-input dialog: (cancelled, text). */
using TextInputCallback = std::function<void (bool cancelled, const juce::String& text)>;

/** Asks the user for one line of text: a dialog with the title as caption,
    the prompt, a field holding `initialText`, "OK" and "Cancel", centred on
    `owner` (the editor). The field holds at most 510 UTF-16 units (a longer
    initial text is cut there, never inside a surrogate pair).

    Returns at once; `onResult` is called exactly once, after the dialog has
    gone: (false, text) for OK, also when the field is empty; (true, "") for
    Cancel, Escape or closing; (true, "") when `owner` is deleted before the
    user answered (the caller's own weak reference then finds it gone).
    Message thread. */
void showTextInputDialog (const juce::String& title, const juce::String& prompt, const juce::String& initialText,
                          juce::Component* owner, TextInputCallback onResult);
} // namespace zelk
