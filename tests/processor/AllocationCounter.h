#pragma once

// Counts heap allocations made by this thread while a ScopedAllocationCount
// lives. This executable replaces the global operator new and, outside
// sanitizer builds, malloc and its relatives (JUCE's heap blocks and FFTW end
// there), so an allocation on the audio path cannot hide.

namespace processor_test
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
} // namespace processor_test
