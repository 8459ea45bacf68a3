#pragma once

// VST3 interfaces that a host test implements itself and hands to the
// plug-in, for as long as the test holds them.

#include <pluginterfaces/base/funknown.h>

namespace hosttest
{
/** The reference counting of an object that lives as long as the test
    holds it: nobody else deletes it. It offers no other interface. */
template <typename Interface>
class HeldByTheTest : public Interface
{
public:
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void** object) override
    {
        *object = nullptr;
        return Steinberg::kNoInterface;
    }

    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
};
} // namespace hosttest
