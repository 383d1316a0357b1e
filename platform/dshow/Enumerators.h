#pragma once

#include "platform/dshow/Interfaces.h"
#include "platform/dshow/MediaType.h"

#include <vector>

// Enumerators over a snapshot taken when they are made: pins of a filter,
// media types of a pin, filters of a graph. Each holds a reference on every
// object it lists.
namespace platform {

IEnumPins* CreatePinEnumerator(const std::vector<IPin*>& pins);
IEnumMediaTypes* CreateMediaTypeEnumerator(const std::vector<CMediaType>& types);
IEnumFilters* CreateFilterEnumerator(const std::vector<IBaseFilter*>& filters);

} // namespace platform
