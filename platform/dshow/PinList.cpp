/*
 * Lists a filter's pins and follows connected input pins upstream to look for a live source. The
 * search goes from each input to its peer pin, then to the filter that owns the peer, and repeats
 * from there. References are held in ComPtr throughout the walk.
 */
#include "platform/dshow/PinList.h"

namespace platform {

namespace {

// Chains of filters are a few deep; the bound only guards the walk.
constexpr int kMaxUpstreamDepth = 16;

bool IsFedByLiveSource(IBaseFilter* filter, int depth)
{
    for (const ComPtr<IPin>& pin : PinsOf(filter)) {
        ComPtr<IPin> peer;
        if (DirectionOf(pin.Get()) != PINDIR_INPUT || FAILED(pin->ConnectedTo(peer.Out())) || !peer)
            continue;
        const ComPtr<IBaseFilter> upstream = OwnerOf(peer.Get());
        if (!upstream)
            continue;
        ComPtr<IUnknown> live;
        if (SUCCEEDED(upstream->QueryInterface(IID_ILiveSource, live.OutVoid())) && live)
            return true;
        // The depth starts at 0, so the search looks at most 17 filters up a chain, and the bound
        // also ends a walk around a loop.
        if (depth < kMaxUpstreamDepth && IsFedByLiveSource(upstream.Get(), depth + 1))
            return true;
    }
    return false;
}

} // namespace

std::vector<ComPtr<IPin>> PinsOf(IBaseFilter* filter)
{
    std::vector<ComPtr<IPin>> pins;
    ComPtr<IEnumPins> pinEnum;
    if (FAILED(filter->EnumPins(pinEnum.Out())) || !pinEnum)
        return pins;
    IPin* pin = nullptr;
    // Next returns each pin with a reference, which Attach takes over without adding another.
    while (pinEnum->Next(1, &pin, nullptr) == S_OK)
        pins.push_back(ComPtr<IPin>::Attach(pin));
    return pins;
}

PIN_DIRECTION DirectionOf(IPin* pin)
{
    PIN_DIRECTION dir = PINDIR_INPUT;
    (void)pin->QueryDirection(&dir);
    return dir;
}

ComPtr<IBaseFilter> OwnerOf(IPin* pin)
{
    PIN_INFO info{};
    if (FAILED(pin->QueryPinInfo(&info)))
        return nullptr;
    // QueryPinInfo adds a reference to pFilter for the caller, and Attach takes it over.
    return ComPtr<IBaseFilter>::Attach(info.pFilter);
}

bool IsFedByLiveSource(IBaseFilter* filter)
{
    return IsFedByLiveSource(filter, 0);
}

} // namespace platform
