/*
 * Exports the entry points through which the COM layer creates, registers and unregisters the
 * QuickTime source filter. Creation goes through a class factory that accepts this one CLSID, and
 * registering and unregistering name the same CLSID and program id, so that one undoes the other.
 */
#include "filters/cinebridge/QuickTimeSourceFilter.h"
#include "platform/dshow/ClassFactory.h"
#include "platform/dshow/FilterRegistry.h"

// Cinebridge.so: the movie source's module.
using namespace platform;

namespace {

// The flags describe an output pin that is not rendered and of which a filter may have none or
// several; no media types are listed.
const AMOVIESETUP_PIN kPins[] = {{u"Output", 0, 1, 1, 1, nullptr, nullptr, 0, nullptr}};
const AMOVIESETUP_FILTER kFilter = {&CLSID_QuickTimeSourceFilter, u"QORV QuickTime Source Filter", MERIT_NORMAL, 1,
                                    kPins};
const char kProgId[] = "Cinebridge.QuickTimeSource";

} // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    return GetFilterClassObject(clsid, CLSID_QuickTimeSourceFilter, &cinebridge::CreateQuickTimeSourceFilter, iid,
                                object);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer()
{
    return RegisterFilterModule(reinterpret_cast<const void*>(&DllRegisterServer), kProgId,
                                "QORV QuickTime Source Filter", kFilter);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer()
{
    return UnregisterFilterModule(CLSID_QuickTimeSourceFilter, kProgId);
}

// The module stays loaded once loaded (the COM layer keeps it).
extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow()
{
    return S_FALSE;
}
