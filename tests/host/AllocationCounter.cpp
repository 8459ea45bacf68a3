// The executable's own global allocation functions. They count, then hand the
// request to the C library's allocator; the executable exports them
// (ENABLE_EXPORTS), so the plug-in module's calls come here too.

#include "tests/host/AllocationCounter.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>
#include <fstream>
#include <iterator>
#include <link.h>
#include <map>
#include <mutex>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    #define KESTRA_HOST_TEST_REPLACES_MALLOC 0
#else
    #define KESTRA_HOST_TEST_REPLACES_MALLOC 1
#endif

#define KESTRA_EXPORTED __attribute__ ((visibility ("default")))

#if KESTRA_HOST_TEST_REPLACES_MALLOC
// Declared with C linkage so the names bind to glibc's own exported entry points; calling these
// directly reaches the real allocator without passing back through the malloc family defined at
// the end of this file.
extern "C"
{
    // glibc's allocator under its internal names: what malloc and friends are
    // when nobody replaces them.
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void __libc_free (void*);
}
#endif

namespace hosttest
{
namespace
{
// Per-thread counts: a test watches the thread it processes on.
constexpr int maxSites = 64;
// Running totals for the thread that are never reset; a Scope records them at its start and
// reports differences, so earlier activity on the thread does not show up in its counts.
thread_local std::int64_t threadAllocations = 0;
thread_local std::int64_t threadFrees = 0;
// Gates both the thread totals and the site table; only a Scope sets it and only stop() clears it.
thread_local bool threadCounting = false;
// A fixed array, so recording a site needs no heap memory; a growing container here would call
// operator new from inside operator new.
thread_local AllocationCounter::Site threadSites[maxSites];
thread_local int threadSiteCount = 0;

// Half-open address range of the watched module's loaded segments; both bounds stay zero until
// setWatchedModule succeeds, and no address is both at least 0 and below 0, so nothing is counted
// before then.
std::atomic<std::uintptr_t> watchedBegin { 0 };
std::atomic<std::uintptr_t> watchedEnd { 0 };
std::atomic<std::int64_t> watchedModuleAllocations { 0 };

// Linear search of this scope's sites; an unseen caller gets a fresh zeroed entry. Once 64
// distinct callers are held it returns null, so a 65th caller still counts in the totals but gets
// no site.
inline AllocationCounter::Site* siteOf (const void* caller) noexcept
{
    for (int i = 0; i < threadSiteCount; ++i)
        if (threadSites[i].caller == caller)
            return &threadSites[i];

    if (threadSiteCount == maxSites)
        return nullptr;

    threadSites[threadSiteCount] = { caller, 0, 0 };
    return &threadSites[threadSiteCount++];
}

// The thread count depends on threadCounting, but the watched-module test runs on every allocation
// from every thread, whether or not a scope is open.
inline void noteAllocation (const void* caller) noexcept
{
    if (threadCounting)
    {
        ++threadAllocations;

        if (auto* site = siteOf (caller))
            ++site->allocations;
    }

    const auto address = reinterpret_cast<std::uintptr_t> (caller);

    if (address >= watchedBegin.load (std::memory_order_relaxed) && address < watchedEnd.load (std::memory_order_relaxed))
        watchedModuleAllocations.fetch_add (1, std::memory_order_relaxed);
}

// Null pointers are skipped because freeing null releases nothing. Frees are not checked against
// the watched module.
inline void noteFree (const void* p, const void* caller) noexcept
{
    if (p == nullptr || ! threadCounting)
        return;

    ++threadFrees;

    if (auto* site = siteOf (caller))
        ++site->frees;
}

// Goes to __libc_malloc rather than malloc when malloc is replaced: std::malloc would then reach
// the exported malloc below and note a second allocation for one new.
inline void* rawMalloc (std::size_t n) noexcept
{
#if KESTRA_HOST_TEST_REPLACES_MALLOC
    return __libc_malloc (n);
#else
    return std::malloc (n);
#endif
}

// Alignment is raised to at least pointer size, for example 4 becomes 8 on a 64-bit build. The
// aligned_alloc branch also rounds the size up to a multiple of the alignment, as aligned_alloc
// requires: 100 bytes at alignment 64 gives (100 + 63) / 64 * 64 = 128.
inline void* rawAligned (std::size_t alignment, std::size_t n) noexcept
{
    alignment = alignment < sizeof (void*) ? sizeof (void*) : alignment;
#if KESTRA_HOST_TEST_REPLACES_MALLOC
    return __libc_memalign (alignment, n);
#else
    return std::aligned_alloc (alignment, (n + alignment - 1) / alignment * alignment);
#endif
}

inline void rawFree (void* p) noexcept
{
#if KESTRA_HOST_TEST_REPLACES_MALLOC
    __libc_free (p);
#else
    std::free (p);
#endif
}

// Counts before allocating, so a request that then fails is still counted. A zero size becomes 1
// so each call returns a distinct non-null block, as operator new must.
void* newOrThrow (std::size_t n, const void* caller)
{
    noteAllocation (caller);

    if (auto* p = rawMalloc (n == 0 ? 1 : n))
        return p;

    throw std::bad_alloc();
}

void* alignedNewOrThrow (std::size_t n, std::align_val_t alignment, const void* caller)
{
    noteAllocation (caller);

    if (auto* p = rawAligned (static_cast<std::size_t> (alignment), n == 0 ? 1 : n))
        return p;

    throw std::bad_alloc();
}

// pathPart is the input; begin and end accumulate the union of the module's loadable segments,
// with begin still zero meaning no module matched.
struct ModuleSearch
{
    const char* pathPart;
    std::uintptr_t begin;
    std::uintptr_t end;
};

// Callback for dl_iterate_phdr: returning 0 moves on to the next module, and returning 1 stops the
// walk, so the first module whose path contains the text wins.
int findModule (dl_phdr_info* info, size_t, void* data)
{
    auto* search = static_cast<ModuleSearch*> (data);

    if (info->dlpi_name == nullptr || std::strstr (info->dlpi_name, search->pathPart) == nullptr)
        return 0;

    for (int i = 0; i < info->dlpi_phnum; ++i)
    {
        const auto& segment = info->dlpi_phdr[i];

        if (segment.p_type != PT_LOAD)
            continue;

        // p_vaddr is relative to the module's load address dlpi_addr. The union also covers the
        // gaps between segments: segments at offsets 0 to 0x1000 and 0x2000 to 0x2500 give base to
        // base + 0x2500.
        const auto begin = info->dlpi_addr + segment.p_vaddr;
        const auto end = begin + segment.p_memsz;
        search->begin = search->begin == 0 ? begin : std::min<std::uintptr_t> (search->begin, begin);
        search->end = std::max<std::uintptr_t> (search->end, end);
    }

    return 1;
}
} // namespace

// Takes the current totals as the baseline and empties the site table, which is one table per
// thread, so a second scope on the same thread would wipe the first scope's sites.
AllocationCounter::Scope::Scope() noexcept
    : allocationsAtStart (threadAllocations)
    , freesAtStart (threadFrees)
{
    threadSiteCount = 0;
    threadCounting = true;
}

AllocationCounter::Scope::~Scope()
{
    stop();
}

// The counting flag makes a second call, such as the destructor's after an explicit stop(), do
// nothing and keeps the frozen values.
void AllocationCounter::Scope::stop() noexcept
{
    if (! counting)
        return;

    threadCounting = false;
    counting = false;
    allocationsAtStop = threadAllocations;
    freesAtStop = threadFrees;
}

// While counting this is a live difference; after stop() it uses the totals frozen at stop().
std::int64_t AllocationCounter::Scope::allocations() const noexcept
{
    return (counting ? threadAllocations : allocationsAtStop) - allocationsAtStart;
}

std::int64_t AllocationCounter::Scope::frees() const noexcept
{
    return (counting ? threadFrees : freesAtStop) - freesAtStart;
}

// Reads the calling thread's table, so it must run on the constructing thread. Calling it after
// stop() keeps the vector's own allocation out of the counts.
std::vector<AllocationCounter::Site> AllocationCounter::Scope::sites() const
{
    return std::vector<Site> (threadSites, threadSites + threadSiteCount);
}

// If no loaded module matches, the previous range stays in place. The count since program start is
// not reset, so only later allocations reflect the new range.
bool AllocationCounter::setWatchedModule (const char* pathPart) noexcept
{
    ModuleSearch search { pathPart, 0, 0 };
    dl_iterate_phdr (findModule, &search);

    if (search.begin == 0)
        return false;

    watchedBegin.store (search.begin);
    watchedEnd.store (search.end);
    return true;
}

std::int64_t AllocationCounter::allocationsFromWatchedModule() noexcept
{
    return watchedModuleAllocations.load();
}

// dladdr finds the module and its load base; the module file is then read from disk and its full
// symbol table scanned, which also lists functions left out of the dynamic symbols. Files are
// cached by path under a mutex, and a file that reads empty is read again on the next call.
std::string AllocationCounter::functionAt (const void* address)
{
    Dl_info info {};

    if (dladdr (address, &info) == 0 || info.dli_fname == nullptr)
        return {};

    // Module files read once; the tests ask about a handful of addresses.
    static std::mutex lock;
    static std::map<std::string, std::vector<char>> files;
    const std::lock_guard<std::mutex> guard (lock);
    auto& image = files[info.dli_fname];

    if (image.empty())
    {
        std::ifstream in (info.dli_fname, std::ios::binary);
        image.assign (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>());
    }

    // Only 64-bit ELF images are handled; anything else, including a short or unreadable file,
    // yields an empty name.
    if (image.size() < sizeof (Elf64_Ehdr) || std::memcmp (image.data(), ELFMAG, SELFMAG) != 0 || image[EI_CLASS] != ELFCLASS64)
        return {};

    Elf64_Ehdr header;
    std::memcpy (&header, image.data(), sizeof (header));

    // Reads the i-th section header; an index whose header would lie past the end of the image
    // yields a zeroed header, whose type matches no symbol table.
    const auto sectionAt = [&] (size_t i)
    {
        Elf64_Shdr section {};
        const auto offset = header.e_shoff + i * header.e_shentsize;
        if (offset + sizeof (section) <= image.size())
            std::memcpy (&section, image.data() + offset, sizeof (section));
        return section;
    };

    // Symbols of a shared object or position-independent executable are relative to the load base,
    // while a fixed-address executable's are absolute. For example, a library at base
    // 0x7f0000000000 and address 0x7f0000001234 gives 0x1234.
    const auto wanted = reinterpret_cast<std::uintptr_t> (address) - (header.e_type == ET_EXEC ? 0 : reinterpret_cast<std::uintptr_t> (info.dli_fbase));

    for (size_t i = 0; i < header.e_shnum; ++i)
    {
        const auto symbols = sectionAt (i);

        if (symbols.sh_type != SHT_SYMTAB || symbols.sh_entsize != sizeof (Elf64_Sym))
            continue;

        // A symbol table's sh_link names the string table that holds its symbol names.
        const auto names = sectionAt (symbols.sh_link);

        // Bounded by both the section's declared size and the actual image size, so a truncated
        // file ends the scan instead of being read past its end.
        for (size_t offset = symbols.sh_offset; offset + sizeof (Elf64_Sym) <= symbols.sh_offset + symbols.sh_size && offset + sizeof (Elf64_Sym) <= image.size(); offset += sizeof (Elf64_Sym))
        {
            Elf64_Sym symbol;
            std::memcpy (&symbol, image.data() + offset, sizeof (symbol));

            // The first function symbol whose range [st_value, st_value + st_size) holds the
            // address is taken; zero-size symbols never match.
            if (ELF64_ST_TYPE (symbol.st_info) != STT_FUNC || wanted < symbol.st_value || wanted >= symbol.st_value + symbol.st_size)
                continue;

            const auto nameOffset = names.sh_offset + symbol.st_name;
            if (nameOffset >= image.size())
                return {};

            const std::string mangled (image.data() + nameOffset);
            int status = 0;
            // A name that is not a mangled C++ name fails to demangle and is returned as stored.
            // The demangled buffer comes from malloc and is released here.
            auto* demangled = abi::__cxa_demangle (mangled.c_str(), nullptr, nullptr, &status);
            std::string result = status == 0 && demangled != nullptr ? demangled : mangled;
            std::free (demangled);
            return result;
        }
    }

    return {};
}
} // namespace hosttest

