/*
 * Decides whether the plug-in runs inside REAPER, trusting JUCE's host detection first, then
 * falling back to the host executable's file name.
 */
#include "platform/HostCheck.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace zelk::platform
{
bool isReaperHost()
{
    if (juce::PluginHostType().isReaper())
        return true;

    const auto hostPath = juce::File::getSpecialLocation (juce::File::hostApplicationPath);
    return hostPath.getFileName().containsIgnoreCase ("reaper");
}
} // namespace zelk::platform
