#pragma once

#include "platform/com/ComPtr.h"
#include "platform/dshow/Interfaces.h"

#include <vector>

// Walking a filter's pins.
namespace platform {

// The filter's pins in its own order, each with a reference.
std::vector<ComPtr<IPin>> PinsOf(IBaseFilter* filter);
PIN_DIRECTION DirectionOf(IPin* pin);
// The filter the pin belongs to, or null.
ComPtr<IBaseFilter> OwnerOf(IPin* pin);
// Whether a live source (ILiveSource) feeds the filter's inputs, directly or
// through other filters.
bool IsFedByLiveSource(IBaseFilter* filter);

} // namespace platform
