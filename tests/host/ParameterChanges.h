/*
 * Keeps at most one ParamValueQueue per parameter ID, in the order the IDs were first added.
 * Callers reach the queues by index or ID, and add gives a test a one-point change at offset 0.
 */
#pragma once

#include "tests/host/HeldByTheTest.h"
#include "tests/host/ParamValueQueue.h"

#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <memory>
#include <vector>

namespace hosttest
{
/** A block's parameter changes, incoming or outgoing. */
class ParameterChanges final : public HeldByTheTest<Steinberg::Vst::IParameterChanges>
{
public:
    Steinberg::int32 PLUGIN_API getParameterCount() override { return (Steinberg::int32) queues.size(); }

    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override
    {
        return index >= 0 && index < getParameterCount() ? queues[(size_t) index].get() : nullptr;
    }

    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID& id, Steinberg::int32& index) override
    {
        // For a known ID the existing queue comes back with index at its position. For a new ID
        // the loop ends with index equal to the old count, which is the new queue's position.
        for (index = 0; index < getParameterCount(); ++index)
            if (queues[(size_t) index]->getParameterId() == id)
                return queues[(size_t) index].get();

        queues.push_back (std::make_unique<ParamValueQueue> (id));
        return queues.back().get();
    }

    /** The change of one parameter at the block's start. */
    void add (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value)
    {
        Steinberg::int32 index = 0;
        // index is reused: addParameterData sets it to the queue's position, then addPoint
        // overwrites it with the point's position.
        addParameterData (id, index)->addPoint (0, value, index);
    }

    [[nodiscard]] bool has (Steinberg::Vst::ParamID id)
    {
        for (auto& queue : queues)
            if (queue->getParameterId() == id)
                return true;

        return false;
    }

private:
    std::vector<std::unique_ptr<ParamValueQueue>> queues;
};
} // namespace hosttest
