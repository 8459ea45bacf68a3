#pragma once

// The one place where tests write what they paint: a PNG copy in the folder
// named by KESTRA_TEST_PICTURES, so that a widget can be looked at as well as
// probed. Without the variable nothing is written; a copy that cannot be
// written fails no test.

#include <juce_graphics/juce_graphics.h>

namespace kestra_test
{
/** Writes the image as <name>.png into the folder KESTRA_TEST_PICTURES names
    (made when missing), replacing an older copy of that name. */
inline void keepPicture (const juce::Image& image, const juce::String& name)
{
    const auto folderName = juce::SystemStats::getEnvironmentVariable ("KESTRA_TEST_PICTURES", {});

    if (folderName.isEmpty())
        return;

    const juce::File folder (folderName);
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    file.deleteFile();

    if (juce::FileOutputStream out (file); out.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace kestra_test
