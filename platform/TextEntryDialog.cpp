// Linux: the text-entry dialog is a JUCE alert window drawn by the editor's
// look-and-feel, shown asynchronously (a plug-in must not run a modal loop
// inside the host's).

#include "platform/TextEntryDialog.h"

#include "platform/NativeScreenArea.h"

#include <algorithm>

namespace zelk::platform
{
namespace
{
constexpr int okResult = 1;
constexpr int cancelResult = 0;
const char* const fieldName = "text";
constexpr int minimumButtonWidth = 72; // px, about the 50 dialog units of a system dialog's buttons
constexpr int screenEdgeMargin = 12; // px kept free at the screen's edges, as JUCE keeps them
// Tab order: the field, then OK and Cancel (JUCE's alert window puts its
// buttons before everything else).
constexpr int fieldFocusOrder = 1;
constexpr int buttonsFocusOrder = 2;

int unitsOf (juce::juce_wchar c) noexcept
{
    return c > 0xffff ? 2 : 1;
}

/** Keeps the field within maxTextEntryUnits UTF-16 units, whatever is typed
    or pasted; a character needing a surrogate pair goes in whole or not at all. */
class Utf16LimitFilter final : public juce::TextEditor::InputFilter
{
public:
    juce::String filterNewText (juce::TextEditor& editor, const juce::String& newInput) override
    {
        const auto kept = countUtf16Units (editor.getText()) - countUtf16Units (editor.getHighlightedText());
        return truncateToUtf16Units (newInput, maxTextEntryUnits - kept);
    }
};

/** Centres the dialog's window on the owner's area as the window system has
    it (an editor in a host's window moves with the host's window, which JUCE
    does not always know), within the screen's usable area. */
void centreOver (juce::Component& window, juce::Component& owner)
{
    const auto area = findNativeScreenArea (owner);

    if (! area)
        return;

    // The window's own coordinates are its desktop scale (the owner's) times
    // finer than the screen's.
    const auto& desktop = juce::Desktop::getInstance();
    const auto scale = window.getDesktopScaleFactor() / desktop.getGlobalScaleFactor();
    const auto* screen = desktop.getDisplays().getDisplayForRect (*area);
    const auto usable = screen != nullptr ? (screen->userArea.toFloat() / scale).toNearestInt() : juce::Rectangle<int>();
    const auto centre = (area->getCentre().toFloat() / scale).roundToInt();
    const auto bounds = juce::Rectangle<int> (window.getWidth(), window.getHeight()).withCentre (centre);

    window.setBounds (usable.isEmpty() ? bounds : bounds.constrainedWithin (usable.reduced (screenEdgeMargin)));
}

/** One open dialog: owns its window, watches its owner, and delivers the
    answer once. It deletes itself when it has answered. */
class TextEntrySession final : private juce::ComponentListener
{
public:
    TextEntrySession (const juce::String& title, const juce::String& prompt, const juce::String& initialText,
                      juce::Component* ownerComponent, TextEntryCallback callback)
        : owner (ownerComponent), onResult (std::move (callback))
    {
        window = std::make_unique<juce::AlertWindow> (title, prompt, juce::MessageBoxIconType::NoIcon, ownerComponent);
        window->addTextEditor (fieldName, truncateToUtf16Units (initialText, maxTextEntryUnits), {}, false);
        window->addButton ("OK", okResult, juce::KeyPress (juce::KeyPress::returnKey));
        window->addButton ("Cancel", cancelResult, juce::KeyPress (juce::KeyPress::escapeKey));
        window->setEscapeKeyCancels (true);

        // Buttons as wide as a system dialog's, not just their text, and after
        // the field in the focus order.
        for (auto* child : window->getChildren())
        {
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
            {
                button->setSize (std::max (button->getWidth(), minimumButtonWidth), button->getHeight());
                button->setExplicitFocusOrder (buttonsFocusOrder);
            }
        }
        window->sendLookAndFeelChange(); // lays the window out again with the new widths

        if (auto* field = window->getTextEditor (fieldName))
        {
            field->setInputFilter (new Utf16LimitFilter(), true);

            // A window manager shows a new window a moment after it was asked
            // to, and gives it the keyboard focus only then: the field cannot
            // take the focus while the window opens (open() below), and JUCE
            // then gives the window's focus to the first component in the
            // focus order. That is the field, whose text is then selected, so
            // that typing replaces it.
            field->setExplicitFocusOrder (fieldFocusOrder);

            // Setting the initial text queued an asynchronous update of the
            // field's text value, which would put the initial text back over
            // anything typed before it arrives: deliver it now.
            field->getTextValue().getValueSource().sendChangeMessage (true);
        }

        if (owner != nullptr)
        {
            centreOver (*window, *owner);
            owner->addComponentListener (this);
        }
    }

