#pragma once

// Shared by the value-widget tests: a bare processor with a "params" tree, an
// editor of the product's 550 x 260 canvas on the desktop (so that focus and
// modal state behave as in a host), and mouse events made by hand.

#include "framework/gui/PluginEditor.h"
#include "tests/common/BareTestProcessor.h"
#include "tests/common/MessagePump.h"
#include "tests/common/MouseInput.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace value_widget_test
{
using kestra_test::makeWheel;
using kestra_test::pumpMessages;
using kestra_test::runMessagesUntil;

class TestProcessor final : public kestra_test::BareTestProcessor
{
public:
    TestProcessor()
        : BareTestProcessor (0, false) {}
};

class TestEditor final : public zelk::PluginEditor
{
public:
    static constexpr int width = 550;
    static constexpr int height = 260;

    explicit TestEditor (zelk::PluginProcessor& p)
        : PluginEditor (p) { setSize (width, height); }
};

/** A mouse event on `component` at `position` (its coordinates). */
inline juce::MouseEvent makeMouseEvent (juce::Component& component,
    juce::Point<float> position,
    juce::ModifierKeys mods = {},
    juce::Time time = juce::Time::getCurrentTime(),
    int clicks = 1)
{
    return kestra_test::mouseEventOn (component, position, mods, time, position, clicks, false);
}

/** The wheel with Shift held, on any value widget whose marks lie at the
    normalised positions 0, 0.25, 0.5, 0.75 and 1 (and one at 1.8, outside the
    widget's reach): each notch goes to the next mark that way, and stays put
    past the last one. */
template <typename Widget>
void expectShiftNotchesToGoMarkByMark()
{
    constexpr float notch = 50.0f / 256.0f; // one notch of an X server's wheel
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    const auto ctrlShift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier);
    const auto shiftLeft = juce::ModifierKeys (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::leftButtonModifier);

    struct Case
    {
        const char* what;
        double start;
        juce::MouseWheelDetails wheel;
        juce::ModifierKeys mods;
        double expected;
    };
    const Case cases[] = {
        { "up from a mark", 0.5, makeWheel (notch), shift, 0.75 },
        { "down from a mark", 0.5, makeWheel (-notch), shift, 0.25 },
        { "up between marks", 0.6, makeWheel (notch), shift, 0.75 },
        { "down between marks", 0.6, makeWheel (-notch), shift, 0.5 },
        { "a hair below a mark is at it", 0.74996, makeWheel (notch), shift, 1.0 },
        { "up at the top stays", 1.0, makeWheel (notch), shift, 1.0 },
        { "down at the bottom stays", 0.0, makeWheel (-notch), shift, 0.0 },
        { "up to the top", 0.9, makeWheel (notch), shift, 1.0 },
        { "a reversed wheel goes down", 0.5, makeWheel (notch, 0.0f, true), shift, 0.25 },
        { "a reversed wheel leaves the top", 1.0, makeWheel (notch, 0.0f, true), shift, 0.75 },
        { "a reversed wheel at the bottom stays", 0.0, makeWheel (notch, 0.0f, true), shift, 0.0 },
        { "a reversed wheel goes up", 0.5, makeWheel (-notch, 0.0f, true), shift, 0.75 },
        { "a long travel is still one mark", 0.25, makeWheel (3.0f), shift, 0.5 },
        { "Ctrl does not make it finer", 0.25, makeWheel (notch), ctrlShift, 0.5 },
        { "a mouse button held", 0.5, makeWheel (notch), shiftLeft, 0.5 },
        { "mostly sideways", 0.5, makeWheel (0.1f, 0.8f), shift, 0.5 },
    };

    juce::int64 stamp = 2000000;

    for (const auto& c : cases)
    {
        Widget widget ("gain");
        widget.marks.setMarks (false, { 0.0f, 1.0f, 1.8f }, { 0.5f }, { 0.25f, 0.75f });
        widget.setValue (c.start, juce::dontSendNotification);
        juce::ModifierKeys::currentModifiers = c.mods;
        widget.mouseWheelMove (makeMouseEvent (widget, { 5.0f, 5.0f }, c.mods, juce::Time (++stamp)), c.wheel);
        EXPECT_NEAR (widget.getValue(), c.expected, 1e-6) << c.what;
    }

    // Two notches with one time stamp count once.
    Widget widget ("gain");
    widget.marks.setMarks (false, { 0.0f, 1.0f }, { 0.5f }, { 0.25f, 0.75f });
    juce::ModifierKeys::currentModifiers = shift;
    for (int i = 0; i < 2; ++i)
        widget.mouseWheelMove (makeMouseEvent (widget, { 5.0f, 5.0f }, shift, juce::Time (stamp + 1)), makeWheel (notch));
    EXPECT_NEAR (widget.getValue(), 0.25, 1e-6);

    // Without marks Shift leaves the plain step.
    Widget unmarked ("gain");
    unmarked.setValue (0.5, juce::dontSendNotification);
    unmarked.mouseWheelMove (makeMouseEvent (unmarked, { 5.0f, 5.0f }, shift, juce::Time (stamp + 2)), makeWheel (0.5f));
    EXPECT_NEAR (unmarked.getValue(), 0.575, 1e-9);
    juce::ModifierKeys::currentModifiers = {};
}

/** A processor and its editor on the desktop, with a "params" tree the
    widgets bind to. */
class EditorFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor = std::make_unique<TestProcessor>();
        editor = std::make_unique<TestEditor> (*processor);
        editor->addToDesktop (0);
        editor->setVisible (true);
        editor->toFront (true);
        ASSERT_TRUE (runMessagesUntil ([this]
            { return editor->getPeer() != nullptr && editor->getPeer()->isFocused(); }))
            << "the editor's window never got the focus";
        params = processor->params;
        processor->undoManager.clearUndoHistory();
    }

    void TearDown() override
    {
        editor.reset();
        pumpMessages();
        processor.reset();
        juce::ModifierKeys::currentModifiers = {};
    }

    juce::UndoManager& undo() { return processor->undoManager; }

    std::unique_ptr<TestProcessor> processor;
    std::unique_ptr<TestEditor> editor;
    juce::ValueTree params;
};
} // namespace value_widget_test
