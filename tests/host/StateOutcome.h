#pragma once

// What a state given to the plug-in did to a value that the state changes:
// its "level S", in dB.

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>

namespace hosttest
{
enum class StateOutcome
{
    read, ///< the state was read: the value is the stored one
    unchanged, ///< nothing was read: the value is the one from before
    readOrRefused ///< either, as long as the state came only from its own bytes
};

/** The plug-in's chunk with "level S" set to the level in dB. */
inline juce::MemoryBlock chunkWithLevel (const juce::MemoryBlock& chunk, int levelDb)
{
    auto xml = juce::parseXML (chunk.toString());

    if (xml == nullptr || xml->getChildByName ("params") == nullptr)
    {
        ADD_FAILURE() << "the plug-in's chunk is not the XML state it should be";
        return chunk;
    }

    xml->getChildByName ("params")->setAttribute ("level_s", levelDb);
    const auto text = xml->toString();
    return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

/** "level S" in the plug-in's chunk, in dB; NaN when it has none. */
inline double levelInChunk (const juce::MemoryBlock& chunk)
{
    const auto xml = juce::parseXML (chunk.toString());

    if (xml == nullptr || xml->getChildByName ("params") == nullptr)
        return std::nan ("");

    return xml->getChildByName ("params")->getDoubleAttribute ("level_s", std::nan (""));
}

/** Checks the value after a state was given that changes it from before to
    stored. */
inline void expectOutcome (StateOutcome outcome, double value, double stored, double before)
{
    constexpr double tolerance = 0.01;
    const bool isStored = std::abs (value - stored) < tolerance;
    const bool isBefore = std::abs (value - before) < tolerance;

    switch (outcome)
    {
        case StateOutcome::read:
            EXPECT_TRUE (isStored) << value << " in place of the stored " << stored;
            break;
        case StateOutcome::unchanged:
            EXPECT_TRUE (isBefore) << value << " in place of the earlier " << before;
            break;
        case StateOutcome::readOrRefused:
            EXPECT_TRUE (isStored || isBefore) << value << ", neither the stored " << stored << " nor the earlier " << before;
            break;
    }
}
} // namespace hosttest
