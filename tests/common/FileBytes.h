#pragma once

// A file's bytes as they lie, for tests that check a file was left (or kept)
// byte for byte. Header-only, so that the host tests can use it with their
// own JUCE.

#include <juce_core/juce_core.h>

#include <string>

namespace kestra_test
{
/** The file's bytes, or "<missing>" when it cannot be read. */
inline std::string bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes))
        return "<missing>";

    return std::string (static_cast<const char*> (bytes.getData()), bytes.getSize());
}
} // namespace kestra_test
