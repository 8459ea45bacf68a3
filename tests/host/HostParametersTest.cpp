// The 13 host parameters as a host sees them: names, units, switches,
// defaults, and plain values set through the plug-in's own text parsing.

#include "tests/host/HostedKestra.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace hosttest
{
namespace
{
// JUCE's VST3 host cuts a parameter's text to the length asked for, 0 included.
constexpr int wholeText = 1024;

// One row per host parameter: the name and unit text the host must show, whether it is a two-step
// switch, and the plain default that the default value's text must read as.
struct ExpectedParameter
{
    const char* name;
    const char* unit;
    bool isSwitch;
    double defaultValue; // plain; switches: 0 off, 1 on
};

// In host index order (the index is the host's automation id).
const ExpectedParameter expectedParameters[] = {
    { "bypass", "", true, 0.0 },
    { "S-Range enabled", "", true, 0.0 },
    { "level non-S", "dB", false, 0.0 },
    { "level S", "dB", false, 0.0 },
    { "solo non-S", "", true, 0.0 },
    { "solo S", "", true, 0.0 },
    { "window", "ms", false, 10.0 },
    { "crossfade", "ms", false, 5.0 },
    { "bright | dark detect ", "", false, 35.0 },
    { "quiet | loud detect", "dB", false, -86.0 },
    { "tone | noise detect", "", false, 45.0 },
    { "S-Max", "dB", false, 0.0 },
    { "S-Min", "dB", false, -60.0 },
};
} // namespace

// Walks the parameters in host index order against the table, so the order of the rows is itself
// under test.
TEST (HostParameters, ThirteenWithTheirNamesUnitsAndDefaults)
{
    HostedKestra k;
    ASSERT_TRUE (k.isLoaded());
    const auto& params = k.plugin().getParameters();
    // ASSERT stops the test on a wrong count, so the loop below never indexes the 13-row table
    // past its end.
    ASSERT_EQ (params.size(), 13);

    for (int i = 0; i < params.size(); ++i)
    {
        const auto& e = expectedParameters[i];
        auto& p = *params[i];
        SCOPED_TRACE (testing::Message() << "parameter " << i << " \"" << e.name << "\"");

        // With the full 1024 characters asked for, JUCE's host leaves the name uncut, so it can be
        // compared whole.
        EXPECT_EQ (p.getName (wholeText), juce::String (e.name));
        EXPECT_EQ (p.getLabel(), juce::String (e.unit));
        EXPECT_TRUE (p.isAutomatable());
        EXPECT_EQ (p.getValue(), p.getDefaultValue()) << "a new instance stands at its defaults";

        const auto defaultText = p.getText (p.getDefaultValue(), wholeText);

        if (e.isSwitch)
        {
            EXPECT_EQ (p.getNumSteps(), 2);
            // A two-step switch's normalised range is 0 to 1, so its normalised default equals the
            // plain 0 or 1 in the table.
            EXPECT_EQ (p.getDefaultValue(), static_cast<float> (e.defaultValue));
            EXPECT_EQ (defaultText, e.defaultValue != 0.0 ? "on" : "off");
        }
        else
        {
            // A continuous parameter's default text parses as its plain default, e.g. window shows
            // about 10 for 10 ms; parsing that text back lands on the normalised default within
            // 1e-3.
            EXPECT_NEAR (defaultText.getDoubleValue(), e.defaultValue, 1.0e-3) << defaultText;
            EXPECT_NEAR (p.getValueForText (defaultText), p.getDefaultValue(), 1.0e-3f) << defaultText;
        }
    }

    EXPECT_EQ (k.plugin().getBypassParameter(), params[0]) << "bypass is the host's bypass";
}

// Each case goes in as text through the plug-in's own parsing and is read back as a plain value.
TEST (HostParameters, PlainValuesSetByTextReadBack)
{
    HostedKestra k;
    ASSERT_TRUE (k.isLoaded());

    struct Case
    {
        const char* name;
        double plain;
    };

    const Case cases[] = {
        { "level S", -6.0 },
        { "level non-S", 12.0 },
        { "level non-S", -24.0 },
        { "window", 15.0 },
        { "window", 2.0 },
        { "crossfade", 0.1 },
        { "crossfade", 100.0 },
        { "bright | dark detect", 70.0 },
        { "quiet | loud detect", -40.0 },
        { "tone | noise detect", 10.0 },
        { "S-Max", -12.0 },
        { "S-Min", -80.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.name << " = " << c.plain);
        k.setPlain (c.name, c.plain);
        // The tolerance is 1% of the value plus 1e-3, e.g. 0.061 for -6 dB and 0.801 for -80 dB.
        EXPECT_NEAR (k.plainValue (c.name), c.plain, 0.01 * std::abs (c.plain) + 1.0e-3);
    }

    // Normalised 0 is the bottom of the level range.
    k.setNormalised ("level S", 0.0f);
    EXPECT_EQ (k.plainValue ("level S"), -std::numeric_limits<double>::infinity()) << "the bottom of a level reads as minus infinity";
}
// Any text past either end, an infinity or a number too large for a float, lands on normalised 0
// or 1.
TEST (HostParameters, InfinitiesTypedIntoTheHostAreTheEndsOfTheRange)
{
    HostedKestra k;
    ASSERT_TRUE (k.isLoaded());

    // fromUTF8 reads the literal's multi-byte UTF-8 sequence as one character rather than as
    // separate bytes.
    const juce::String minusInfinity = juce::String::fromUTF8 ("-\xe2\x88\x9e");
    // Only these six continuous parameters are checked here; the switches, window, crossfade and
    // bright | dark detect are left out.
    const char* names[] = { "level S", "level non-S", "quiet | loud detect", "tone | noise detect", "S-Max", "S-Min" };

    for (const auto* name : names)
    {
        SCOPED_TRACE (name);
        auto* p = k.parameter (name);
        ASSERT_NE (p, nullptr);

        for (const auto& text : { juce::String ("-inf"), juce::String ("-Infinity"), juce::String ("-1e40"), minusInfinity })
            EXPECT_EQ (p->getValueForText (text), 0.0f) << text;

        for (const char* text : { "inf", "+Infinity", "1e40" })
            EXPECT_EQ (p->getValueForText (text), 1.0f) << text;

        // Text that reads as no number is 0, as before.
        EXPECT_EQ (p->getValueForText ("nan"), p->getValueForText ("0"));
        EXPECT_EQ (p->getValueForText ("abc"), p->getValueForText ("0"));

        // The ends as the host shows them read back to the ends.
        EXPECT_EQ (p->getValueForText (p->getText (0.0f, wholeText)), 0.0f) << p->getText (0.0f, wholeText);
        EXPECT_EQ (p->getValueForText (p->getText (1.0f, wholeText)), 1.0f) << p->getText (1.0f, wholeText);
    }
}
} // namespace hosttest
