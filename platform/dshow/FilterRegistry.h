#pragma once

#include "platform/dshow/Interfaces.h"

#include <string>
#include <utility>
#include <vector>

// What a filter module tells about its filters when it registers, and what
// the graph reads back to choose filters for Connect and Render: class id,
// name, merit and each pin's direction and media types. Filters of modules
// are kept in the registry stand-in; the system's own filters are listed by
// SystemClasses.cpp.
namespace platform {

struct REGPINTYPES {
    const GUID* clsMajorType;
    const GUID* clsMinorType;
};
using AMOVIESETUP_MEDIATYPE = REGPINTYPES;

struct AMOVIESETUP_PIN {
    LPCWSTR strName;
    BOOL bRendered;
    BOOL bOutput;
    BOOL bZero;
    BOOL bMany;
    const CLSID* clsConnectsToFilter;
    LPCWSTR strConnectsToPin;
    unsigned nMediaTypes;
    const AMOVIESETUP_MEDIATYPE* lpMediaType;
};

struct AMOVIESETUP_FILTER {
    const CLSID* clsID;
    LPCWSTR strName;
    DWORD dwMerit;
    unsigned nPins;
    const AMOVIESETUP_PIN* lpPin;
};

struct RegisteredPin {
    bool output = false;
    std::vector<std::pair<GUID, GUID>> types; // major, minor; GUID_NULL matches any
};

struct RegisteredFilter {
    CLSID clsid{};
    std::u16string name;
    DWORD merit = 0;
    std::vector<RegisteredPin> pins;

    // Whether an input pin takes a type of this major and minor type.
    bool AcceptsInput(const GUID& major, const GUID& minor) const;
};

// Writes the filter's record below HKEY_LOCAL_MACHINE "SOFTWARE\Classes"
// (a module's DllRegisterServer calls it beside RegisterInprocServer).
HRESULT RegisterFilterSetup(const AMOVIESETUP_FILTER& filter);
HRESULT UnregisterFilterSetup(const CLSID& clsid);

// DllRegisterServer's whole work for a module of one filter class: the class
// as an in-process server at the path of the module holding
// `moduleAddress` (a function of the module), then its filter record.
HRESULT RegisterFilterModule(const void* moduleAddress, const std::string& progId, const std::string& description,
                             const AMOVIESETUP_FILTER& filter);
// DllUnregisterServer's: both removed.
HRESULT UnregisterFilterModule(const CLSID& clsid, const std::string& progId);

// The filters modules registered; records that cannot be read are skipped.
std::vector<RegisteredFilter> ReadRegisteredFilters();

} // namespace platform
