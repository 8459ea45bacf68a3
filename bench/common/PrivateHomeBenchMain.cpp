// The entry point of the benchmarks that make processors (the plug-in's and
// its files'): the processor keeps presets and settings in the user's
// folders, so the benchmarks run in a private home that is removed
// afterwards.

#include "tests/common/PrivateHome.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    const kestra_test::ScopedPrivateHome home { "kestra-bench-home" };

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    {
        juce::ScopedJuceInitialiser_GUI juce;
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }

    return 0;
}
