// The borderless popup and the popup value editor: where the popup goes, and
// how it behaves in a live editor under Xvfb (focus, Return, Escape, a click
// outside, another application coming to the front, the editor closing).

#include "DrawingPictures.h"
#include "ValueWidgetFixture.h"

#include "framework/gui/BorderlessPopup.h"
#include "framework/gui/ColourScheme.h"
#include "framework/gui/PopupValueEditor.h"
#include "framework/state/ParameterRangeFrequency.h"
#include "platform/ForegroundWindow.h"

#include <gtest/gtest.h>

using namespace value_widget_test;
using zelk::BorderlessPopup;
using zelk::PopupValueEditor;

namespace
{
// One placement check: the popup's content size, the target rectangle, whether the centred rule or
// the beside rule applies, and the bounds placePopup must return.
struct PlacementCase
{
    juce::Point<int> contentSize;
    juce::Rectangle<int> target;
    bool centred;
    juce::Rectangle<int> expected;
};

TEST (BorderlessPopupPlacement, FollowsTheCentredAndBesideRules)
{
    // Worked numbers: target (100, 100, 50, 20) has its centre at (125, 110), so a centred 120 x
    // 40 popup starts at (125 - 60, 110 - 20) = (65, 90); beside, it starts 4 px below the
    // target's bottom at 120, so y = 124.
    const juce::Rectangle<int> editorArea (0, 0, 550, 260);
    // Centred on (525, 250), the second case would end at x 585 and y 270, past the 550 x 260
    // editor, so it shifts to 550 - 120 = 430 and 260 - 40 = 220; at the bottom edge the beside
    // rule goes above, 240 - 4 - 40 = 196.
    const PlacementCase cases[] = {
        // Centred on the target.
        { { 120, 40 }, { 100, 100, 50, 20 }, true, { 65, 90, 120, 40 } },
        // Pushed back inside the editor at its bottom right.
        { { 120, 40 }, { 500, 240, 50, 20 }, true, { 430, 220, 120, 40 } },
        // Wider than the editor: clipped to its width, kept inside.
        { { 600, 40 }, { 100, 100, 50, 20 }, true, { 0, 90, 550, 40 } },
        // Beside: below the target wins the tie with above.
        { { 120, 40 }, { 100, 100, 50, 20 }, false, { 65, 124, 120, 40 } },
        // Beside, at the bottom edge: no room below, so above.
        { { 120, 40 }, { 250, 240, 50, 20 }, false, { 215, 196, 120, 40 } },
        // Beside, at the left edge: below, pushed right into the editor.
        { { 120, 40 }, { 0, 100, 20, 20 }, false, { 0, 124, 120, 40 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (BorderlessPopup::placePopup (c.contentSize, c.target, editorArea, c.centred), c.expected)
            << "target " << c.target.toString() << (c.centred ? " centred" : " beside");
}

// Counts the commits that reach a label.
struct CommitCounter final : juce::Label::Listener
{
    // Each call counts as one commit and keeps the label's text at that moment, so a test can tell
    // both how often and what was committed.
    void labelTextChanged (juce::Label* label) override
    {
        ++commits;
        lastText = label->getText();
    }

    int commits = 0;
    juce::String lastText;
};

// What the test's foreground source reports.
zelk::platform::ForegroundWindow injectedForeground;
// A plain function, so it can be installed as the foreground source; it returns whatever the
// current test last put in injectedForeground.
zelk::platform::ForegroundWindow readInjectedForeground() { return injectedForeground; }

class PopupValueEditorTest : public EditorFixture
{
protected:
    void SetUp() override
    {
        // Reset before the fixture's editor is built, so each test starts from a default
        // foreground rather than one left by an earlier test.
        injectedForeground = {};
        zelk::platform::setForegroundWindowSourceForTesting (&readInjectedForeground);
        EditorFixture::SetUp();

        target.setBounds (100, 100, 50, 20);
        target.setText ("12.5 dB", juce::dontSendNotification);
        target.addListener (&counter);
        editor->addAndMakeVisible (target);
    }

    void TearDown() override
    {
        EditorFixture::TearDown();
        // The editor is torn down while the injected source is still installed; only then is the
        // default source put back.
        zelk::platform::setForegroundWindowSourceForTesting (nullptr);
    }

    void open()
    {
        // Opens over the target's bounds with no listener; the ASSERT records a fatal failure when
        // nothing opened.
        popup = zelk::openPopupValueEditor ("level dB", "12.5", target.getBounds(), editor.get(), nullptr, &target);
        ASSERT_NE (popup.getComponent(), nullptr);
    }

    juce::TextEditor* field() { return popup != nullptr ? popup->valueField.getCurrentTextEditor() : nullptr; }

    void press (const juce::KeyPress& key)
    {
        // Through the window, as the keyboard would: it reaches whatever has the focus.
        ASSERT_NE (editor->getPeer(), nullptr);
        // handleKeyPress on the peer routes the key to the component with keyboard focus, as real
        // typing would.
        editor->getPeer()->handleKeyPress (key);
    }

    void type (const juce::String& text)
    {
        ASSERT_NE (field(), nullptr);
        field()->selectAll();
        field()->insertTextAtCaret (text);
    }

    bool closedAndGone()
    {
        // The SafePointer becomes null when the popup component is deleted, and closing finishes
        // through the message loop, so messages run until that happens.
        return runMessagesUntil ([this]
            { return popup == nullptr; });
    }

    juce::Label target;
    CommitCounter counter;
    juce::Component::SafePointer<PopupValueEditor> popup;
};

TEST_F (PopupValueEditorTest, OpensCentredOnTheTargetWithTheFieldFocused)
{
    open();
    auto* popupWindow = popup->findParentComponentOfClass<BorderlessPopup>();
    ASSERT_NE (popupWindow, nullptr);
    EXPECT_EQ (popupWindow->getParentComponent(), editor.get());
    const auto w = popup->getWidth();
    // Centred on the target: its centre is x 125 and y 110, so the 40 px high popup starts at 125
    // - w / 2 and 110 - 20 = 90.
    EXPECT_EQ (popupWindow->getBounds(), juce::Rectangle<int> (125 - w / 2, 90, w, 40));
    // The popup is modal, and the field in it while it edits.
    EXPECT_TRUE (popupWindow->isCurrentlyModal (false));
    EXPECT_EQ (popup->caption.getText(), "level dB");

    ASSERT_NE (field(), nullptr);
    EXPECT_EQ (field()->getText(), "12.5");
    EXPECT_TRUE (field()->hasKeyboardFocus (false));
}

TEST_F (PopupValueEditorTest, ReturnCommitsTheTypedTextOnceAndCloses)
{
    open();
    type ("7");
    press (juce::KeyPress (juce::KeyPress::returnKey));

    EXPECT_TRUE (closedAndGone());
    EXPECT_EQ (counter.commits, 1);
    EXPECT_EQ (target.getText(), "7");
}

TEST_F (PopupValueEditorTest, ReturnWithTheTextUnchangedStillCommitsOnce)
{
    open();
    press (juce::KeyPress (juce::KeyPress::returnKey));

    EXPECT_TRUE (closedAndGone());
    EXPECT_EQ (counter.commits, 1);
    EXPECT_EQ (counter.lastText, "12.5");
}

TEST_F (PopupValueEditorTest, EscapeLeavesTheValueAndCloses)
{
    open();
    type ("99");
    // Escape discards the typed 99: there is no commit, and the label keeps its own text 12.5 dB
    // rather than the edited 12.5.
    press (juce::KeyPress (juce::KeyPress::escapeKey));

    EXPECT_TRUE (closedAndGone());
    EXPECT_EQ (counter.commits, 0);
    EXPECT_EQ (target.getText(), "12.5 dB");
}

TEST_F (PopupValueEditorTest, ReturnAndEscapeLeaveTheKeysWithTheEditor)
{
    // As the product's editor, which takes the keys (undo, redo) that no
    // control in it uses.
    editor->setWantsKeyboardFocus (true);

    // Each key gets its own popup, and the wait for the first to close comes before the second
    // opens.
    for (const auto key : { juce::KeyPress::returnKey, juce::KeyPress::escapeKey })
    {
        SCOPED_TRACE (juce::KeyPress (key).getTextDescription());
        open();
        type ("7");
        press (juce::KeyPress (key));

        EXPECT_TRUE (closedAndGone());
        EXPECT_TRUE (editor->hasKeyboardFocus (false)) << "the next key reaches the editor";
    }
}

TEST_F (PopupValueEditorTest, AClickOutsideCloses)
{
    open();
    auto* peer = editor->getPeer();
    ASSERT_NE (peer, nullptr);

    // A press and release on the editor, far from the popup.
    const juce::Point<float> outside (400.0f, 30.0f);
    const auto now = juce::Time::getCurrentTime().toMilliseconds();
    // A left-button press at (400, 30), well away from the popup around (125, 110), then the
    // release 10 ms later with no buttons held.
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, outside, juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, now);
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, outside, {}, juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, now + 10);

    EXPECT_TRUE (closedAndGone());
    EXPECT_EQ (counter.commits, 0);
    EXPECT_EQ (target.getText(), "12.5 dB");
}

TEST_F (PopupValueEditorTest, AClickOutsideCommitsATypedText)
{
    open();
    type ("8");
    auto* peer = editor->getPeer();
    const juce::Point<float> outside (400.0f, 30.0f);
    const auto now = juce::Time::getCurrentTime().toMilliseconds();
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, outside, juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, now);
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, outside, {}, juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, now + 10);