using hosttest::alignedNewOrThrow;
using hosttest::newOrThrow;
using hosttest::noteAllocation;
using hosttest::noteFree;
using hosttest::rawAligned;
using hosttest::rawFree;
using hosttest::rawMalloc;

// The return address is the instruction in the calling code, which is what sites and the watched
// range are matched against.
KESTRA_EXPORTED void* operator new (std::size_t n)
{
    return newOrThrow (n, __builtin_return_address (0));
}

KESTRA_EXPORTED void* operator new[] (std::size_t n)
{
    return newOrThrow (n, __builtin_return_address (0));
}

// Counted like the throwing form, but a failed allocation returns null instead of throwing.
KESTRA_EXPORTED void* operator new (std::size_t n, const std::nothrow_t&) noexcept
{
    noteAllocation (__builtin_return_address (0));
    return rawMalloc (n == 0 ? 1 : n);
}

KESTRA_EXPORTED void* operator new[] (std::size_t n, const std::nothrow_t&) noexcept
{
    noteAllocation (__builtin_return_address (0));
    return rawMalloc (n == 0 ? 1 : n);
}

KESTRA_EXPORTED void* operator new (std::size_t n, std::align_val_t a)
{
    return alignedNewOrThrow (n, a, __builtin_return_address (0));
}

