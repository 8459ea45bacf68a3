// Host blocks of any size reach `process` in pieces of at most the prepared
// size, each with its own MIDI events and the host position moved to it.

#include "AudioPathTestProcessor.h"
#include "framework/state/StateIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace audiopath_test
{
namespace
{
constexpr double sampleRate = 44100.0;
constexpr juce::int64 hostTimeInSamples = 441000; // 10 s
constexpr double hostTimeInSeconds = 10.0;
constexpr double hostBpm = 90.0;
constexpr double hostPpq = 15.0; // 10 s at 90 bpm

// Exact in float and double, well inside the sanitiser's limit.
template <typename SampleType>
SampleType sampleValue (int index)
{
    return static_cast<SampleType> (index) / SampleType (16384);
}

struct Piece
{
    int numSamples = 0;
    bool firstSampleMatches = false; // the piece sees the host's samples from its offset on
    bool hasPosition = false;
    juce::AudioPlayHead::CurrentPositionInfo position;
    std::vector<std::pair<int, int>> midi; // (sample position, note number)
};

juce::AudioPlayHead::PositionInfo makeHostPosition()
{
    juce::AudioPlayHead::PositionInfo info;
    info.setTimeInSamples (hostTimeInSamples);
    info.setTimeInSeconds (hostTimeInSeconds);
    info.setBpm (hostBpm);
    info.setPpqPosition (hostPpq);
    info.setPpqPositionOfLastBarStart (12.0);
    info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 3, 4 });
    info.setIsPlaying (true);
    return info;
}

class BlockSplitterTest : public ::testing::Test
{
public:
    BlockSplitterTest()
    {
        playHead.info = makeHostPosition();
        processor.setPlayHead (&playHead);
        processor.setRateAndBufferSizeDetails (sampleRate, 1024);
        processor.prepareToPlay (sampleRate, 1024);
    }

    /** Runs one host block whose samples count up from 0 and whose MIDI holds
        note n at each given position; `process` doubles every sample. */
    template <typename SampleType>
    std::vector<Piece> runHostBlock (int hostSize, const std::vector<int>& eventPositions, juce::AudioBuffer<SampleType>& buffer)
    {
        buffer.setSize (2, hostSize);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < hostSize; ++i)
                buffer.setSample (c, i, sampleValue<SampleType> (i));

        juce::MidiBuffer midi;
        for (size_t n = 0; n < eventPositions.size(); ++n)
            midi.addEvent (juce::MidiMessage::noteOn (1, static_cast<int> (n), 1.0f), eventPositions[n]);

        std::vector<Piece> pieces;
        int expectedOffset = 0;

        auto record = [&] (auto& piece, juce::MidiBuffer& pieceMidi)
        {
            using Type = std::decay_t<decltype (*piece.getReadPointer (0))>;
            Piece p;
            p.numSamples = piece.getNumSamples();
            p.firstSampleMatches = piece.getSample (0, 0) == sampleValue<Type> (expectedOffset)
                                   && piece.getSample (1, p.numSamples - 1) == sampleValue<Type> (expectedOffset + p.numSamples - 1);
            p.hasPosition = processor.readPosition (p.position);
            for (const auto event : pieceMidi)
                p.midi.emplace_back (event.samplePosition, event.getMessage().getNoteNumber());
            pieces.push_back (std::move (p));
            expectedOffset += piece.getNumSamples();
            piece.applyGain (Type (2));
        };

        processor.onProcessFloat = record;
        processor.onProcessDouble = record;
        processor.processBlock (buffer, midi);
        processor.onProcessFloat = nullptr;
        processor.onProcessDouble = nullptr;
        return pieces;
    }

    AudioPathTestProcessor processor;
    FixedPlayHead playHead;
};

