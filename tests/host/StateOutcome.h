#pragma once

// What a state given to the plug-in did to a value that the state changes.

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
