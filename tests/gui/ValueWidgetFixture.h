#pragma once

// Shared by the value-widget tests: a bare processor with a "params" tree, an
// editor of the design's 550 x 260 canvas on the desktop (so that focus and
// modal state behave as in a host), mouse events made by hand, and a message
// pump for what the widgets post.

#include "framework/gui/PluginEditor.h"
#include "framework/state/PluginProcessor.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace juce
{
// JUCE's own message dispatch (the body of its message loop).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace value_widget_test
{
class TestProcessor final : public zelk::PluginProcessor
{
public:
    TestProcessor()
        : PluginProcessor (0) {}

    void releaseResources() override {}
    double getTailLengthSeconds() const override { return 0.0; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
};

class TestEditor final : public zelk::PluginEditor
{
public:
    static constexpr int width = 550;
    static constexpr int height = 260;

    explicit TestEditor (zelk::PluginProcessor& p)
        : PluginEditor (p) { setSize (width, height); }
};

/** Delivers every message waiting for the message thread. */
inline void pumpMessages()
{
    for (int i = 0; i < 10000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

/** Delivers messages until `done` holds. Posted calls need no waiting; only
    the X server's answers (window mapping, focus) may take a moment, so this
    gives up after about a second. */
inline bool pumpUntil (const std::function<bool()>& done)
{
    for (int i = 0; i < 500; ++i)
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
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(),
        position,
        mods,
        juce::MouseInputSource::defaultPressure,
        juce::MouseInputSource::defaultOrientation,
        juce::MouseInputSource::defaultRotation,
        juce::MouseInputSource::defaultTiltX,
        juce::MouseInputSource::defaultTiltY,
        &component,
        &component,
        time,
        position,
        time,
        clicks,
        false);
}

inline juce::MouseWheelDetails makeWheel (float deltaY, float deltaX = 0.0f, bool reversed = false)
{
    juce::MouseWheelDetails wheel {};
    wheel.deltaX = deltaX;
    wheel.deltaY = deltaY;
    wheel.isReversed = reversed;
    wheel.isSmooth = false;
    wheel.isInertial = false;
    return wheel;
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
        pumpUntil ([this]
            { return editor->getPeer() != nullptr && editor->getPeer()->isFocused(); });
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
