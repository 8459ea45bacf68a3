// Linked into the suites that put windows on the one X display of the run:
// every test starts with the display at rest, the pointer in the screen's far
// corner (away from every window a test opens) and the keyboard focus
// following it, as a fresh X server has it. The tests take turns on the
// display in an order that changes from run to run, and what one left there
// must not decide whether the next passes: a pointer left over the place
// where a menu opens starts the menu's hover checks, which close it at once
// while the focus sits on the root window and the process has none.

#include "tests/common/FakeXInput.h"

#include <gtest/gtest.h>

namespace
{
class DisplayAtRest final : public ::testing::Environment
{
public:
    void SetUp() override
    {
        kestra_test::FakeXInput input;

        if (! input.isAvailable())
            return; // the tests that need the display say why

        const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
        if (display != nullptr)
            input.moveTo (display->totalArea.getBottomRight() - juce::Point<int> { 1, 1 });

        input.letFocusFollowPointer();
    }
};

[[maybe_unused]] const auto* const displayAtRest = ::testing::AddGlobalTestEnvironment (new DisplayAtRest);
} // namespace
