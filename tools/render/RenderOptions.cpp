/*
 * Turns kestra-render's argument list into RenderOptions in one pass, setting fields and the mode
 * as each option appears and collecting bare words as positional names. Options that need a value
 * take it from the following argument through takeOptionValue, which is given the loop index. When
 * an option repeats, the later one wins, except --param, whose values accumulate in order. After
 * the loop, the number of positional names is checked against the mode: render needs one or two,
 * and every other mode needs none. helpText is the usage text that main prints for --help.
 */
#include "tools/render/RenderOptions.h"

#include "tools/hosting/CommandLine.h"

namespace kestrarender
{
namespace
{
// Upper bound for --block; values of 1 up to and including this are accepted.
constexpr int maxBlockSize = 65536;
// Bounds for --rate, inclusive at both ends; the error text repeats them, so change it with them.
constexpr double minDemoRate = 8000.0;
constexpr double maxDemoRate = 768000.0;

// Digits only, and at least one, so text such as "-5", "+5" or "512x" is refused outright rather
// than read in part by getIntValue.
bool isWholeNumber (const juce::String& s)
{
    return s.isNotEmpty() && s.containsOnly ("0123456789");
}
} // namespace

juce::String RenderOptions::helpText()
{
    // Printed as it stands, so its defaults and limits must be kept in step with the fields and
    // checks by hand.
    return R"(Usage:
  kestra-render [options] INPUT.wav [OUTPUT-PREFIX]
  kestra-render --make-demo FILE.wav [--rate HZ] [--channels 1|2]
  kestra-render --list-params [--plugin PATH]

Runs a WAV file (mono or stereo, any sample rate) through the built
Kestra.vst3, loaded with JUCE's VST3 hosting the way a DAW loads it, and
writes three WAV files:
  PREFIX-main.wav  the main output: both parts after their levels and solos
  PREFIX-NOS.wav   the non-S part, as the extra output "NOS" carries it
  PREFIX-S.wav     the S part, as the extra output "S" carries it
PREFIX is the input's path without its extension unless one is given.

Latency: the plug-in delays its output by a latency that depends on the
sample rate, "window", "crossfade" and "S-Range enabled" (1328 samples at
44.1 kHz with the defaults, 4410 more with S-Range on). The tool prints the
latency the plug-in reports. By default the outputs are ALIGNED: moved back
by exactly that latency and as long as the input, so that they line up with
it sample for sample (the plug-in's last samples are rendered on silence).
With --raw they are written as the plug-in gives them: delayed by the
latency and longer than the input by it. Nothing else is compensated.

Options:
  --param "NAME=VALUE"  Set a parameter before the first block, by its name
                        as the plug-in shows it to a host and in plain units:
                          --param "level S=-6"    --param "window=15 ms"
                          --param "S-Range enabled=on"
                          --param "level non-S=-inf"
                        Repeat it for more parameters. The others keep the
                        values a new instance has (its "Init" preset).
  --list-params         List the parameters: name, value of a new instance,
                        range and unit.
  --raw                 Write the outputs unaligned (see Latency).
  --block N             Block size in samples (default 512).
  --bits 16|24|32       Sample format of the files written (default 32:
                        floating point, nothing clipped).
  --plugin PATH         The Kestra.vst3 bundle to load. Default: the
                        environment variable KESTRA_VST3_PATH, else the bundle
                        this build produced, else ~/.vst3/Kestra.vst3.
  --make-demo FILE      Write a 4 s voice-like demo signal and stop: a 220 Hz
                        vowel with a gentle vibrato in which five hissing
                        noise bursts (like an "s") take the voice's place.
  --rate HZ             Sample rate of the demo (default 44100).
  --channels 1|2        Channels of the demo (default 1).
  --help                This text.

The parts: the plug-in declares its extra outputs "NOS" and "S" only in the
hosts it recognises. Where it declares them, the tool switches them on and
writes what they carry. Elsewhere (as here, as a rule) each part is the main
output of a second render with that part's solo on, which is exactly what
the extra output carries; the tool says which way it went.
)";
}

bool RenderOptions::parse (const juce::StringArray& args, juce::String& error)
{
    juce::StringArray positional;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];

