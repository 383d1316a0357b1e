/*
 * Exports the COM entry points of the encoder's module: one serves the class object that creates
 * the filter, the others add and remove its registration. The static tables describe the filter
 * for registration, with one I420 input pin and one output pin of the 'zepa' subtype.
 */
#include "platform/dshow/ClassFactory.h"
#include "platform/dshow/FilterRegistry.h"
#include "platform/dshow/zepa/ZepaEncoder.h"

// zepaenc.so: the video encoder's module.
using namespace platform;

namespace {

const REGPINTYPES kInputTypes[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_I420}};
const REGPINTYPES kOutputTypes[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_ZEPA}};
// The registration reads these through pointers, so pin and type tables have static lifetime, and
// the stated counts must equal their lengths.
const AMOVIESETUP_PIN kPins[] = {
    {u"Input", 0, 0, 0, 0, nullptr, nullptr, 1, kInputTypes},
    {u"Output", 0, 1, 0, 0, nullptr, nullptr, 1, kOutputTypes},
};
// Added by class id only, never picked for a connection.
const AMOVIESETUP_FILTER kFilter = {&CLSID_ZepaEncoder, u"ZepA Video Encoder", MERIT_DO_NOT_USE, 2, kPins};

} // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    return GetFilterClassObject(clsid, CLSID_ZepaEncoder, &CreateZepaEncoderFilter, iid, object);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer()
{
    return RegisterFilterModule(reinterpret_cast<const void*>(&DllRegisterServer), "Zepa.VideoEncoder", "ZepA Video Encoder", kFilter);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer()
{
    return UnregisterFilterModule(CLSID_ZepaEncoder, "Zepa.VideoEncoder");
}
