/*
 * Replaces the global operator new and delete and the C allocation functions with versions that
 * forward to glibc's own entry points and, while the calling thread is inside a counting scope,
 * add one to a per-thread tally. ScopedAllocationCount notes the tally when it is built and raises
 * the thread's counting depth. count() reports how far the tally has grown since then, and the
 * destructor lowers the depth again. Frees are never counted. Nested scopes share one tally, and
 * each subtracts only its own starting value.
 */
#include "AllocationCounter.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>

// glibc's own allocator entry points, to which the replacements forward.
extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);
extern "C" void* __libc_memalign (std::size_t, std::size_t);
extern "C" void __libc_free (void*);

namespace
{
// Per thread, so that gtest's and other threads' allocations never count.
thread_local int countingDepth = 0;
thread_local long allocations = 0;

// Counts only while at least one scope is alive on this thread; the tally is never reset, so
// scopes read differences rather than absolute values.
void noteAllocation() noexcept
{
    if (countingDepth > 0)
        ++allocations;
}

void* allocateOrThrow (std::size_t size)
{
    noteAllocation();

    // A request for 0 bytes becomes 1 byte, so operator new still returns a distinct non-null
    // pointer.
    if (auto* p = __libc_malloc (size == 0 ? 1 : size))
        return p;

    // The attempt has already been counted before a failure throws.
    throw std::bad_alloc();
}

void* allocateAlignedOrThrow (std::size_t size, std::align_val_t alignment)
{
    noteAllocation();

    // memalign takes the alignment as a plain number, so the enum is converted to its underlying
    // value.
    if (auto* p = __libc_memalign (static_cast<std::size_t> (alignment), size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}
} // namespace

#define AUDIOPATH_TEST_EXPORT __attribute__ ((visibility ("default")))

//==============================================================================
// operator new and delete (operator new does not go through malloc here, so
// that one allocation counts once).
AUDIOPATH_TEST_EXPORT void* operator new (std::size_t size) { return allocateOrThrow (size); }
AUDIOPATH_TEST_EXPORT void* operator new[] (std::size_t size) { return allocateOrThrow (size); }
AUDIOPATH_TEST_EXPORT void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAlignedOrThrow (size, alignment); }
AUDIOPATH_TEST_EXPORT void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAlignedOrThrow (size, alignment); }

AUDIOPATH_TEST_EXPORT void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    // Unlike the throwing forms, a failure here returns null to the caller.
    return __libc_malloc (size == 0 ? 1 : size);
}

AUDIOPATH_TEST_EXPORT void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return __libc_malloc (size == 0 ? 1 : size);
}

// None of the delete forms are counted, and all of them free through __libc_free, whatever size or
// alignment the caller passes.
AUDIOPATH_TEST_EXPORT void operator delete (void* p) noexcept { __libc_free (p); }
AUDIOPATH_TEST_EXPORT void operator delete[] (void* p) noexcept { __libc_free (p); }
AUDIOPATH_TEST_EXPORT void operator delete (void* p, std::size_t) noexcept { __libc_free (p); }
AUDIOPATH_TEST_EXPORT void operator delete[] (void* p, std::size_t) noexcept { __libc_free (p); }
AUDIOPATH_TEST_EXPORT void operator delete (void* p, std::align_val_t) noexcept { __libc_free (p); }
AUDIOPATH_TEST_EXPORT void operator delete[] (void* p, std::align_val_t) noexcept { __libc_free (p); }
AUDIOPATH_TEST_EXPORT void operator delete (void* p, std::size_t, std::align_val_t) noexcept { __libc_free (p); }
AUDIOPATH_TEST_EXPORT void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { __libc_free (p); }
AUDIOPATH_TEST_EXPORT void operator delete (void* p, const std::nothrow_t&) noexcept { __libc_free (p); }
AUDIOPATH_TEST_EXPORT void operator delete[] (void* p, const std::nothrow_t&) noexcept { __libc_free (p); }

//==============================================================================
// The C allocator.
extern "C"
{
    AUDIOPATH_TEST_EXPORT void* malloc (std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    AUDIOPATH_TEST_EXPORT void* calloc (std::size_t count, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    AUDIOPATH_TEST_EXPORT void* realloc (void* pointer, std::size_t size) noexcept
    {
        // Counted on every call, whatever the pointer and size.
        noteAllocation();
        return __libc_realloc (pointer, size);
    }

    AUDIOPATH_TEST_EXPORT void* memalign (std::size_t alignment, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    AUDIOPATH_TEST_EXPORT void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    AUDIOPATH_TEST_EXPORT int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
    {
        noteAllocation();
        // A null result maps to ENOMEM and leaves *result untouched; success stores the pointer
        // and returns 0.
        auto* p = __libc_memalign (alignment, size);

        if (p == nullptr)
            return ENOMEM;

        *result = p;
        return 0;
    }
}

namespace audiopath_test
{
// The snapshot is taken before the depth rises. If the tally is 5 here and the scope then
// allocates twice, count() returns 7 − 5 = 2.
ScopedAllocationCount::ScopedAllocationCount() noexcept
    : startCount (allocations)
{
    ++countingDepth;
}

ScopedAllocationCount::~ScopedAllocationCount()
{
    // Only the depth drops; allocations made after this scope ends still add to the tally if an
    // outer scope is alive.
    --countingDepth;
}

long ScopedAllocationCount::count() const noexcept
{
    return allocations - startCount;
}
} // namespace audiopath_test
