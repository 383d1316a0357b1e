#pragma once

#include "platform/dshow/FilterRegistry.h"

#include <vector>

// The classes the platform itself provides, as an installed system would
// have them registered: the filter graph and the system's filters. Media
// code creates classes through CoCreateMediaInstance, which knows these and
// asks COM (the registry stand-in) for every other class.
namespace platform {

HRESULT CoCreateMediaInstance(REFCLSID clsid, IUnknown* outer, std::uint32_t context, REFIID iid, void** object);

// The class of the source filter a graph reads a file with, by its name: an
// AVI file is a byte stream for the AVI splitter (the asynchronous reader),
// every other file goes to the demultiplexing source.
const CLSID& FileSourceClass(LPCWSTR file);

// The system's filters with their registration (name, merit, pins), for the
// graph's choice of filters.
const std::vector<RegisteredFilter>& SystemFilters();

} // namespace platform
