#pragma once

namespace zelk::platform
{
/** Keeps the plug-in's module (the shared library this code is part of)
    loaded for the rest of the process, whatever the host unloads later: for
    a thread of the plug-in that cannot be waited for (one held in the system
    by a disk that does not answer), whose code must not go from under it.
    Any thread; once is enough. In a program built without a module of its
    own (a test), the program itself is kept, which it is anyway. */
void keepModuleLoadedForTheProcess() noexcept;
} // namespace zelk::platform
