/*
 * Counts heap allocations per thread while a ScopedAllocationCount lives. Outside sanitizer builds
 * the malloc family is replaced and forwards to glibc's __libc_ entry points; under a sanitizer
 * only operator new and delete are replaced. Each replacement calls noteAllocation, which counts
 * only while this thread's countingDepth is above zero, and each scope reports the growth of the
 * shared running total since it began.
 */
#include "AllocationCounter.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace
{
// Per thread, so that allocations of gtest or of other threads never count.
thread_local int countingDepth = 0;
// Never reset: each scope subtracts its own start, so a total of 10 at construction and 13 later
// gives a count of 3, even with nested scopes.
thread_local long allocations = 0;

void noteAllocation() noexcept
{
    // A depth rather than a flag, so counting stops only when the outermost scope ends.
    if (countingDepth > 0)
    {
        ++allocations;
        // PROCESSOR_TEST_TRAP=1 stops a debugger at the allocation that failed a test.
        if (std::getenv ("PROCESSOR_TEST_TRAP") != nullptr)
            __builtin_trap();
    }
}
} // namespace

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    #define PROCESSOR_TEST_REPLACES_MALLOC 0
#else
    #define PROCESSOR_TEST_REPLACES_MALLOC 1
#endif

#if PROCESSOR_TEST_REPLACES_MALLOC
// glibc's own entry points, to which the replacements forward.
extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);
extern "C" void* __libc_memalign (std::size_t, std::size_t);

extern "C"
{
    // Every call counts once, whatever its size, so a realloc that only shrinks a block counts
    // too.
    __attribute__ ((visibility ("default"))) void* malloc (std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    __attribute__ ((visibility ("default"))) void* calloc (std::size_t count, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    __attribute__ ((visibility ("default"))) void* realloc (void* pointer, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_realloc (pointer, size);
    }

    __attribute__ ((visibility ("default"))) void* memalign (std::size_t alignment, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    __attribute__ ((visibility ("default"))) void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    __attribute__ ((visibility ("default"))) int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
    {
        noteAllocation();
        // On failure *result is left untouched and ENOMEM is returned, as posix_memalign reports
        // errors.
        auto* p = __libc_memalign (alignment, size);
        if (p == nullptr)
            return ENOMEM;
        *result = p;
        return 0;
    }
}
#else
// Under a sanitizer only operator new is counted (the sanitizer owns malloc).
void* operator new (std::size_t size)
{
    noteAllocation();
    // A zero-byte request asks malloc for one byte, so a block is still handed back; only a null
    // result throws.
    if (auto* p = std::malloc (size > 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size)
{
    return operator new (size);
}

// The deletes free with std::free, matching the malloc inside operator new.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
#endif

namespace processor_test
{
ScopedAllocationCount::ScopedAllocationCount() noexcept
    : startCount (allocations)
{
    ++countingDepth;
}

ScopedAllocationCount::~ScopedAllocationCount()
{
    --countingDepth;
}

long ScopedAllocationCount::count() const noexcept
{
    return allocations - startCount;
}
} // namespace processor_test
