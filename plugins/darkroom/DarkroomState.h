#pragma once

#include "media/plugins/PluginProtocol.h"

#include <cstdint>

// What Darkroom keeps for the whole process besides its sessions.
namespace darkroom {

// The host's request callback; null until PC_SetAppCallback.
PluginCallbackProc HostCallback();
// The fast-decode setting byte: 1 (linear interpolation) or 0.
std::uint8_t& FastDecode();

} // namespace darkroom
