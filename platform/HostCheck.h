#pragma once

namespace zelk::platform
{
/** True when the host is REAPER: JUCE's own check, or on systems where JUCE
    does not recognise it, a host executable whose name contains "reaper" in
    any case. */
[[nodiscard]] bool isReaperHost();
} // namespace zelk::platform
