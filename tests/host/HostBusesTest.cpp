// What a host sees of the plug-in before it processes: its identity and its
// buses, the main layouts it accepts and the extra outputs where it declares
// them.

#include "tests/host/HostSignals.h"
#include "tests/host/HostedKestra.h"

#include <gtest/gtest.h>

namespace hosttest
{
namespace
{
// Turns a channel count into a layout: 0 disables the bus, 1, 2, 3 and 6 give the named mono,
// stereo, LCR and 5.1 sets, and any other count is discrete, so channels (4) gives four discrete
// channels.
juce::AudioChannelSet channels (int n)
{
    switch (n)
    {
        case 0:
            return juce::AudioChannelSet::disabled();
        case 1:
            return juce::AudioChannelSet::mono();
        case 2:
            return juce::AudioChannelSet::stereo();
        case 3:
            return juce::AudioChannelSet::createLCR();
        case 6:
            return juce::AudioChannelSet::create5point1();
        default:
            return juce::AudioChannelSet::discreteChannels (n);
    }
}

/** After any layout question, the plug-in still runs stereo and transparent. */
void expectStillProcessesStereo (HostedKestra& k)
{
    // Sets stereo again, because the layout checks before this call may have left the buses in
    // another accepted layout; the ASSERT stops the check here if stereo is refused.
    ASSERT_TRUE (k.setLayout (2));
    k.prepare (44100.0, 512);
    ASSERT_EQ (k.waitForLatency (1328), 1328);
    const auto input = makeNoise (2, 8192, 0.25f);
    const auto output = k.process (input, { 512 });
    // The input is shifted by the latency the host reports, so transparent means the output equals
    // the delayed input to within 1e-4.
    const auto match = compareDelayed (output, input, k.latency());
    EXPECT_TRUE (inspect (output).clean());
    EXPECT_LT (match.difference, 1.0e-4f);
}
} // namespace

TEST (HostIdentity, ScansAsKestraByVarnholtVersion113)
{
    // Checks both the description the loader read at scan time and a fresh instance, so the scan
    // metadata and the running processor must agree.
    auto& loader = HostedKestra::loader();
    ASSERT_TRUE (loader.isLoaded()) << loader.getError();

    const auto& d = loader.getDescription();
    EXPECT_EQ (d.name, "Kestra");
    EXPECT_EQ (d.manufacturerName, "Varnholt");
    EXPECT_EQ (d.version, "1.1.3");
    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_EQ (d.category, "Fx|Tools");
    EXPECT_FALSE (d.isInstrument);

    HostedKestra k;
    ASSERT_TRUE (k.isLoaded());
    EXPECT_EQ (k.plugin().getName(), "Kestra");
    EXPECT_FALSE (k.plugin().acceptsMidi());
    EXPECT_FALSE (k.plugin().producesMidi());
    EXPECT_EQ (k.plugin().getTailLengthSeconds(), 0.0);
}

TEST (HostBuses, DeclaresExtraOutputsOnlyInHostsItRecognises)
{
    HostedKestra k;
    ASSERT_TRUE (k.isLoaded());
    auto& p = k.plugin();

    EXPECT_EQ (p.getBusCount (true), 1);
    EXPECT_EQ (p.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (p.getMainBusNumOutputChannels(), 2);

    // The branch is chosen by hostGetsExtraOutputs; an unrecognised host must see just one output
    // bus.
    if (! hostGetsExtraOutputs())
    {
        EXPECT_EQ (p.getBusCount (false), 1) << "an unknown host gets the main output only";
        return;
    }

    // Buses 1 and 2 are the extra ones, so names is indexed by bus - 1.
    ASSERT_EQ (p.getBusCount (false), 3);
    const char* const names[] = { "NOS", "S" };

    for (int bus = 1; bus <= 2; ++bus)
    {
        SCOPED_TRACE (names[bus - 1]);
        const auto* b = p.getBus (false, bus);
        EXPECT_EQ (b->getName(), names[bus - 1]);
        EXPECT_FALSE (b->isEnabled()) << "the extra outputs start switched off";
        EXPECT_FALSE (b->isEnabledByDefault());
        EXPECT_EQ (b->getDefaultLayout(), juce::AudioChannelSet::stereo());
    }
}

TEST (HostBuses, AcceptsEqualMonoOrStereoMainBusesOnly)
{
    HostedKestra k;
    ASSERT_TRUE (k.isLoaded());
    auto& p = k.plugin();

    struct Case
    {
        int in;
        int out;
        bool accepted;
    };

    // Only equal mono or equal stereo pairs pass; mismatched widths, LCR and 5.1 are refused.
    const Case cases[] = {
        { 1, 1, true },
        { 2, 2, true },
        { 1, 2, false },
        { 2, 1, false },
        { 3, 3, false },
        { 6, 6, false },
        { 2, 6, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.in << " in, " << c.out << " out");
        auto layout = p.getBusesLayout();
        layout.inputBuses.getReference (0) = channels (c.in);
        layout.outputBuses.getReference (0) = channels (c.out);

        // Both the query and the actual change are asked, so that the two must agree; the channel
        // counts are checked only for accepted cases.
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.accepted);
        EXPECT_EQ (p.setBusesLayout (layout), c.accepted);

        if (c.accepted)
        {
            EXPECT_EQ (p.getMainBusNumInputChannels(), c.in);
            EXPECT_EQ (p.getMainBusNumOutputChannels(), c.out);
        }
    }

    expectStillProcessesStereo (k);
}

TEST (HostExtraOutputs, TakeUpToTwoChannelsEach)
{
    // Without the extra outputs, buses 1 and 2 do not exist for getReference to use.
    if (! hostGetsExtraOutputs())
        GTEST_SKIP() << "this host gets no extra outputs (see the as_reaper run)";

    HostedKestra k;
    ASSERT_TRUE (k.isLoaded());
    auto& p = k.plugin();

    struct Case
    {
        int main;
        int nonS;
        int s;
        bool accepted;
    };

    // Each extra output takes 0 to 2 channels, whatever the main width, with 0 disabling it; for
    // example, {2, 0, 2} is a stereo main, NOS off and S stereo, and is accepted, while a count of
    // 3 or 6 on any extra output is refused.
    const Case cases[] = {
        { 2, 2, 2, true },
        { 1, 2, 2, true },
        { 2, 1, 1, true },
        { 2, 0, 2, true },
        { 1, 1, 0, true },
        { 2, 3, 2, false },
        { 2, 2, 6, false },
        { 1, 6, 6, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "main " << c.main << ", NOS " << c.nonS << ", S " << c.s);
        auto layout = p.getBusesLayout();
        // The main input and output are kept equal here, because unequal main buses are already
        // covered by the previous test.
        layout.inputBuses.getReference (0) = channels (c.main);
        layout.outputBuses.getReference (0) = channels (c.main);
        layout.outputBuses.getReference (1) = channels (c.nonS);
        layout.outputBuses.getReference (2) = channels (c.s);

        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.accepted);
        EXPECT_EQ (p.setBusesLayout (layout), c.accepted);
    }

    expectStillProcessesStereo (k);
}
} // namespace hosttest
