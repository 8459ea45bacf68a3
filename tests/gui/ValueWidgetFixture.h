#pragma once

// Shared by the value-widget tests: a bare processor with a "params" tree, an
// editor of the product's 550 x 260 canvas on the desktop (so that focus and
// modal state behave as in a host), mouse events made by hand, and a message
// pump for what the widgets post.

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

/** Delivers messages until `done` holds. Posted calls need no waiting; only
    the X server's answers (window mapping, focus) may take a moment, longer on
    a busy machine, so this gives up only after 10 s. */
inline bool pumpUntil (const std::function<bool()>& done)
{
    const auto giveUpAt = juce::Time::getMillisecondCounterHiRes() + 10000.0;

    while (juce::Time::getMillisecondCounterHiRes() < giveUpAt)
    {
        pumpMessages();

        if (done())
            return true;

        juce::Thread::sleep (2);
    }

    return done();
}

/** A mouse event on `component` at `position` (its coordinates). */
inline juce::MouseEvent makeMouseEvent (juce::Component& component,
    juce::Point<float> position,
    juce::ModifierKeys mods = {},
    juce::Time time = juce::Time::getCurrentTime(),
    int clicks = 1)
{
    return kestra_test::mouseEventOn (component, position, mods, time, position, clicks, false);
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
        ASSERT_TRUE (pumpUntil ([this]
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
