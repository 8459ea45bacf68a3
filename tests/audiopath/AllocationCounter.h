#pragma once

// Counts heap allocations made by this thread while a ScopedAllocationCount
// lives. This executable replaces the global operator new and delete, and
// malloc with its relatives (JUCE's buffers allocate through them), with
// counting versions, so nothing the audio path does escapes the count.

namespace audiopath_test
{
class ScopedAllocationCount
{
public:
    ScopedAllocationCount() noexcept;
    ~ScopedAllocationCount();

    ScopedAllocationCount (const ScopedAllocationCount&) = delete;
    ScopedAllocationCount& operator= (const ScopedAllocationCount&) = delete;

    [[nodiscard]] long count() const noexcept;

private:
    long startCount;
};
} // namespace audiopath_test
