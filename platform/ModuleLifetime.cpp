#include "platform/ModuleLifetime.h"

#include <dlfcn.h>

namespace zelk::platform
{
void keepModuleLoadedForTheProcess() noexcept
{
    // The module that holds this very function, found by its address, and
    // marked so that no dlclose unloads it; the reference taken here is
    // never given back.
    Dl_info module {};

    if (dladdr (reinterpret_cast<void*> (&keepModuleLoadedForTheProcess), &module) != 0 && module.dli_fname != nullptr)
        (void) dlopen (module.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}
} // namespace zelk::platform
