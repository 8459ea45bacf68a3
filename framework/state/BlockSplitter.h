#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace zelk
{
/** Divides host blocks larger than the prepared size into pieces of at most
    that size, each passed back through the processor's processBlock with its
    own MIDI events, and tells the processing where its piece starts in the
    host's timeline.

    Audio thread, except prepare (host thread, no audio running). */
class BlockSplitter
{
public:
    /** The largest block the framework prepares for, in samples. */
    static constexpr int maxBlockSize = 1024;

    BlockSplitter();

    /** Blocks of more than `preparedSize` samples (1 .. maxBlockSize; anything
        else means maxBlockSize) are divided from now on. */
    void prepare (double sampleRate, int preparedSize);

    /** False when the block fits. Otherwise every piece has gone through the
        processor's processBlock, and the result is true. MIDI that the
        processing writes into a piece's buffer does not reach the host. */
    [[nodiscard]] bool process (juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    [[nodiscard]] bool process (juce::AudioProcessor& processor, juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi);

    /** The host's transport position at the start of the piece being processed
        (JUCE's defaults first). False when the host gives no position. */
    [[nodiscard]] bool getPosition (const juce::AudioProcessor& processor, juce::AudioPlayHead::CurrentPositionInfo& info) const;

    [[nodiscard]] int getPreparedBlockSize() const noexcept { return preparedBlockSize; }
    /** Start of the current piece inside the host block, in samples (0 outside a divided block). */
    [[nodiscard]] int getSubBlockOffset() const noexcept { return subBlockOffset; }

private:
    template <typename SampleType>
    bool processPieces (juce::AudioProcessor& processor, juce::AudioBuffer<SampleType>& buffer, juce::MidiBuffer& midi);

    juce::MidiBuffer subBlockMidi;
    int preparedBlockSize = maxBlockSize;
    int subBlockOffset = 0; // samples
    double sampleRate = 0.0; // Hz, as last prepared
};
} // namespace zelk