    EXPECT_TRUE (closedAndGone());
    EXPECT_EQ (counter.commits, 1);
    EXPECT_EQ (target.getText(), "8");
}

TEST_F (PopupValueEditorTest, ClosesWhenAnotherProcessComesToTheFront)
{
    injectedForeground = { 11, false }; // our window is active
    open();
    auto* popupWindow = popup->findParentComponentOfClass<BorderlessPopup>();

    // Nothing has changed since the popup opened, so the check reports no close and the popup
    // survives a round of messages.
    EXPECT_FALSE (popupWindow->watchForeground());
    pumpMessages();
    EXPECT_NE (popup.getComponent(), nullptr);

    injectedForeground = { 42, true }; // the user switched to another application
    // With this foreground the check returns true, and the popup then goes away through the
    // message loop, leaving the label's text untouched.
    EXPECT_TRUE (popupWindow->watchForeground());
    EXPECT_TRUE (closedAndGone());
    EXPECT_EQ (target.getText(), "12.5 dB");
}

TEST_F (PopupValueEditorTest, StaysOpenInAHostWindowOfAnotherProcessUntilTheActiveWindowChanges)
{
    // An editor embedded in a window that another process owns.
    injectedForeground = { 5, true };
    open();
    auto* popupWindow = popup->findParentComponentOfClass<BorderlessPopup>();

    // Opening under this foreground and checking it again closes nothing; only the change to a new
    // value below does.
    EXPECT_FALSE (popupWindow->watchForeground());
    pumpMessages();
    EXPECT_NE (popup.getComponent(), nullptr);

    injectedForeground = { 6, true };
    EXPECT_TRUE (popupWindow->watchForeground());
    EXPECT_TRUE (closedAndGone());
}

