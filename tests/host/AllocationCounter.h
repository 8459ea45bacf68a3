#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hosttest
{
/** Counts heap allocations and frees. The test executable replaces the
    global operator new and delete (and, outside sanitizer builds, malloc and
    its relatives) and exports them, so the plug-in module's calls land here
    too: the dynamic linker binds its references to the executable's
    definitions first.

    Two counts: those made on a thread inside a Scope (whatever code makes
    them, with the places they were called from), and those whose caller
    lies in a watched module (any thread), once setWatchedModule has named
    it. */
class AllocationCounter
{
public:
    /** One place that allocated or freed inside a scope. */
    struct Site
    {
        const void* caller = nullptr;
        std::int64_t allocations = 0;
        std::int64_t frees = 0;
    };

    /** Counts what the constructing thread allocates and frees until stop()
        or the end of the scope. One scope per thread at a time. */
    class Scope
    {
    public:
        Scope() noexcept;
        ~Scope();
        Scope (const Scope&) = delete;
        Scope& operator= (const Scope&) = delete;

        /** Ends the counting; the counts and sites stay readable. */
        void stop() noexcept;

        [[nodiscard]] std::int64_t allocations() const noexcept;
        [[nodiscard]] std::int64_t frees() const noexcept;

        /** The places that allocated or freed (the first 64 distinct ones).
            Call after stop(). */
        [[nodiscard]] std::vector<Site> sites() const;

    private:
        bool counting = true;
        std::int64_t allocationsAtStart;
        std::int64_t freesAtStart;
        std::int64_t allocationsAtStop = 0;
        std::int64_t freesAtStop = 0;
    };

    /** Finds the loaded module whose path contains the text and watches its
        code range from now on. False when no such module is loaded. */
    static bool setWatchedModule (const char* pathPart) noexcept;

    /** Allocations called directly from the watched module's code since the
        program started. */
    [[nodiscard]] static std::int64_t allocationsFromWatchedModule() noexcept;

    /** The demangled name of the function whose code holds the address,
        read from its module's symbol table (hidden functions included), or
        an empty text when the module carries no symbols for it. */
    [[nodiscard]] static std::string functionAt (const void* address);
};
} // namespace hosttest