KESTRA_EXPORTED void* operator new[] (std::size_t n, std::align_val_t a)
{
    return alignedNewOrThrow (n, a, __builtin_return_address (0));
}

KESTRA_EXPORTED void* operator new (std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
    noteAllocation (__builtin_return_address (0));
    return rawAligned (static_cast<std::size_t> (a), n == 0 ? 1 : n);
}

KESTRA_EXPORTED void* operator new[] (std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
    noteAllocation (__builtin_return_address (0));
    return rawAligned (static_cast<std::size_t> (a), n == 0 ? 1 : n);
}

// Every delete form, sized or aligned, ends in the same rawFree, which releases blocks from both
// rawMalloc and rawAligned, so the size and alignment arguments are not needed.
KESTRA_EXPORTED void operator delete (void* p) noexcept
{
    noteFree (p, __builtin_return_address (0));
    rawFree (p);
}

KESTRA_EXPORTED void operator delete[] (void* p) noexcept
{
    noteFree (p, __builtin_return_address (0));
    rawFree (p);
}

KESTRA_EXPORTED void operator delete (void* p, std::size_t) noexcept
{
    noteFree (p, __builtin_return_address (0));
    rawFree (p);
}

KESTRA_EXPORTED void operator delete[] (void* p, std::size_t) noexcept
{
    noteFree (p, __builtin_return_address (0));
    rawFree (p);
}

