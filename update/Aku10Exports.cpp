/*
 * Offers the product updater as plain C functions around an opaque handle. akuInit makes the
 * handle and akuRelease ends it; between them the handle's session fetches the feed, decides which
 * updates apply, and downloads and installs them. The product table comes from
 * akuSynchronizeServerConfiguration, and the product and update queries fail while there is none.
 * Update lists are separate from the session and are made, searched and freed by their own
 * functions. Null handles are answered with an error code, a default or no action, and much of the
 * work runs inside guardedExport, which supplies the failure codes.
 */
#include "update/aku10.h"

#include "adbanner/support/NamedMutex.h"
#include "adbanner/xml/ExportGuard.h"
#include "update/session/LicenseAgreement.h"
#include "update/session/ProductTable.h"
#include "update/session/UpdateDecision.h"
#include "update/session/UpdateFeed.h"
#include "update/session/UpdateInstaller.h"
#include "update/session/UpdateList.h"
#include "update/session/UpdateSession.h"

#include <cstdlib>
#include <ctime>
#include <memory>

// C linkage keeps the names unmangled, and default visibility exports them even from a library
// built with hidden symbols.
#define AKU10_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr const char* kSessionMutexName = "ZepaProductUpdate";

// What a handle points at: the session and the machine-wide mark that keeps
// a second one out while it lives.
struct SessionHandle {
    // Members are destroyed in reverse order, so the session goes before the mark that guards it.
    std::unique_ptr<NamedMutexHandle> mark;
    std::unique_ptr<UpdateSession> session;
};

UpdateSession& Session(void* handle)
{
    // The handle must come from akuInit and not be null; the callers test it first.
    return *static_cast<SessionHandle*>(handle)->session;
}

std::int64_t Now()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}

} // namespace

AKU10_EXPORT int akuInit(void** handle, const char* sessionName)
{
    if (!handle)
        return AKU_NULL_HANDLE;
    // The mark is taken before a session exists, so a second caller is turned away without loading
    // anything.
    std::unique_ptr<NamedMutexHandle> mark = createNamedMutex(kSessionMutexName);
    if (!mark)
        return AKU_SESSION_EXISTS;
    // On failure the mark ends with the holder here, before the result is returned.
    auto holder = std::make_unique<SessionHandle>();
    holder->mark = std::move(mark);
    // The lambda itself can only return AKU_OK; any other result comes from the guard.
    const int result = guardedExport<int>(AKU_INIT_FAILED, AKU_FAILED, [&]() -> int {
        holder->session = std::make_unique<UpdateSession>();
        holder->session->load(sessionName ? sessionName : "");
        return AKU_OK;
    });
    if (result != AKU_OK) {
        // Closed here so that a later akuInit can try again. The caller's handle is not written on
        // this path.
        closeNamedMutex(holder->mark.get());
        return result;
    }
    *handle = holder.release();
    return AKU_OK;
}

AKU10_EXPORT void akuRelease(void* handle)
{
    if (!handle)
        return;
    // Takes back the ownership akuInit gave away: the holder is deleted on return, and the handle
    // must not be used again.
    const std::unique_ptr<SessionHandle> holder(static_cast<SessionHandle*>(handle));
    (void)guardedExport<int>(0, 0, [&]() -> int {
        // A running job stops and is waited for before the session goes.
        holder->session->installer().cancel();
        holder->session->dropSettings();
        holder->session.reset();
        return 0;
    });
    // The mark is given up last, so no new session can begin while this one is still stopping.
    closeNamedMutex(holder->mark.get());
}

AKU10_EXPORT int akuSynchronizeServerConfiguration(void* handle, ProductListCallback callback, void* context)
{
    if (!handle)
        return AKU_NULL_HANDLE;
    return guardedExport<int>(AKU_FAILED, AKU_FAILED, [&]() -> int {
        UpdateSession& session = Session(handle);
        // A failed fetch returns its own code and leaves the present table in place.
        const int fetched = session.synchronizeFeed();
        if (fetched != AKU_OK)
            return fetched;
        session.replaceTable(readUpdateFeed(session.getXmlPath()));
        if (callback)
            callback(session.table()->versions(), context);
        return AKU_OK;
    });
}

AKU10_EXPORT int akuGetProductList(void* handle, AKQProductVersionList** list)
{
    if (!handle || !Session(handle).table())
        return AKU_NULL_HANDLE;
    if (!list)
        return AKU_NULL_HANDLE;
    *list = Session(handle).table()->versions();
    return AKU_OK;
}

AKU10_EXPORT int akuGetAvailableUpdates(void* handle, ProductUpdateList** list, AKQProductVersionList* filter,
                                        const char* language)
{
    if (!handle || !Session(handle).table())
        return AKU_NULL_HANDLE;
    if (!list)
        return AKU_NULL_HANDLE;
    return guardedExport<int>(AKU_FAILED, AKU_FAILED, [&]() -> int {
        UpdateSession& session = Session(handle);
        ProductUpdateList* result =
            decideUpdates(*session.table(), filter, language, session.getUpgradeLanguagePreference());
        // No result still counts as success, and *list is then not written. Callers should set it
        // to null beforehand, as akuAreUpdatesAvailable does.
        if (result)
            *list = result;
        return AKU_OK;
    });
}

AKU10_EXPORT int akuAreUpdatesAvailable(void* handle, uint8_t* available, AKQProductVersionList* filter,
                                        const char* language)
{
    if (!handle)
        return AKU_NULL_HANDLE;
    ProductUpdateList* list = nullptr;
    const int result = akuGetAvailableUpdates(handle, &list, filter, language);
    // The flag is written on failure too, as 0, so the caller never reads a stale value; the
    // reason is in the returned code.
    if (available)
        *available = result == AKU_OK && countUpdateRecords(list) > 0 ? 1 : 0;
    // The list served only for counting and belongs to this call, so it is freed here.
    freeUpdateList(list);
    return result;
}

