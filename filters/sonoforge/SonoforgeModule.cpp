#include "filters/sonoforge/Mp3EncoderFilter.h"
#include "platform/dshow/ClassFactory.h"
#include "platform/dshow/FilterRegistry.h"

// Sonoforge.so: the MP3 encoder's module.
using namespace platform;

namespace {

const REGPINTYPES kInputTypes[] = {{&MEDIATYPE_Audio, &MEDIASUBTYPE_PCM}};
const REGPINTYPES kOutputTypes[] = {{&MEDIATYPE_Audio, &MEDIASUBTYPE_MPEG1AudioPayload}};
const AMOVIESETUP_PIN kPins[] = {
    {u"Input", 0, 0, 0, 0, nullptr, nullptr, 1, kInputTypes},
    {u"Output", 0, 1, 0, 0, nullptr, nullptr, 1, kOutputTypes},
};
// Added by class id only, never picked for a connection.
const AMOVIESETUP_FILTER kFilter = {&CLSID_Mp3EncoderFilter, u"QORV Audio Encoder", MERIT_DO_NOT_USE, 2, kPins};
const char kProgId[] = "Sonoforge.Mp3Encoder";

} // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    return GetFilterClassObject(clsid, CLSID_Mp3EncoderFilter, &sonoforge::CreateMp3EncoderFilter, iid, object);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer()
{
    return RegisterFilterModule(reinterpret_cast<const void*>(&DllRegisterServer), kProgId, "WAV Dest", kFilter);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer()
{
    return UnregisterFilterModule(CLSID_Mp3EncoderFilter, kProgId);
}

// The module stays loaded once loaded (the COM layer keeps it).
extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow()
{
    return S_FALSE;
}