KESTRA_EXPORTED void operator delete (void* p, const std::nothrow_t&) noexcept
{
    noteFree (p, __builtin_return_address (0));
    rawFree (p);
}

KESTRA_EXPORTED void operator delete[] (void* p, const std::nothrow_t&) noexcept
{
    noteFree (p, __builtin_return_address (0));
    rawFree (p);
}

KESTRA_EXPORTED void operator delete (void* p, std::align_val_t) noexcept
{
    noteFree (p, __builtin_return_address (0));
    rawFree (p);
}

KESTRA_EXPORTED void operator delete[] (void* p, std::align_val_t) noexcept
{
    noteFree (p, __builtin_return_address (0));
    rawFree (p);
}

KESTRA_EXPORTED void operator delete (void* p, std::size_t, std::align_val_t) noexcept
{
    noteFree (p, __builtin_return_address (0));
    rawFree (p);
}

KESTRA_EXPORTED void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept
{
    noteFree (p, __builtin_return_address (0));
    rawFree (p);
}

#if KESTRA_HOST_TEST_REPLACES_MALLOC
// The C allocation functions, for the code (JUCE's HeapBlock, FFT buffers,
// aligned buffers) that allocates with them rather than with new.
extern "C"
{
    // Allocations made through new reach __libc_malloc directly, so each one is counted once, here
    // or in operator new but never in both.
    KESTRA_EXPORTED void* malloc (size_t n) noexcept
    {
        noteAllocation (__builtin_return_address (0));
        return __libc_malloc (n);
    }

    KESTRA_EXPORTED void* calloc (size_t count, size_t n) noexcept
    {
        noteAllocation (__builtin_return_address (0));
        return __libc_calloc (count, n);
    }

    // Each realloc counts as one allocation whatever it does to p, and no free is noted for the
    // block it replaces.
    KESTRA_EXPORTED void* realloc (void* p, size_t n) noexcept
    {
        noteAllocation (__builtin_return_address (0));
        return __libc_realloc (p, n);
    }

    KESTRA_EXPORTED void free (void* p) noexcept
    {
        noteFree (p, __builtin_return_address (0));
        __libc_free (p);
    }

    KESTRA_EXPORTED void* memalign (size_t alignment, size_t n) noexcept
    {
        noteAllocation (__builtin_return_address (0));
        return __libc_memalign (alignment, n);
    }

    // Forwarded to the same memalign as memalign itself, without checking the alignment.
    KESTRA_EXPORTED void* aligned_alloc (size_t alignment, size_t n) noexcept
    {
        noteAllocation (__builtin_return_address (0));
        return __libc_memalign (alignment, n);
    }

    // A rejected request returns before anything is counted; a power of two no smaller than a
    // pointer is also a multiple of it, so 24 fails (24 & 23 is 16) and 32 passes. ENOMEM is
    // reported only when a nonzero size got no block.
    KESTRA_EXPORTED int posix_memalign (void** result, size_t alignment, size_t n) noexcept
    {
        if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
            return EINVAL;

        noteAllocation (__builtin_return_address (0));
        *result = __libc_memalign (alignment, n);
        return *result != nullptr || n == 0 ? 0 : ENOMEM;
    }
}
#endif
