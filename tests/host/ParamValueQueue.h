/*
 * Keeps one parameter's points for a block in the order they were added and hands them out by
 * index. The plug-in or the test appends with addPoint and reads them back with getPointCount and
 * getPoint.
 */
#pragma once

#include "tests/host/HeldByTheTest.h"

#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <utility>
#include <vector>

namespace hosttest
{
/** The points of one parameter in one block, as a host hands them to the
    plug-in's process call or takes them back from it. */
class ParamValueQueue final : public HeldByTheTest<Steinberg::Vst::IParamValueQueue>
{
public:
    explicit ParamValueQueue (Steinberg::Vst::ParamID parameter)
        : id (parameter) {}

    Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    Steinberg::int32 PLUGIN_API getPointCount() override { return (Steinberg::int32) points.size(); }

    Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& sampleOffset, Steinberg::Vst::ParamValue& value) override
    {
        // Valid indices run from 0 to getPointCount() - 1. On an empty queue every index is
        // refused and the out values stay untouched.
        if (index < 0 || index >= getPointCount())
            return Steinberg::kInvalidArgument;

        sampleOffset = points[(size_t) index].first;
        value = points[(size_t) index].second;
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value, Steinberg::int32& index) override
    {
        // The new point's index is the count before the append: 0 on an empty queue, 2 after two
        // points. Points are never sorted by offset or merged.
        index = getPointCount();
        points.emplace_back (sampleOffset, value);
        return Steinberg::kResultOk;
    }

private:
    const Steinberg::Vst::ParamID id;
    std::vector<std::pair<Steinberg::int32, Steinberg::Vst::ParamValue>> points;
};
} // namespace hosttest
