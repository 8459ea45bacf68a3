/*
 * Forwards the request unchanged to the platform text-entry dialog, moving the callback rather
 * than copying it.
 */
#include "framework/gui/TextInputDialog.h"

#include "platform/TextEntryDialog.h"

namespace zelk
{
void showTextInputDialog (const juce::String& title, const juce::String& prompt, const juce::String& initialText,
                          juce::Component* owner, TextInputCallback onResult)
{
    platform::showTextEntryDialog (title, prompt, initialText, owner, std::move (onResult));
}
} // namespace zelk