AKU10_EXPORT int akuGetGlobalLicenseAgreement(ProductUpdateList* list, AkuWideChar** text)
{
    if (!text)
        return AKU_LICENSE_FAILED;
    return guardedExport<int>(AKU_LICENSE_FAILED, AKU_LICENSE_FAILED, [&]() -> int { return fetchLicenseTexts(list, text); });
}

AKU10_EXPORT void akuDeallocateGlobalLicenseAgreement(AkuWideChar* text)
{
    // The text must be a block from malloc or null, which free ignores.
    std::free(text);
}

AKU10_EXPORT void akuDownloadProducts(void* handle, ProductUpdateList* list, DownloadProgressCallback callback,
                                      void* context)
{
    if (!handle)
        return;
    const int result = guardedExport<int>(AKU_FAILED, AKU_FAILED, [&]() -> int {
        Session(handle).installer().download(list, callback, context);
        return AKU_OK;
    });
    // A download that could not even start still ends with its last report.
    if (result != AKU_OK && callback) {
        // The start is reported before the failure, so a caller that prepares on the first report
        // gets both in order.
        callback(downloadStarted, 0, 0, context);
        callback(downloadFailed, 0, 0, context);
    }
}

AKU10_EXPORT void akuCancelDownload(void* handle)
{
    if (handle)
        Session(handle).installer().cancel();
}

AKU10_EXPORT void akuInstallProducts(void* handle, ProductUpdateList* list, InstallProgressCallback callback,
                                     void* context, const AkuWideChar* launchAfter)
{
    if (!handle) {
        if (callback)
            callback(installFailed, 0, 0, nullptr, context);
        return;
    }
    const int result = guardedExport<int>(AKU_FAILED, AKU_FAILED, [&]() -> int {
        // A null launchAfter becomes an empty string, because a std::u16string can't be built from
        // a null pointer.
        Session(handle).installer().install(list, callback, context,
                                            launchAfter ? std::u16string(launchAfter) : std::u16string());
        return AKU_OK;
    });
    if (result != AKU_OK && callback) {
        callback(installFailed, 0, 0, nullptr, context);
        callback(installFinished, 0, 0, nullptr, context);
    }
}

AKU10_EXPORT uint8_t akuIsRebootRequired(void* handle)
{
    return handle && Session(handle).installer().rebootRequired() ? 1 : 0;
}

AKU10_EXPORT ProductUpdateList* akuAllocateProductUpdateList(void)
{
    // An exception must not pass into a C caller, so a failed allocation comes back as null.
    try {
        return newUpdateList();
    } catch (...) {
        return nullptr;
    }
}

AKU10_EXPORT void akuDeallocateProductUpdateList(ProductUpdateList* list)
{
    freeUpdateList(list);
}

AKU10_EXPORT ProductUpdateRecord* akuGetProductUpdateRecord(const char* guid, const char* state, const char* locale,
                                                            ProductUpdateList* list)
{
    return findUpdateRecord(guid, state, locale, list);
}

AKU10_EXPORT void akuAddProductUpdateListElement(const ProductUpdateRecord* record, ProductUpdateList* list)
{
    if (!record || !list)
        return;
    try {
        appendRecordCopy(*record, list);
    } catch (...) {
        // Out of memory: the list stays as it was.
    }
}

AKU10_EXPORT int akuCountUpdatesAvailable(ProductUpdateList* list)
{
    return countUpdateRecords(list);
}

AKU10_EXPORT int akuGetTotalInstallationBytes(ProductUpdateList* list)
{
    // Summed in 64 bits and capped at the end: three downloads of 1,000,000,000 bytes make
    // 3,000,000,000, which is returned as INT32_MAX, 2,147,483,647. The walk stops at the first
    // node without a record, so an empty list gives 0.
    std::int64_t total = 0;
    for (; list && list->record; list = list->next)
        total += list->record->downloadSize;
    return total > INT32_MAX ? INT32_MAX : static_cast<int>(total);
}

AKU10_EXPORT int akuGetWaitToUpdatePreference(void* handle)
{
    return handle ? Session(handle).getWaitToUpdatePreference() : 0;
}

AKU10_EXPORT void akuSetWaitToUpdatePreference(void* handle, int days)
{
    // The present time goes along with the days, on the same clock akuIsItTimeToUpdate asks with.
    if (handle)
        Session(handle).setWaitToUpdatePreference(days, Now());
}

AKU10_EXPORT uint8_t akuIsItTimeToUpdate(void* handle)
{
    // A null handle answers yes, so a caller without a session isn't kept from checking.
    return !handle || Session(handle).isItTimeToUpdate(Now()) ? 1 : 0;
}

AKU10_EXPORT uint8_t akuGetAlwaysCheckForNewVersionOnStartup(void* handle)
{
    return !handle || Session(handle).getAlwaysCheckForNewVersionOnStartup() ? 1 : 0;
}

AKU10_EXPORT void akuSetAlwaysCheckForNewVersionOnStartup(void* handle, uint8_t value)
{
    // Any value other than 0 counts as on.
    if (handle)
        Session(handle).setAlwaysCheckForNewVersionOnStartup(value != 0);
}

AKU10_EXPORT int akuGetUpgradeLanguagePreference(void* handle)
{
    return handle ? Session(handle).getUpgradeLanguagePreference() : 0;
}

AKU10_EXPORT void akuSetUpgradeLanguagePreference(void* handle, int value)
{
    if (handle)
        Session(handle).setUpgradeLanguagePreference(value);
}