    ~TextEntrySession() override
    {
        if (owner != nullptr)
            owner->removeComponentListener (this);
    }

    void open()
    {
        juce::WeakReference<TextEntrySession> self (this);
        window->enterModalState (true, juce::ModalCallbackFunction::create ([self] (int result) {
                                     if (auto* session = self.get())
                                         session->answered (result);
                                 }),
                                 false);

        // JUCE's first paint of a new window sends the window's bounds to the
        // window manager again, as it then holds them. A window manager that
        // frames the window (most do) reports a passing place while it does
        // so, the screen's corner, and a first paint after that report put the
        // dialog there for good. Painted now, before any report, the window
        // keeps its place.
        if (auto* peer = window->getPeer())
            peer->performAnyPendingRepaintsNow();

        if (auto* field = window->getTextEditor (fieldName))
            field->grabKeyboardFocus();
    }

private:
    void answered (int result)
    {
        juce::String text;
        if (result == okResult)
            if (auto* field = window->getTextEditor (fieldName))
                text = truncateToUtf16Units (field->getText(), maxTextEntryUnits);

        finish (result != okResult, text);
    }

    void componentBeingDeleted (juce::Component& component) override
    {
        // The owner goes first: the dialog goes with it at once and answers
        // as Cancel. The answer is posted, so that it arrives when the owner
        // is gone and the caller's weak references to it read null.
        component.removeComponentListener (this);
        owner = nullptr;
        finish (true, {}, true);
    }

    void finish (bool cancelled, const juce::String& text, bool postAnswer = false)
    {
        // The window goes before the answer, and this session with it; the
        // callback may open another dialog.
        auto callback = std::move (onResult);
        std::unique_ptr<TextEntrySession> deleteThis (this);

        if (window->isCurrentlyModal (false))
            window->exitModalState (cancelResult);
        window.reset();

        if (owner != nullptr)
            owner->removeComponentListener (this);
        owner = nullptr;
        deleteThis.reset();

        if (! callback)
            return;

        if (postAnswer)
            juce::MessageManager::callAsync ([callback, cancelled, text] { callback (cancelled, text); });
        else
            callback (cancelled, text);
    }

    juce::Component* owner;
    TextEntryCallback onResult;
    std::unique_ptr<juce::AlertWindow> window;

    JUCE_DECLARE_WEAK_REFERENCEABLE (TextEntrySession)
    JUCE_DECLARE_NON_COPYABLE (TextEntrySession)
};
} // namespace

int countUtf16Units (const juce::String& text) noexcept
{
    int units = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        units += unitsOf (p.getAndAdvance());
    return units;
}

juce::String truncateToUtf16Units (const juce::String& text, int maxUnits)
{
    int units = 0;
    auto p = text.getCharPointer();
    const auto start = p;

    while (! p.isEmpty())
    {
        auto next = p;
        const auto n = unitsOf (next.getAndAdvance());
        if (units + n > maxUnits)
            return juce::String (start, p);
        units += n;
        p = next;
    }

    return text;
}

void showTextEntryDialog (const juce::String& title, const juce::String& prompt, const juce::String& initialText,
                          juce::Component* owner, TextEntryCallback onResult)
{
    // The session owns itself from here until it has answered.
    auto* session = new TextEntrySession (title, prompt, initialText, owner, std::move (onResult));
    session->open();
}
} // namespace zelk::platform
