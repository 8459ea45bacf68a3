#include "framework/state/BlockSplitter.h"

#include <algorithm>
#include <cmath>

namespace zelk
{
namespace
{
// Room for the MIDI events of one piece, in bytes, so that copying them in
// does not allocate on the audio thread.
constexpr int midiReserveBytes = BlockSplitter::maxBlockSize;
} // namespace

BlockSplitter::BlockSplitter()
{
    subBlockMidi.ensureSize (static_cast<std::size_t> (midiReserveBytes));
}

void BlockSplitter::prepare (double rate, int preparedSize)
{
    preparedBlockSize = (preparedSize >= 1 && preparedSize <= maxBlockSize) ? preparedSize : maxBlockSize;
    sampleRate = rate;
    subBlockOffset = 0;
    subBlockMidi.ensureSize (static_cast<std::size_t> (midiReserveBytes));
}

bool BlockSplitter::process (juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    return processPieces (processor, buffer, midi);
}

bool BlockSplitter::process (juce::AudioProcessor& processor, juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi)
{
    return processPieces (processor, buffer, midi);
}

template <typename SampleType>
bool BlockSplitter::processPieces (juce::AudioProcessor& processor, juce::AudioBuffer<SampleType>& buffer, juce::MidiBuffer& midi)
{
    const int total = buffer.getNumSamples();

    // A piece coming back through processBlock fits, and must leave the offset
    // alone: the loop below and getPosition count on it.
    if (total <= preparedBlockSize)
        return false;

    for (int position = 0; position < total;)
    {
        const int length = std::min (preparedBlockSize, total - position);

        // Refers to the host's channels; up to 31 channels need no allocation.
        juce::AudioBuffer<SampleType> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), position, length);

        subBlockMidi.clear();
        subBlockMidi.addEvents (midi, position, length, -position);

        subBlockOffset = position;
        processor.processBlock (piece, subBlockMidi);
        position += length;
    }

    subBlockOffset = 0;
    return true;
}

bool BlockSplitter::getPosition (const juce::AudioProcessor& processor, juce::AudioPlayHead::CurrentPositionInfo& info) const
{
    info.resetToDefault();

    auto* playHead = processor.getPlayHead();

    if (playHead == nullptr)
        return false;

    const auto position = playHead->getPosition();

    if (! position.hasValue())
        return false;

    if (const auto signature = position->getTimeSignature())
    {
        info.timeSigNumerator = signature->numerator;
        info.timeSigDenominator = signature->denominator;
    }

    if (const auto loop = position->getLoopPoints())
    {
        info.ppqLoopStart = loop->ppqStart;
        info.ppqLoopEnd = loop->ppqEnd;
    }

    if (const auto frameRate = position->getFrameRate())
        info.frameRate = *frameRate;
    if (const auto seconds = position->getTimeInSeconds())
        info.timeInSeconds = *seconds;
    if (const auto bpm = position->getBpm())
        info.bpm = *bpm;
    if (const auto barStart = position->getPpqPositionOfLastBarStart())
        info.ppqPositionOfLastBarStart = *barStart;
    if (const auto ppq = position->getPpqPosition())
        info.ppqPosition = *ppq;
    if (const auto origin = position->getEditOriginTime())
        info.editOriginTime = *origin;
    if (const auto samples = position->getTimeInSamples())
        info.timeInSamples = *samples;

    info.isPlaying = position->getIsPlaying();
    info.isRecording = position->getIsRecording();
    info.isLooping = position->getIsLooping();

    // The host's position is that of the host block; move it to this piece.
    const int offset = subBlockOffset;
    info.timeInSamples += offset;

    // The rate of the last prepare, else the host's; without a usable rate the
    // position in seconds and quarter notes cannot move.
    const double rate = (std::isfinite (sampleRate) && sampleRate > 0.0) ? sampleRate : processor.getSampleRate();

    if (offset != 0 && std::isfinite (rate) && rate > 0.0)
    {
        const double offsetSeconds = offset / rate;
        info.timeInSeconds += offsetSeconds;
        info.ppqPosition += offsetSeconds * info.bpm / 60.0;
    }

    return true;
}
} // namespace zelk
