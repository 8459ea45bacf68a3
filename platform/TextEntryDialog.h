#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zelk::platform
{
/** The one-line text-entry dialog's answer: (cancelled, text). */
using TextEntryCallback = std::function<void (bool cancelled, const juce::String& text)>;

/** Most UTF-16 units the dialog's field holds (its buffer is 512 units with
    the terminator; the field is read with room for 510 and the terminator). */
inline constexpr int maxTextEntryUnits = 510;

/** Length of `text` in UTF-16 units (a character beyond U+FFFF counts 2). */
[[nodiscard]] int countUtf16Units (const juce::String& text) noexcept;

/** The longest start of `text` that fits in `maxUnits` UTF-16 units; a
    character that would need a surrogate pair is never split. */
[[nodiscard]] juce::String truncateToUtf16Units (const juce::String& text, int maxUnits);

/** Opens a dialog with the title, the prompt, a field holding `initialText`
    (cut to maxTextEntryUnits) with the keyboard focus, "OK" (Return) and
    "Cancel" (Escape), centred on `owner`. Returns at once: the plug-in runs
    no modal loop. `onResult` is called exactly once, after the dialog is
    gone: (false, text) for OK (the text may be empty), (true, "") for
    Cancel, Escape or the close box, and (true, "") when `owner` is deleted
    first, in which case the dialog touches nothing of the owner again.
    Message thread. */
void showTextEntryDialog (const juce::String& title, const juce::String& prompt, const juce::String& initialText,
                          juce::Component* owner, TextEntryCallback onResult);
} // namespace zelk::platform