template <typename SampleType>
void checkSplitting (BlockSplitterTest& test, int hostSize, std::vector<Piece> (BlockSplitterTest::*run) (int, const std::vector<int>&, juce::AudioBuffer<SampleType>&))
{
    SCOPED_TRACE (testing::Message() << "host block " << hostSize << (sizeof (SampleType) == 8 ? " double" : " float"));

    std::set<int> positions;
    for (int p : { 0, 1023, 1024, 1500, hostSize - 1 })
        if (p < hostSize)
            positions.insert (p);
    const std::vector<int> events (positions.begin(), positions.end());

    juce::AudioBuffer<SampleType> buffer;
    const auto pieces = (test.*run) (hostSize, events, buffer);

    const int expectedPieces = (hostSize + 1023) / 1024;
    ASSERT_EQ (static_cast<int> (pieces.size()), expectedPieces);

    for (int k = 0; k < expectedPieces; ++k)
    {
        SCOPED_TRACE (testing::Message() << "piece " << k);
        const auto& piece = pieces[static_cast<size_t> (k)];
        const int offset = k * 1024;

        EXPECT_EQ (piece.numSamples, std::min (1024, hostSize - offset));
        EXPECT_TRUE (piece.firstSampleMatches);

        ASSERT_TRUE (piece.hasPosition);
        EXPECT_EQ (piece.position.timeInSamples, hostTimeInSamples + offset);
        EXPECT_DOUBLE_EQ (piece.position.timeInSeconds, hostTimeInSeconds + offset / sampleRate);
        EXPECT_DOUBLE_EQ (piece.position.ppqPosition, hostPpq + offset / sampleRate * hostBpm / 60.0);
        // Fields that describe the host block as a whole are passed on unchanged.
        EXPECT_DOUBLE_EQ (piece.position.bpm, hostBpm);
        EXPECT_DOUBLE_EQ (piece.position.ppqPositionOfLastBarStart, 12.0);
        EXPECT_EQ (piece.position.timeSigNumerator, 3);
        EXPECT_TRUE (piece.position.isPlaying);

        // Every event of this piece, re-based to it, and no other.
        std::vector<std::pair<int, int>> expectedMidi;
        for (size_t n = 0; n < events.size(); ++n)
            if (events[n] / 1024 == k)
                expectedMidi.emplace_back (events[n] - offset, static_cast<int> (n));
        EXPECT_EQ (piece.midi, expectedMidi);
    }

    // The event at sample 1500 is note 3 (after 0, 1023, 1024): second piece, at 476.
    if (hostSize > 1500)
    {
        const auto& second = pieces[1].midi;
        EXPECT_NE (std::find (second.begin(), second.end(), std::make_pair (476, 3)), second.end());
    }

    // Each host sample was processed exactly once, in place.
    for (int i = 0; i < hostSize; ++i)
        ASSERT_EQ (buffer.getSample (0, i), SampleType (2) * sampleValue<SampleType> (i)) << "sample " << i;

    // The next block that fits sees the host's position unchanged.
    EXPECT_EQ (test.processor.getSplitter().getSubBlockOffset(), 0);
    juce::AudioBuffer<SampleType> next;
    const auto after = (test.*run) (256, {}, next);
    ASSERT_EQ (after.size(), 1u);
    EXPECT_EQ (after[0].position.timeInSamples, hostTimeInSamples);
    EXPECT_DOUBLE_EQ (after[0].position.timeInSeconds, hostTimeInSeconds);
    EXPECT_DOUBLE_EQ (after[0].position.ppqPosition, hostPpq);
}
} // namespace

TEST_F (BlockSplitterTest, HostBlocksOfEverySizeArriveInPreparedPiecesAtTheirPositions)
{
    for (int hostSize : { 1, 1024, 1025, 1500, 4096, 10000 })
    {
        checkSplitting<float> (*this, hostSize, &BlockSplitterTest::runHostBlock<float>);
        checkSplitting<double> (*this, hostSize, &BlockSplitterTest::runHostBlock<double>);
    }
}

TEST_F (BlockSplitterTest, PositionIsRefusedWithoutHostTransportAndKeepsDefaults)
{
    juce::AudioBuffer<float> buffer;

    playHead.hasPosition = false;
    auto pieces = runHostBlock (1500, {}, buffer);
    ASSERT_EQ (pieces.size(), 2u);
    EXPECT_FALSE (pieces[1].hasPosition);
    EXPECT_EQ (pieces[1].position, juce::AudioPlayHead::CurrentPositionInfo {});

    processor.setPlayHead (nullptr);
    pieces = runHostBlock (1500, {}, buffer);
    ASSERT_EQ (pieces.size(), 2u);
    EXPECT_FALSE (pieces[1].hasPosition);
    EXPECT_EQ (pieces[1].position, juce::AudioPlayHead::CurrentPositionInfo {});
}

// A host that announces blocks above the largest size, or no size at all,
// gets the framework prepared for the largest; nothing is left at 0.
TEST (BlockSplitterPrepare, AnnouncedBlockSizesOutsideTheRangeGiveTheLargest)
{
    struct Case
    {
        int announced;
        int prepared;
    };

    for (const auto c : { Case { 4096, 1024 }, Case { 1025, 1024 }, Case { 0, 1024 }, Case { -64, 1024 }, Case { 1024, 1024 }, Case { 1, 1 }, Case { 500, 500 } })
    {
        SCOPED_TRACE (testing::Message() << "announced " << c.announced);
        AudioPathTestProcessor processor;
        processor.setRateAndBufferSizeDetails (48000.0, c.announced);
        processor.prepareToPlay (48000.0, c.announced);

        // The product is prepared once, with the size in force.
        ASSERT_EQ (processor.prepareCalls.size(), 1u);
        EXPECT_EQ (processor.prepareCalls[0].blockSize, c.prepared);
        EXPECT_EQ (processor.prepareCalls[0].sampleRate, 48000.0);
        EXPECT_EQ (processor.getSplitter().getPreparedBlockSize(), c.prepared);
        EXPECT_EQ (static_cast<double> (processor.params[zelk::StateIds::samplerate]), 48000.0);
        EXPECT_EQ (static_cast<int> (processor.params[zelk::StateIds::numinch]), 2);
        EXPECT_EQ (static_cast<int> (processor.params[zelk::StateIds::numoutch]), 2);

        // A block of 3000 samples is processed in pieces and the call ends.
        std::vector<int> pieces;
        processor.onProcessFloat = [&] (juce::AudioBuffer<float>& b, juce::MidiBuffer&)
        { pieces.push_back (b.getNumSamples()); };
        juce::AudioBuffer<float> buffer (2, 3000);
        buffer.clear();
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);

        std::vector<int> expected;
        for (int left = 3000; left > 0; left -= c.prepared)
            expected.push_back (std::min (left, c.prepared));
        EXPECT_EQ (pieces, expected);
    }
}
} // namespace audiopath_test
