/*
 * Turns kestra-snapshot's arguments into a SnapshotOptions and holds the --help text. parse walks
 * the arguments once, lets flags and valued options overwrite the defaults the struct starts with,
 * and collects parameter assignments in order. It checks the two numeric options against the
 * struct's limits. The single remaining plain argument becomes the output path.
 */
#include "tools/snapshot/SnapshotOptions.h"

#include "tools/hosting/CommandLine.h"

namespace kestrasnapshot
{
namespace
{
/** A finite number and nothing else ("120", "2.5"). */
bool parseNumber (const juce::String& text, double& value)
{
    const auto t = text.trim();

    // Only digits with at most one dot pass, so a sign, an exponent or inner spaces are refused:
    // "2.5" and "120" pass, while "-1", "1e3" and "1.2.3" do not. Surrounding spaces are trimmed
    // first.
    if (t.isEmpty() || ! t.containsOnly ("0123456789.") || t.indexOfChar ('.') != t.lastIndexOfChar ('.'))
        return false;

    value = t.getDoubleValue();
    // The finiteness check refuses a run of digits too long to fit a double.
    return std::isfinite (value);
}
} // namespace

juce::String SnapshotOptions::helpText()
{
    return R"(Usage:
  kestra-snapshot [options] OUTPUT.png

Loads the built Kestra.vst3 with JUCE's VST3 hosting, the way a DAW loads it,
opens its editor in a window, plays a signal through the plug-in in real time
so that the waveform display and the detector meters move, and writes a
picture of the window as it is at the end of the playback.

Without a display it needs a virtual one:  xvfb-run -a kestra-snapshot ...

The plug-in runs with a private, empty home folder (its settings file, "Init"
preset and data folder are made there and removed afterwards), so the picture
does not depend on the user's own settings and never changes them.

Options:
  --input FILE.wav      The signal to play, looped (mono or stereo). Default:
                        the voice-like demo of kestra-render (a 220 Hz vowel
                        with hissing noise bursts).
  --seconds S           Seconds of playback before the picture (default 3;
                        0 takes the picture of an editor that heard nothing).
  --scale PERCENT       The GUI scale, the global setting "guiscale" (default
                        120; the size buttons offer 85, 120 and 150).
  --expert              Open the expert view (the global setting
                        "expertsettings").
  --param "NAME=VALUE"  Set a parameter before the editor opens, by its name
                        as the plug-in shows it to a host and in plain units,
                        e.g. --param "level S=-6" --param "S-Range enabled=on".
                        Repeat it for more parameters.
  --plugin PATH         The Kestra.vst3 bundle to load. Default: the
                        environment variable KESTRA_VST3_PATH, else the bundle
                        this build produced, else ~/.vst3/Kestra.vst3.
  --help                This text.
)";
}

// Options may come in any order, and of two --scale or --seconds options the later one wins. On
// failure, fields set by earlier arguments keep their new values.
bool SnapshotOptions::parse (const juce::StringArray& args, juce::String& error)
{
    juce::StringArray positional;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];

        // next takes the value after the current option through the shared helper, which gets i
        // and error by reference. A false result ends parsing with whatever error the helper left.
        const auto next = [&] (juce::String& value) { return kestratools::takeOptionValue (args, i, value, error); };

        juce::String value;

        // --help returns true at once, before the output-file check, so "kestra-snapshot --help"
        // needs no file name; arguments after it are not read.
        if (arg == "--help" || arg == "-h")
        {
            help = true;
            return true;
        }

        if (arg == "--expert")
        {
            expertView = true;
        }
        else if (arg == "--input")
        {
            if (! next (inputPath))
                return false;
        }
        else if (arg == "--plugin")
        {
            if (! next (pluginPath))
                return false;
        }
        else if (arg == "--param" || arg == "-p")
        {
            if (! next (value))
                return false;
            // Assignments are kept as raw text in the order given; neither the name nor the value
            // is checked here.
            assignments.add (value);
        }
        else if (arg == "--scale")
        {
            if (! next (value))
                return false;
            // "--scale 150" gives 150, which lies within 25..800; "--scale 10" parses but is below
            // minScale, so it fails with this message.
            if (! parseNumber (value, guiScalePercent) || guiScalePercent < minScale || guiScalePercent > maxScale)
            {
                error = "--scale takes a percentage from 25 to 800";
                return false;
            }
        }
        else if (arg == "--seconds")
        {
            if (! next (value))
                return false;
            // 0 is allowed, for a picture of an editor that heard nothing; "60.5" parses but is
            // above maxSeconds, so it fails.
            if (! parseNumber (value, playSeconds) || playSeconds < minSeconds || playSeconds > maxSeconds)
            {
                error = "--seconds takes a number of seconds from 0 to 60";
                return false;
            }
        }
        else if (arg.startsWith ("-") && arg.length() > 1)
        {
            // A lone "-" is not taken as an option and falls through to the file names.
            error = "unknown option " + arg + " (--help lists them)";
            return false;
        }
        else
        {
            positional.add (arg);
        }
    }

    // Exactly one plain argument is required: none gives the first message, and "a.png b.png"
    // gives "too many file names: a.png b.png".
    if (positional.size() != 1)
    {
        error = positional.isEmpty() ? "no output file given (--help shows how to use kestra-snapshot)"
                                     : "too many file names: " + positional.joinIntoString (" ");
        return false;
    }

    outputPath = positional[0];
    return true;
}
} // namespace kestrasnapshot
