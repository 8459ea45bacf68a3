#pragma once

#include <cstddef>

namespace zelk::platform
{
/** The largest state that the plug-in reads, in bytes: a state chunk from
    the host or a preset file. A state is a few kilobytes; anything near
    this is not a state. The state reader refuses anything larger, and the
    plug-in's format client collects no more than this (and its own small
    trailer) of a host's stream, which may never end. */
inline constexpr std::size_t maxStateBytes = 16u << 20;
} // namespace zelk::platform
