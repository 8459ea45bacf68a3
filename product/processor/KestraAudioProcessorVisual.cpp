// What KestraAudioProcessor publishes for the editor: the detector's meters
// and, while an editor is open, the recent past of three signals. Message
// thread (the processor timer).

#include "product/processor/KestraAudioProcessor.h"

#include "framework/state/StateIds.h"
#include "product/processor/ProductStateIds.h"

#include <algorithm>

namespace
{
constexpr double meterPercent = 100.0; // 0..1 features shown as 0..100

/** A window as blob bytes, or void when it is empty. */
juce::var toBlob (const std::vector<zelk::WaveformPoint>& points)
{
    if (points.empty())
        return {};

    juce::MemoryBlock blob (points.size() * zelk::waveformPointBytes);
    zelk::encodeWaveformPoints (points.data(), points.size(), blob.getData());
    return juce::var (std::move (blob));
}
} // namespace

void KestraAudioProcessor::onTimer()
{
    zelk::PluginProcessor::onTimer();

    paramsData.setProperty (zelk::StateIds::timestamp, audioClock.load (std::memory_order_relaxed));

    // Each read restarts its meter, so every tick shows the peak since the last.
    visualData.setProperty (ProductStateIds::meterbrightness, meterPercent * detector.brightnessMeter.readAndRestart());
    visualData.setProperty (ProductStateIds::meterlevel, static_cast<double> (detector.levelMeter.readAndRestart()));
    visualData.setProperty (ProductStateIds::meterpitch, meterPercent * detector.noisinessMeter.readAndRestart());

    if (isEditorOpen())
        publishWindows();
}

void KestraAudioProcessor::publishWindows()
{
    // The audio thread appends a block to the three histories one after the
    // other, each under its own lock. Every window ends where all three have
    // data, so a tick that falls between two of them still copies whole
    // windows of the same span.
    const auto gate = gateHistory->getNewest();
    if (! gate.hasData)
        return;

    const auto newest = std::min ({ gate.newestTime, inputHistory->getNewest().newestTime, peakHistory->getNewest().newestTime });
    const auto t1 = newest - gate.samplePeriod;
    const auto t0 = t1 - publishedWindowSeconds;

    const std::pair<zelk::WaveformHistory*, const juce::Identifier*> windows[] = {
        { inputHistory.get(), &ProductStateIds::inputsignal },
        { peakHistory.get(), &ProductStateIds::seventgainsignal },
        { gateHistory.get(), &ProductStateIds::esssignal }, // last: the display's cue
    };

    for (const auto& [history, property] : windows)
    {
        history->copyWindow (t0, t1, windowPoints);
        visualData.setProperty (*property, toBlob (windowPoints));
    }
}
