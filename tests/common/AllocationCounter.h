#pragma once

// Counts heap allocations made by this thread while a ScopedAllocationCount
// lives. The test executable replaces malloc and its relatives (which C++'s
// operator new and FFTW both end in), so nothing escapes the count.

namespace kestra_test
{
/** False in sanitizer builds, whose allocator must not be replaced. */
[[nodiscard]] bool allocationsAreCounted() noexcept;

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
} // namespace kestra_test
