#pragma once

#if defined(__SANITIZE_ADDRESS__)
    #include <dlfcn.h>
#endif

namespace kestra_test
{
/** In AddressSanitizer builds, loads libX11 for good before JUCE does.

    JUCE loads libX11 at run time and unloads it when it shuts down. What
    Xlib keeps for the process (its locale and input-method caches) then lies
    in memory that nothing mapped points to any more, and the leak checker at
    exit reports it as lost. Kept loaded, the library's own pointers still
    reach it. Without libX11 nothing happens: the tests that need a display
    fail on their own. Other builds do nothing. */
inline void keepX11LoadedUnderAddressSanitizer() noexcept
{
#if defined(__SANITIZE_ADDRESS__)
    dlopen ("libX11.so.6", RTLD_NOW | RTLD_NODELETE);
#endif
}
} // namespace kestra_test
