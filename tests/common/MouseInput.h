#pragma once

// Mouse input made by hand for widget tests, handed straight to a
// component's handlers (no real pointer moves).

#include <juce_gui_basics/juce_gui_basics.h>

namespace kestra_test
{
/** A mouse event from the desktop's main mouse on `component`, positions in
    its own coordinates; the press happened at `downPosition` at `time`. */
inline juce::MouseEvent mouseEventOn (juce::Component& component,
    juce::Point<float> position,
    juce::ModifierKeys mods,
    juce::Time time,
    juce::Point<float> downPosition,
    int clicks,
    bool dragged,
    float pressure = juce::MouseInputSource::defaultPressure)
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(),
        position,
        mods,
        pressure,
        juce::MouseInputSource::defaultOrientation,
        juce::MouseInputSource::defaultRotation,
        juce::MouseInputSource::defaultTiltX,
        juce::MouseInputSource::defaultTiltY,
        &component,
        &component,
        time,
        downPosition,
        time,
        clicks,
        dragged);
}

/** A notched wheel step (not smooth, not inertial). */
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
} // namespace kestra_test
