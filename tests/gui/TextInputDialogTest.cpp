/*
 * Tests the asynchronous text input dialog shown over an owner window. The fixture puts an owner
 * on the desktop, and `open` shows the dialog with a callback that records into a shared
 * `Answers`. The call returns at once, and the tests drive the dialog through its buttons, key
 * presses sent to the peer and the close box, then deliver pending messages by hand to get the
 * single answer: a cancelled flag and the text. Further tests cover focus and selection, a
 * 510-unit UTF-16 limit that never splits a surrogate pair, centring on the owner, the owner being
 * deleted first, and two dialogs open at once.
 */
#include "framework/gui/TextInputDialog.h"

#include "platform/TextEntryDialog.h"
#include "tests/common/MessagePump.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace
{
// Modal loops are not built here: the tests deliver pending messages by hand.
void deliverPendingMessages()
{
    kestra_test::pumpMessages (1000);
}

juce::AlertWindow* openDialog()
{
    // The most recently entered modal component, and only if it is an AlertWindow; otherwise null.
    return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
}

juce::TextEditor* fieldOf (juce::AlertWindow& dialog)
{
    // The first text editor among the dialog's direct children, or null if there is none.
    for (auto* child : dialog.getChildren())
        if (auto* field = dynamic_cast<juce::TextEditor*> (child))
            return field;
    return nullptr;
}

juce::Button* buttonOf (juce::AlertWindow& dialog, const juce::String& text)
{
    // Matched by button text, so "OK" and "Cancel" are told apart; null if no button has that
    // text.
    for (auto* child : dialog.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
            return button;
    return nullptr;
}

int alertWindowsOnDesktop()
{
    // Counts the AlertWindows still on the desktop, so a dialog that has left modal state but is
    // still shown is caught.
    int n = 0;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        n += dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)) != nullptr ? 1 : 0;
    return n;
}

void pressKey (juce::AlertWindow& dialog, const juce::KeyPress& key)
{
    // Through the window's peer, as a key from the system arrives: to the
    // focused component first, then up through its parents.
    ASSERT_NE (dialog.getPeer(), nullptr);
    dialog.getPeer()->handleKeyPress (key);
}

juce::String repeated (const juce::String& s, int n)
{
    juce::String r;
    for (int i = 0; i < n; ++i)
        r << s;
    return r;
}

const juce::String drum = juce::String::charToString (0x1f941); // two UTF-16 units

//==============================================================================
// An owner window on the desktop and a recorder of the answers.
class TextInputDialog : public ::testing::Test
{
protected:
    TextInputDialog()
    {
        // Placed at 200,150 with size 600 × 400, so its screen centre is known for the centring
        // test.
        owner = std::make_unique<juce::Component> ("owner");
        owner->setBounds (200, 150, 600, 400);
        owner->addToDesktop (0);
        owner->setVisible (true);
    }

    ~TextInputDialog() override
    {
        // A dialog left open by a failing test is closed first. Messages are delivered after that
        // and again after the owner goes, so its answer and any deletions are done before the next
        // test.
        if (auto* dialog = openDialog())
            dialog->exitModalState (0);
        deliverPendingMessages();
        owner.reset();
        deliverPendingMessages();
    }

    struct Answers
    {
        // Answers record every call: `calls` catches a missing or duplicate answer, and
        // `dialogGoneWhenCalled` stays false once any call found a dialog still modal or still on
        // the desktop.
        int calls = 0;
        bool cancelled = false;
        juce::String text;
        bool dialogGoneWhenCalled = true;
    };

    juce::AlertWindow& open (const juce::String& initialText)
    {
        zelk::showTextInputDialog ("Add preset to menu.", "Edit the preset name here.", initialText, owner.get(),
                                   [a = answers] (bool cancelled, const juce::String& text) {
                                       ++a->calls;
                                       a->cancelled = cancelled;
                                       a->text = text;
                                       a->dialogGoneWhenCalled = a->dialogGoneWhenCalled && openDialog() == nullptr
                                                                 && alertWindowsOnDesktop() == 0;
                                   });
        auto* dialog = openDialog();
        EXPECT_NE (dialog, nullptr);
        return *dialog;
    }

