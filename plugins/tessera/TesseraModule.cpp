#include "plugins/tessera/TesseraModule.h"

#include "platform/com/ComPtr.h"
#include "platform/dshow/MediaFilterInterfaces.h"
#include "platform/dshow/SystemClasses.h"
#include "plugins/tessera/DefaultArt.h"

#include <atomic>

using namespace platform;

namespace tessera {

namespace {

std::atomic<long> g_locks{0};

// The probe and its lock live as long as the process: per-use instances may
// ask for the probe on any thread while the loaded instance shuts down.
struct QuickTimeProbe {
    std::mutex lock;
    ComPtr<IBaseFilter> source;
};

QuickTimeProbe& Probe()
{
    static QuickTimeProbe* const probe = new QuickTimeProbe; // never destroyed
    return *probe;
}

} // namespace

void LockModule()
{
    ++g_locks;
}

void UnlockModule()
{
    --g_locks;
}

long ModuleLockCount()
{
    return g_locks.load();
}

HRESULT EnsureQuickTimeSource()
{
    QuickTimeProbe& probe = Probe();
    const std::lock_guard guard(probe.lock);
    if (probe.source)
        return S_OK;
    ComPtr<IBaseFilter> source;
    const HRESULT hr =
        CoCreateMediaInstance(CLSID_QuickTimeSourceFilter, nullptr, CLSCTX_ALL, IID_IBaseFilter, source.OutVoid());
    if (FAILED(hr))
        return hr;
    if (!source)
        return E_POINTER;
    probe.source = source;
    return S_OK;
}

void ReleaseQuickTimeSource()
{
    QuickTimeProbe& probe = Probe();
    ComPtr<IBaseFilter> released;
    {
        const std::lock_guard guard(probe.lock);
        released = std::move(probe.source);
    }
}

const Bitmap32& AudioPicture()
{
    static const Bitmap32 picture = DrawAudioArt();
    return picture;
}

const Bitmap32& NoPreviewPicture()
{
    static const Bitmap32 picture = DrawNoPreviewArt();
    return picture;
}

} // namespace tessera
