#include "adbanner/akus10.h"

#include "adbanner/banner/ArtworkManager.h"
#include "adbanner/banner/BannerAdXML.h"
#include "adbanner/banner/BannerImage.h"
#include "adbanner/banner/BannerImpression.h"
#include "adbanner/banner/BannerUpdate.h"
#include "adbanner/support/DetachedThread.h"
#include "adbanner/support/HttpTransfer.h"
#include "adbanner/support/WorkerThread.h"
#include "adbanner/xml/ExportGuard.h"

#include <cstdlib>
#include <memory>
#include <mutex>

#define AKUS10_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

ArtworkManager* Session(void* handle)
{
    return static_cast<ArtworkManager*>(handle);
}

// The next ad of the session, decoded into *image.
int HandOutNext(ArtworkManager& session, BannerAdImage** image)
{
    const auto guard = session.lock();
    BannerAdRecord* record = session.nextAd();
    if (!record)
        return AKUS_NOTHING_TO_DISPLAY;
    return buildBannerImage(session, record, image);
}

void WaitForImpressions()
{
    (void)waitForDetachedThreads(kImpressionWait);
}

// The library stays loaded once loaded (linked -z nodelete): impressions
// still on their way when the host lets the library go keep running its
// code. When the process ends they get the same bounded wait as a release,
// and get it before libcurl's TLS library tears itself down at exit: exit
// handlers run last registered first, so ours is registered only after
// libcurl's global initialisation, which registers the TLS library's.
void WaitForImpressionsAtExit()
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        HttpTransfer transfer;
        transfer.initialize();
        transfer.cleanup();
        (void)std::atexit(WaitForImpressions); // should it fail, the exit just does not wait
    });
}

} // namespace

AKUS10_EXPORT int akusInit(void** handle, const char* sessionName)
{
    if (!handle)
        return AKUS_NULL_HANDLE;
    if (!sessionName)
        return AKUS_FAILED;
    return guardedExport<int>(AKUS_INIT_FAILED, AKUS_FAILED, [&]() -> int {
        WaitForImpressionsAtExit();
        auto session = std::make_unique<ArtworkManager>();
        session->load(sessionName);
        *handle = session.release();
        return AKUS_OK;
    });
}

AKUS10_EXPORT void akusRelease(void* handle)
{
    if (!handle)
        return;
    (void)guardedExport<int>(0, 0, [&]() -> int {
        const std::unique_ptr<ArtworkManager> session(Session(handle));
        // A running update ends at its next step (its picture downloads at
        // once) and is waited for before anything it uses goes away.
        if (WorkerThread* worker = session->getWorkerThread()) {
            worker->requestStop();
            worker->join();
        }
        WaitForImpressions(); // those still stuck then are left to end on their own
        session->save();
        return 0;
    });
}

AKUS10_EXPORT int akusUpdateBannerAds(void* handle, AKQProductVersionList* products,
                                      InstallationInfoCallback installationInfo, void* installationInfoContext,
                                      AdUpdateProgressCallback progress, void* progressContext)
{
    if (!handle)
        return AKUS_NULL_HANDLE;
    return guardedExport<int>(AKUS_FAILED, AKUS_FAILED, [&]() -> int {
        std::unique_ptr<NamedMutexHandle> mark = createNamedMutex(kUpdateMutexName);
        if (!mark)
            return AKUS_UPDATE_RUNNING;
        storeUpdateMark(std::move(mark));
        try {
            ArtworkManager* session = Session(handle);
            auto owned = std::make_unique<WorkerThread>();
            WorkerThread* worker = owned.get();
            session->setWorkerThread(std::move(owned));
            worker->setThreadFunction(&bannerUpdateWorker);
            worker->setParameter(session, "currentSession");
            worker->setParameter(products, "productsToDownloadAds");
            worker->setParameter(reinterpret_cast<void*>(installationInfo), "installationInfoCallback");
            worker->setParameter(installationInfoContext, "installationInfoContext");
            worker->setParameter(reinterpret_cast<void*>(progress), "adUpdateProgressCallback");
            worker->setParameter(progressContext, "adUpdateProgressContext");
            worker->start();
        } catch (...) {
            // No worker took the mark: it ends here, so that the next update may run.
            const NamedMutexHolder unused(takeUpdateMark());
            throw;
        }
        return AKUS_OK;
    });
}

AKUS10_EXPORT int akusGetCachedAdToDisplay(void* handle, AKQProductVersionList* products,
                                           InstallationInfoCallback installationInfo, void* installationInfoContext,
                                           BannerAdImage** image)
{
    if (!handle || !image)
        return AKUS_NULL_HANDLE;
    return guardedExport<int>(AKUS_FAILED, AKUS_FAILED, [&]() -> int {
        ArtworkManager& session = *Session(handle);
        const std::u16string path = session.getXmlPath();
        if (path.empty())
            return AKUS_NOTHING_TO_DISPLAY;
        std::unique_ptr<BannerAdList> list = BannerAdXML::read(path, products, installationInfo, installationInfoContext);
        keepSessionAds(*list, session.getSessionName());
        restorePictureTimes(session, *list);
        session.setAdList(std::move(list));
        return HandOutNext(session, image);
    });
}

AKUS10_EXPORT int akusGetNextAdToDisplay(void* handle, BannerAdImage** image)
{
    if (!handle || !image)
        return AKUS_NULL_HANDLE;
    return guardedExport<int>(AKUS_FAILED, AKUS_FAILED,
                              [&]() -> int { return HandOutNext(*Session(handle), image); });
}

AKUS10_EXPORT void akusDeallocateImage(BannerAdImage* image)
{
    freeBannerImage(image);
}

AKUS10_EXPORT unsigned char akusGetDisplayBannerAds(void* handle, const char* productGuid)
{
    constexpr unsigned char kFailed = AKUS_DISPLAY_FLAG_FAILED;
    if (!handle || !productGuid)
        return kFailed;
    return guardedExport<unsigned char>(kFailed, kFailed, [&]() -> unsigned char {
        return static_cast<unsigned char>(Session(handle)->getDisplayBannerAds(productGuid) & 0xFFu);
    });
}

AKUS10_EXPORT void akusSetDisplayBannerAds(void* handle, const char* productGuid, unsigned char flag)
{
    if (!handle || !productGuid)
        return;
    (void)guardedExport<int>(0, 0, [&]() -> int {
        Session(handle)->setDisplayBannerAds(productGuid, flag);
        return 0;
    });
}
