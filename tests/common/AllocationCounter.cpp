/*
 * Replaces malloc, calloc, realloc, memalign, aligned_alloc and posix_memalign with versions that
 * add one to a per-thread counter and then forward to glibc's own entry points. The counter only
 * grows while at least one ScopedAllocationCount lives on the same thread. Each scope records the
 * counter when it is built and reports the difference, so nested scopes each see their own span,
 * inner allocations included. In sanitizer builds the replacements are left out and
 * allocationsAreCounted returns false.
 */
#include "common/AllocationCounter.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>

// glibc's own allocator entry points, to which the replacements forward.
extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);
extern "C" void* __libc_memalign (std::size_t, std::size_t);

namespace
{
// Per thread, so gtest's or another thread's allocations never count.
thread_local int countingDepth = 0;
thread_local long allocations = 0;

// Sanitizer builds compile no caller, hence the attribute.
[[maybe_unused]] void noteAllocation() noexcept
{
    if (countingDepth > 0)
        ++allocations;
}
} // namespace

// Sanitizer builds bring their own allocator, which must stay in charge.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    #define KESTRA_TEST_COUNTS_ALLOCATIONS 0
#else
    #define KESTRA_TEST_COUNTS_ALLOCATIONS 1
#endif

#if KESTRA_TEST_COUNTS_ALLOCATIONS
    // Default visibility keeps the replacements exported even when the build hides symbols by
    // default.
    #define KESTRA_TEST_EXPORT __attribute__ ((visibility ("default")))

extern "C"
{
    KESTRA_TEST_EXPORT void* malloc (std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    KESTRA_TEST_EXPORT void* calloc (std::size_t count, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    // Each call counts once, whether it grows, shrinks or starts from a null pointer.
    KESTRA_TEST_EXPORT void* realloc (void* pointer, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_realloc (pointer, size);
    }

    KESTRA_TEST_EXPORT void* memalign (std::size_t alignment, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    KESTRA_TEST_EXPORT void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    // On failure it returns ENOMEM and leaves `*result` untouched, but the attempt has already
    // been counted.
    KESTRA_TEST_EXPORT int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
    {
        noteAllocation();
        auto* p = __libc_memalign (alignment, size);
        if (p == nullptr)
            return ENOMEM;
        *result = p;
        return 0;
    }
}
#endif

namespace kestra_test
{
bool allocationsAreCounted() noexcept
{
    return KESTRA_TEST_COUNTS_ALLOCATIONS != 0;
}

// The start is taken before the depth rises, so the scope's own construction adds nothing.
ScopedAllocationCount::ScopedAllocationCount() noexcept
    : startCount (allocations)
{
    ++countingDepth;
}

// Counting goes on after this only while an outer scope on the thread still lives.
ScopedAllocationCount::~ScopedAllocationCount()
{
    --countingDepth;
}

long ScopedAllocationCount::count() const noexcept
{
    return allocations - startCount;
}
} // namespace kestra_test
