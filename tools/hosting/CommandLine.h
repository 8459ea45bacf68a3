#pragma once

// The command-line reading that the tools share.

#include <juce_core/juce_core.h>

namespace kestratools
{
/** The program's arguments after its name, as UTF-8 text. */
inline juce::StringArray argumentsOf (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::CharPointer_UTF8 (argv[i]));
    return args;
}

/** Takes the value that follows the option at `index` (moving `index` onto
    it); false, with `error` saying so, when the option is the last argument. */
inline bool takeOptionValue (const juce::StringArray& args, int& index, juce::String& value, juce::String& error)
{
    if (index + 1 >= args.size())
    {
        error = args[index] + " needs a value";
        return false;
    }

    value = args[++index];
    return true;
}
} // namespace kestratools
