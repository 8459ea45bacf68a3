#include "platform/UserFolders.h"

namespace zelk::platform
{
juce::File getRoamingAppDataFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}
} // namespace zelk::platform