    std::unique_ptr<juce::Component> owner;
    std::shared_ptr<Answers> answers = std::make_shared<Answers>();
};

TEST_F (TextInputDialog, OneAnswerForEachWayOfClosing)
{
    enum Way { okButton, returnKey, cancelButton, escapeKey, closeBox };
    const struct
    {
        const char* name;
        Way way;
        bool cancelled;
        const char* text;
    } cases[] = {
        { "OK", okButton, false, "Vocal lead" },
        { "Return", returnKey, false, "Vocal lead" },
        { "Cancel", cancelButton, true, "" },
        { "Escape", escapeKey, true, "" },
        { "close box", closeBox, true, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh record for each way of closing, so the counts of one round do not carry into the
        // next.
        answers = std::make_shared<Answers>();
        auto& dialog = open ("Init");
        auto* field = fieldOf (dialog);
        ASSERT_NE (field, nullptr);
        // Replacing the selected "Init" leaves exactly "Vocal lead" in the field.
        field->selectAll();
        field->insertTextAtCaret ("Vocal lead");

        switch (c.way)
        {
            case okButton: buttonOf (dialog, "OK")->triggerClick(); break;
            case returnKey: pressKey (dialog, juce::KeyPress (juce::KeyPress::returnKey)); break;
            case cancelButton: buttonOf (dialog, "Cancel")->triggerClick(); break;
            case escapeKey: pressKey (dialog, juce::KeyPress (juce::KeyPress::escapeKey)); break;
            case closeBox: dialog.getPeer()->handleUserClosingWindow(); break;
        }

        // The call returned at once; the answer comes with the next messages.
        EXPECT_EQ (answers->calls, 0);
        // Delivered twice: the answer may need more than one round of messages, and the second
        // round would also show a duplicate answer as calls == 2.
        deliverPendingMessages();
        deliverPendingMessages();

        EXPECT_EQ (answers->calls, 1);
        EXPECT_EQ (answers->cancelled, c.cancelled);
        // Cancel, Escape and the close box all answer with empty text, even though the field was
        // edited.
        EXPECT_EQ (answers->text, c.text);
        EXPECT_TRUE (answers->dialogGoneWhenCalled);
        EXPECT_EQ (openDialog(), nullptr);
    }
}

TEST_F (TextInputDialog, TheFieldHasTheFocusAndTypingReplacesTheInitialText)
{
    auto& dialog = open ("Init");
    auto* field = fieldOf (dialog);
    ASSERT_NE (field, nullptr);
    EXPECT_TRUE (field->hasKeyboardFocus (false));
    EXPECT_EQ (field->getText(), "Init");

    // The initial text is selected, so the first typed character replaces it and the result is
    // "sx", not "Initsx".
    pressKey (dialog, juce::KeyPress ('s', {}, 's'));
    pressKey (dialog, juce::KeyPress ('x', {}, 'x'));
    pressKey (dialog, juce::KeyPress (juce::KeyPress::returnKey));
    deliverPendingMessages();

    EXPECT_EQ (answers->calls, 1);
    EXPECT_FALSE (answers->cancelled);
    EXPECT_EQ (answers->text, "sx");
}

TEST_F (TextInputDialog, TheWindowsFocusArrivingLateGoesToTheFieldWithItsTextSelected)
{
    // Under a window manager the window takes the focus only once it shows,
    // after the call returned: JUCE then hands the window's focus on.
    auto& dialog = open ("Init");
    auto* field = fieldOf (dialog);
    ASSERT_NE (field, nullptr);
    // Focus is taken away to stand for a window that gets no focus until it is shown.
    juce::Component::unfocusAllComponents();
    ASSERT_FALSE (field->hasKeyboardFocus (false));

    // When the peer gains focus, the field gets it back with "Init" fully selected, range 0 to 4.
    dialog.getPeer()->handleFocusGain();
    EXPECT_TRUE (field->hasKeyboardFocus (false));
    EXPECT_EQ (field->getHighlightedRegion(), juce::Range<int> (0, 4)) << "typing replaces the name";

    // Tab goes on to OK, then Cancel.
    pressKey (dialog, juce::KeyPress (juce::KeyPress::tabKey));
    EXPECT_TRUE (buttonOf (dialog, "OK")->hasKeyboardFocus (false));
    pressKey (dialog, juce::KeyPress (juce::KeyPress::tabKey));
    EXPECT_TRUE (buttonOf (dialog, "Cancel")->hasKeyboardFocus (false));
}

TEST_F (TextInputDialog, OkAtOnceGivesTheInitialTextAndOkOnAnEmptyFieldGivesEmpty)
{
    // Includes a two-byte, a three-byte and a surrogate-pair character and a backslash, so OK
    // returns the initial text unchanged in every encoding length.
    const juce::String initial = juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 \xe2\x80\x94 ")) + drum + "\\Sub";
    for (const auto& text : { initial, juce::String() })
    {
        answers = std::make_shared<Answers>();
        auto& dialog = open (text);
        buttonOf (dialog, "OK")->triggerClick();
        deliverPendingMessages();

        EXPECT_EQ (answers->calls, 1);
        EXPECT_FALSE (answers->cancelled);
        EXPECT_EQ (answers->text, text);
    }

    // Emptied by the user.
    answers = std::make_shared<Answers>();
    auto& dialog = open ("Init");
    // A field emptied by the user still answers as accepted, with empty text, not as cancelled.
    fieldOf (dialog)->clear();
    pressKey (dialog, juce::KeyPress (juce::KeyPress::returnKey));
    deliverPendingMessages();
    EXPECT_EQ (answers->calls, 1);
    EXPECT_FALSE (answers->cancelled);
    EXPECT_EQ (answers->text, "");
}

TEST_F (TextInputDialog, TypedCharactersBeyondUFFFFComeBackTheSame)
{
    auto& dialog = open ({});
    fieldOf (dialog)->insertTextAtCaret ("Snare " + drum + drum);
    buttonOf (dialog, "OK")->triggerClick();
    deliverPendingMessages();

    EXPECT_EQ (answers->text, "Snare " + drum + drum);
    // "Snare " is 6 bytes, the two characters take 4 bytes each, and the size counts the
    // terminating zero: 6 + 8 + 1.
    EXPECT_EQ (answers->text.toUTF8().sizeInBytes(), 6u + 8u + 1u);
}

TEST_F (TextInputDialog, TheFieldHolds510Utf16UnitsWithoutSplittingAPair)
{
    // Both the initial text and typed text are held to 510 UTF-16 units. A surrogate pair that
    // would reach unit 511 is dropped whole, as is everything typed after it; text that fits up to
    // 510 is kept, so 505 units plus "bcdefgh" keeps "bcdef".
    const struct
    {
        const char* name;
        juce::String initial, typed, expected;
    } cases[] = {
        { "long initial text is cut", repeated ("a", 600), {}, repeated ("a", 510) },
        { "a pair that would end at 511 is left out", repeated ("a", 509) + drum, {}, repeated ("a", 509) },
        { "a pair that ends at 510 stays", repeated ("a", 508) + drum + "b", {}, repeated ("a", 508) + drum },
        { "typing stops at 510", repeated ("a", 505), "bcdefgh", repeated ("a", 505) + "bcdef" },
        { "a typed pair that does not fit is left out", repeated ("a", 509), drum + "b", repeated ("a", 509) },
        { "typing into a full field adds nothing", repeated ("a", 510), "z", repeated ("a", 510) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        answers = std::make_shared<Answers>();
        auto& dialog = open (c.initial);
        auto* field = fieldOf (dialog);
        // Typing goes at the end; without this the caret position would decide where inserted text
        // lands.
        field->moveCaretToEnd();
        if (c.typed.isNotEmpty())
            field->insertTextAtCaret (c.typed);

        // The field itself holds the limit, checked before OK is pressed.
        EXPECT_LE (zelk::platform::countUtf16Units (field->getText()), 510);
        buttonOf (dialog, "OK")->triggerClick();
        deliverPendingMessages();

        EXPECT_EQ (answers->calls, 1);
        EXPECT_EQ (answers->text, c.expected);
    }
}

TEST_F (TextInputDialog, ReplacingASelectionCountsOnlyWhatIsKept)
{
    auto& dialog = open (repeated ("a", 510));
    auto* field = fieldOf (dialog);
    field->setHighlightedRegion ({ 0, 10 });
    // Replacing the 10 selected units frees 10, so only 10 of the 20 b's fit: 10 b's followed by
    // the remaining 500 a's.
    field->insertTextAtCaret (repeated ("b", 20));
    EXPECT_EQ (field->getText(), repeated ("b", 10) + repeated ("a", 500));
}

TEST_F (TextInputDialog, CentredOnTheOwner)
{
    auto& dialog = open ("Init");
    const auto centre = dialog.getScreenBounds().getCentre();
    const auto ownerCentre = owner->getScreenBounds().getCentre();
    // Within one pixel, allowing for rounding of an odd difference in size.
    EXPECT_NEAR (centre.x, ownerCentre.x, 1);
    EXPECT_NEAR (centre.y, ownerCentre.y, 1);
}

TEST_F (TextInputDialog, OwnerGoneFirstGivesCancelledOnceAndTouchesNothing)
{
    // A SafePointer turns null once the owner is deleted, so the callback can tell whether the
    // owner was already gone.
    juce::Component::SafePointer<juce::Component> ownerSeenByCaller (owner.get());
    bool ownerGoneWhenCalled = false;
    int calls = 0;

    zelk::showTextInputDialog ("Add preset to menu.", "Name", "Init", owner.get(),
                               [&] (bool cancelled, const juce::String& text) {
                                   ++calls;
                                   ownerGoneWhenCalled = ownerSeenByCaller == nullptr;
                                   EXPECT_TRUE (cancelled);
                                   EXPECT_EQ (text, "");
                                   EXPECT_EQ (openDialog(), nullptr);
                               });
    ASSERT_NE (openDialog(), nullptr);

    // The dialog goes with its owner; the answer comes once the owner is gone.
    owner.reset();
    EXPECT_EQ (alertWindowsOnDesktop(), 0);
    EXPECT_EQ (openDialog(), nullptr);
    deliverPendingMessages();
    EXPECT_EQ (calls, 1);
    EXPECT_TRUE (ownerGoneWhenCalled) << "answered while the owner was still being deleted";
    // A second delivery shows the owner's deletion gives exactly one cancelled answer.
    deliverPendingMessages();
    EXPECT_EQ (calls, 1);
}

TEST_F (TextInputDialog, AnOwnerDeletedAfterTheAnswerHearsNothingMore)
{
    auto& dialog = open ("Init");
    buttonOf (dialog, "Cancel")->triggerClick();
    deliverPendingMessages();
    ASSERT_EQ (answers->calls, 1);

    // The dialog has already answered, so deleting its owner afterwards must not produce another
    // call.
    owner.reset();
    deliverPendingMessages();
    EXPECT_EQ (answers->calls, 1);
}

TEST_F (TextInputDialog, TwoOpenDialogsKeepTheirOwnText)
{
    std::optional<juce::String> first, second;

    zelk::showTextInputDialog ("One", "Name", "first", owner.get(),
                               [&] (bool, const juce::String& text) { first = text; });
    auto* dialogOne = openDialog();
    zelk::showTextInputDialog ("Two", "Name", "second", owner.get(),
                               [&] (bool, const juce::String& text) { second = text; });
    // The second dialog is now the most recent modal component, so `openDialog` returns a
    // different window from the first.
    auto* dialogTwo = openDialog();
    ASSERT_NE (dialogOne, nullptr);
    ASSERT_NE (dialogTwo, nullptr);
    ASSERT_NE (dialogOne, dialogTwo);

    fieldOf (*dialogOne)->setText ("edited one");
    // Editing the first dialog has no effect on the second: OK on the second returns its own
    // initial text, and the first stays unanswered.
    buttonOf (*dialogTwo, "OK")->triggerClick();
    deliverPendingMessages();
    ASSERT_TRUE (second.has_value());
    EXPECT_EQ (*second, "second");
    EXPECT_FALSE (first.has_value());

    // The first dialog is still open and returns its edited text.
    buttonOf (*dialogOne, "OK")->triggerClick();
    deliverPendingMessages();
    ASSERT_TRUE (first.has_value());
    EXPECT_EQ (*first, "edited one");
}
} // namespace
