/*
 * Exports the COM entry points through which a host creates, registers and unregisters one decoder
 * filter. DllGetClassObject serves a class object built around CreateZepaDecoderFilter, and
 * DllRegisterServer hands over the static tables, which point from filter to pins to media types.
 */
#include "platform/dshow/ClassFactory.h"
#include "platform/dshow/FilterFactory.h"
#include "platform/dshow/FilterRegistry.h"
#include "platform/dshow/ZepaInterfaces.h"
#include "platform/dshow/filters/DecoderFilter.h"
#include "platform/dshow/filters/FFmpeg.h"

// ZepAdec.so: the decoder of 'zepa' video, which is MPEG-4 Part 2 inside.
using namespace platform;

namespace {

const REGPINTYPES kInputTypes[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_ZEPA}};
const REGPINTYPES kOutputTypes[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_I420}, {&MEDIATYPE_Video, &MEDIASUBTYPE_RGB32}};
// The second flag marks the output pin. The number before each type table is its length and must
// change with it.
const AMOVIESETUP_PIN kPins[] = {
    {u"Input", 0, 0, 0, 0, nullptr, nullptr, 1, kInputTypes},
    {u"Output", 0, 1, 0, 0, nullptr, nullptr, 2, kOutputTypes},
};
const AMOVIESETUP_FILTER kFilter = {&CLSID_ZepaDecoder, u"ZepA Video Decoder", MERIT_NORMAL, 2, kPins};

// The shared DecoderFilter is narrowed here: the lambda limits its input to the one subtype, and
// the codec id tells it to decode that as MPEG-4.
HRESULT CreateZepaDecoderFilter(IBaseFilter** filter)
{
    return MakeFilter<DecoderFilter>(
        filter, CLSID_ZepaDecoder, [](const CMediaType& type) { return type.subtype == MEDIASUBTYPE_ZEPA; },
        static_cast<int>(AV_CODEC_ID_MPEG4));
}

} // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    return GetFilterClassObject(clsid, CLSID_ZepaDecoder, &CreateZepaDecoderFilter, iid, object);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer()
{
    return RegisterFilterModule(reinterpret_cast<const void*>(&DllRegisterServer), "Zepa.VideoDecoder", "ZepA Video Decoder", kFilter);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer()
{
    return UnregisterFilterModule(CLSID_ZepaDecoder, "Zepa.VideoDecoder");
}