        // Reads the argument after the current one into value, and fills error when there is none;
        // every value option returns false when this fails.
        const auto next = [&] (juce::String& value) { return kestratools::takeOptionValue (args, i, value, error); };

        juce::String value;

        // Returns at once, so anything after --help goes unchecked, even an unknown option or a
        // missing value.
        if (arg == "--help" || arg == "-h")
        {
            mode = Mode::help;
            return true;
        }
        else if (arg == "--list-params")
        {
            mode = Mode::listParameters;
        }
        else if (arg == "--raw")
        {
            alignToInput = false;
        }
        else if (arg == "--param" || arg == "-p")
        {
            if (! next (value))
                return false;
            assignments.add (value);
        }
        else if (arg.startsWith ("--param="))
        {
            // Only the first "=" separates the option from its value, so "--param=level S=-6"
            // yields "level S=-6".
            assignments.add (arg.fromFirstOccurrenceOf ("=", false, false));
        }
        else if (arg == "--plugin")
        {
            if (! next (pluginPath))
                return false;
        }
        else if (arg == "--make-demo")
        {
            if (! next (demoPath))
                return false;
            mode = Mode::makeDemo;
        }
        else if (arg == "--block")
        {
            if (! next (value))
                return false;
            // For example, "0" fails the lower bound and "70000" fails the upper one, while "abc"
            // fails the digits check before either bound is tried.
            if (! isWholeNumber (value) || value.getIntValue() < 1 || value.getIntValue() > maxBlockSize)
            {
                error = "--block takes a whole number from 1 to " + juce::String (maxBlockSize);
                return false;
            }
            blockSize = value.getIntValue();
        }
        else if (arg == "--bits")
        {
            if (! next (value))
                return false;
            // Compared as exact text, so "024" or "24.0" is refused even though it has the same
            // number.
            if (value != "16" && value != "24" && value != "32")
            {
                error = "--bits takes 16, 24 or 32";
                return false;
            }
            bitsPerSample = value.getIntValue();
        }
        else if (arg == "--rate")
        {
            if (! next (value))
                return false;
            // Text that is not a number reads as 0 and fails the range check below; the negated
            // comparison also refuses NaN.
            demoSampleRate = value.getDoubleValue();
            if (! (demoSampleRate >= minDemoRate && demoSampleRate <= maxDemoRate))
            {
                error = "--rate takes a sample rate from 8000 to 768000 Hz";
                return false;
            }
        }
        else if (arg == "--channels")
        {
            if (! next (value))
                return false;
            if (value != "1" && value != "2")
            {
                error = "--channels takes 1 or 2";
                return false;
            }
            demoChannels = value.getIntValue();
        }
        else if (arg.startsWith ("-") && arg.length() > 1)
        {
            error = "unknown option " + arg + " (--help lists them)";
            return false;
        }
        else
        {
            positional.add (arg);
        }
    }

    // Only render takes file names: the input and, optionally, the output prefix.
    if (mode == Mode::render)
    {
        if (positional.isEmpty())
        {
            error = "no input file given (--help shows how to use kestra-render)";
            return false;
        }

        if (positional.size() > 2)
        {
            error = "too many file names: " + positional.joinIntoString (" ");
            return false;
        }

        inputPath = positional[0];
        // With one positional name, the out-of-range index gives an empty string, which leaves
        // outputPrefix at its default.
        outputPrefix = positional[1];
    }
    else if (! positional.isEmpty())
    {
        error = "unexpected " + positional.joinIntoString (" ");
        return false;
    }

    return true;
}
} // namespace kestrarender
