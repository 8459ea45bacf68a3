#pragma once

// What the plug-in writes, it reads back, through the built Kestra.vst3: the
// chunk an instance gives the host, restored into a new instance, comes back
// byte for byte.

#include "tests/host/HostedKestra.h"

#include <gtest/gtest.h>

namespace hosttest
{
inline void expectStateReadsBack (HostedKestra& kestra)
{
    const auto chunk = HostedKestra::pluginChunkOf (kestra.getState());
    ASSERT_GT (chunk.getSize(), 0u);

    HostedKestra restored;
    ASSERT_TRUE (restored.isLoaded());
    restored.setPluginChunk (chunk);
    const auto again = HostedKestra::pluginChunkOf (restored.getState());
    EXPECT_TRUE (again == chunk) << "saved as\n"
                                 << chunk.toString().substring (0, 2000) << "\nreads back as\n"
                                 << again.toString().substring (0, 2000);
}
} // namespace hosttest