TEST_F (PopupValueEditorTest, AnUnknownForegroundNeverCloses)
{
    open();
    auto* popupWindow = popup->findParentComponentOfClass<BorderlessPopup>();

    // Neither of these two values, each with false as its second field, makes the check close the
    // popup.
    for (const auto& seen : { zelk::platform::ForegroundWindow { 0, false }, zelk::platform::ForegroundWindow { 9, false } })
    {
        injectedForeground = seen;
        EXPECT_FALSE (popupWindow->watchForeground());
    }

    pumpMessages();
    EXPECT_NE (popup.getComponent(), nullptr);
}

TEST_F (PopupValueEditorTest, TheCloseCommandCloses)
{
    open();
    // A posted command message is delivered through the message queue, so the close shows only
    // after messages run.
    popup->findParentComponentOfClass<BorderlessPopup>()->postCommandMessage (BorderlessPopup::closeCommandId);
    EXPECT_TRUE (closedAndGone());
}

TEST_F (PopupValueEditorTest, EscapeOnThePopupItselfCloses)
{
    open();
    // Ends the first popup's field editing and stops watching that popup; the rest of the test
    // checks a popup around a plain component.
    popup->valueField.hideEditor (true); // the field no longer edits
    pumpMessages();
    popup = nullptr;

    // A popup around a plain component, with the keyboard on the popup.
    auto* content = new juce::Component();
    content->setSize (60, 30);
    // Wraps a 60 x 30 component placed by the rectangle (10, 10, 20, 20) inside the editor; shown
    // turns null once that component is deleted.
    auto* callback = new zelk::BorderlessPopupCallback (content, { 10, 10, 20, 20 }, editor.get(), nullptr, false);
    juce::Component::SafePointer<juce::Component> shown (content);
    auto& popupWindow = callback->getPopup();
    // The popup takes hits only within its content: (59, 29) is the last pixel of 60 x 30, and x =
    // 60 is just past it.
    EXPECT_TRUE (popupWindow.hitTest (59, 29));
    EXPECT_FALSE (popupWindow.hitTest (60, 10));
    // A plain key is left unhandled, while Escape is consumed and starts the close.
    EXPECT_FALSE (popupWindow.keyPressed (juce::KeyPress ('a')));
    EXPECT_TRUE (popupWindow.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (runMessagesUntil ([&]
        { return shown == nullptr; }));
}

TEST_F (PopupValueEditorTest, PaintsARoundedFrameInThePopupColours)
{
    editor->colourScheme->setColour ("popupbackground", juce::Colour (0xfff4f0e0));
    editor->colourScheme->setColour ("popuptext", juce::Colour (0xff202840));
    open();
    auto* popupWindow = popup->findParentComponentOfClass<BorderlessPopup>();
    constexpr float scale = 4.0f;
    const auto w = popupWindow->getWidth();
    const auto h = popupWindow->getHeight();
    const auto image = kestra_test::paintPicture (w * 4, h * 4, scale, [&] (juce::Graphics& g)
        { popupWindow->paintEntireComponent (g, false); });
    kestra_test::keepPicture (image, "popup-value-editor");

    // The image is painted at scale 4 and probe is given that scale; 6 in from the right edge and
    // 20 down, the point lies inside the frame and must show the background colour.
    EXPECT_TRUE (kestra_test::looksLike (kestra_test::probe (image, scale, static_cast<float> (w) - 6.0f, 20.0f), juce::Colour (0xfff4f0e0))); // inside
    // The 0.8 px frame in the text colour at alpha 153, one pixel in.
    const auto frame = kestra_test::probe (image, scale, 1.05f, 20.0f);
    // The frame blends the text colour into the background, so its brightness must fall between
    // 0.2 and 0.75, well below the background's.
    EXPECT_LT (frame.getBrightness(), 0.75f);
    EXPECT_GT (frame.getBrightness(), 0.2f);
    EXPECT_EQ (kestra_test::probe (image, scale, 0.2f, 0.2f), juce::Colours::white); // rounded corner: nothing drawn

    // The whole editor around it, with the field selected for typing.
    const auto around = editor->createComponentSnapshot (popupWindow->getBounds().expanded (20), false, 3.0f);
    kestra_test::keepPicture (around, "popup-value-editor-in-editor");
}

TEST_F (PopupValueEditorTest, NothingOpensWithoutAnEditor)
{
    EXPECT_EQ (zelk::openPopupValueEditor ("x", "1", { 10, 10, 40, 20 }, nullptr, nullptr, &target), nullptr);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

TEST_F (PopupValueEditorTest, ClosingTheEditorWithThePopupOpenIsClean)
{
    open();
    type ("3");
    // The label leaves the editor and the counter is detached before the editor is destroyed with
    // the popup still open; the popup must go with it.
    target.removeListener (&counter);
    editor->removeChildComponent (&target);
    editor.reset();

    EXPECT_TRUE (closedAndGone());
    EXPECT_EQ (counter.commits, 0);
}

TEST_F (PopupValueEditorTest, ATargetThatHasGoneTakesNothing)
{
    auto doomed = std::make_unique<juce::Label>();
    editor->addAndMakeVisible (*doomed);
    CommitCounter listener;
    popup = zelk::openPopupValueEditor ("x", "1", { 10, 10, 40, 20 }, editor.get(), &listener, doomed.get());
    // The label is deleted while its popup is open; the Return below then commits to nothing, not
    // even the listener passed in.
    doomed.reset();

    type ("2");
    press (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (closedAndGone());
    EXPECT_EQ (listener.commits, 0);
}

TEST_F (PopupValueEditorTest, WithoutATargetTheListenerTakesTheCommit)
{
    CommitCounter listener;
    // With a null target the listener gets the commit, unlike the test above, where a target
    // existed and was then deleted.
    popup = zelk::openPopupValueEditor ("x", "1", { 10, 10, 40, 20 }, editor.get(), &listener, nullptr);
    type ("2");
    press (juce::KeyPress (juce::KeyPress::returnKey));

    EXPECT_TRUE (closedAndGone());
    EXPECT_EQ (listener.commits, 1);
    EXPECT_EQ (listener.lastText, "2");
}

TEST_F (PopupValueEditorTest, IsWideEnoughForItsCaption)
{
    popup = zelk::openPopupValueEditor ("x", "1", { 10, 10, 40, 20 }, editor.get(), nullptr, &target);
    EXPECT_EQ (popup->getWidth(), 80); // the minimum
    EXPECT_EQ (popup->getHeight(), 40);
    popup->dismiss();
    EXPECT_TRUE (closedAndGone());

    const juce::String longCaption ("a caption much longer than eighty pixels of text");
    popup = zelk::openPopupValueEditor (longCaption, "1", { 10, 10, 40, 20 }, editor.get(), nullptr, &target);
    // The caption's own font measures the text, rounded up; the popup must be 16 wider than that.
    const auto captionWidth = static_cast<int> (std::ceil (popup->caption.getFont().getStringWidthFloat (longCaption)));
    EXPECT_EQ (popup->getWidth(), captionWidth + 16);
}
TEST (PopupValueEditorText, AFrequencyIsTypedInHertzOrThousands)
{
    // A default frequency range; readTypedValue reads the text against it and returns no value
    // when the text does not read.
    const zelk::ParameterRangeFrequency range;
    struct Case
    {
        const char* typed;
        std::optional<float> expected;
    };
    // Accepted: plain numbers, an Hz suffix, and k or K for thousands with a point or a comma as
    // the decimal mark, so 1,5 K is 1500; rejected: a doubled k and a k with no number.
    const Case cases[] = {
        { "250", 250.0f },
        { "250 Hz", 250.0f },
        { "2kHz", 2000.0f },
        { "1.5k", 1500.0f },
        { "1,5 K", 1500.0f },
        { "1.5kk", std::nullopt },
        { "k", std::nullopt },
    };

    for (const auto& c : cases)
    {
        const auto value = PopupValueEditor::readTypedValue (range, c.typed);
        ASSERT_EQ (value.has_value(), c.expected.has_value()) << c.typed;
        if (c.expected)
        {
            EXPECT_FLOAT_EQ (*value, *c.expected) << c.typed;
        }
    }
}
} // namespace
