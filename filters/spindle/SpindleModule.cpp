/*
 * Exports the COM entry points through which a host gets the MP3 source's class object and adds or
 * removes its registration. The constant tables describe the filter and its output type for
 * DllRegisterServer, while creation goes through CreateMp3SourceFilter.
 */
#include "filters/spindle/Mp3SourceFilter.h"
#include "platform/dshow/ClassFactory.h"
#include "platform/dshow/FilterRegistry.h"

// Spindle.so: the MP3 frame source's module.
using namespace platform;

namespace {

const REGPINTYPES kOutputTypes[] = {{&MEDIATYPE_Audio, &MEDIASUBTYPE_MPEG1AudioPayload}};
const AMOVIESETUP_PIN kPins[] = {{u"Output", 0, 1, 1, 1, nullptr, nullptr, 1, kOutputTypes}};
// MERIT_DO_NOT_USE keeps automatic graph building from choosing this filter; a host has to ask for
// it by its class ID.
const AMOVIESETUP_FILTER kFilter = {&CLSID_Mp3SourceFilter, u"QORV MP3 Source Filter", MERIT_DO_NOT_USE, 1, kPins};
const char kProgId[] = "Spindle.Mp3Source";

} // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    return GetFilterClassObject(clsid, CLSID_Mp3SourceFilter, &spindle::CreateMp3SourceFilter, iid, object);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer()
{
    return RegisterFilterModule(reinterpret_cast<const void*>(&DllRegisterServer), kProgId, "QORV MP3 Source Filter",
                                kFilter);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer()
{
    return UnregisterFilterModule(CLSID_Mp3SourceFilter, kProgId);
}

// The module stays loaded once loaded (the COM layer keeps it).
extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow()
{
    return S_FALSE;
}
