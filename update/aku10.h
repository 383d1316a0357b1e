#ifndef UPDATE_AKU10_H
#define UPDATE_AKU10_H

/* The update library aku10: 25 C functions through which a host opens the
 * machine's one update session, fetches the update feed when it changed,
 * asks which installed products have updates, fetches licence texts,
 * downloads installers with progress and cancel, hands them over for
 * installation and keeps the user's update preferences. Lists, records and
 * texts handed out are freed with this library's deallocation functions.
 * Plain C, for hosts written in C. */

#include "platform/akv10/akv10.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
typedef char16_t AkuWideChar;
#else
#include <uchar.h>
typedef char16_t AkuWideChar; /* UTF-16 units, zero-terminated */
#endif

/* Results of the functions that answer an int. */
enum {
    AKU_OK = 0,
    AKU_DOWNLOAD_FAILED = 1,  /* akuSynchronizeServerConfiguration: the feed could not be fetched */
    AKU_SESSION_EXISTS = 2,   /* akuInit: another session is open, here or in another process */
    AKU_LICENSE_FAILED = 3,   /* akuGetGlobalLicenseAgreement: a licence text is missing */
    AKU_NULL_HANDLE = 4,      /* null handle (akuInit: out pointer), or no feed read yet */
    AKU_INIT_FAILED = 5,      /* akuInit: the library's own error; synchronisation: the cache could not be written */
    AKU_FAILED = 6            /* the feed could not be read, or any other failure */
};

typedef enum MandatoryKind { mandatoryNone = 0, mandatoryRelative = 1, mandatoryAbsolute = 2 } MandatoryKind;

/* Statuses of the download callback: started, progress..., then finished or
 * failed (nothing after a cancel). */
enum { downloadStarted = 0, downloadProgress = 1, downloadFinished = 2, downloadFailed = 3 };
/* Statuses of the install callback: started, one product per record, an
 * optional failed, then finished with the number of products handed over. */
enum { installStarted = 0, installProduct = 1, installFinished = 2, installFailed = 3 };

/* One update offer. Every text is the record's own heap copy. */
typedef struct ProductUpdateRecord {
    char* guid;
    char* downloadUrl;
    int32_t downloadSize;
    AkuWideChar* installerPath; /* null until akuDownloadProducts gives one */
    AkuWideChar* title;
    AkuWideChar* descriptionDefault; /* the three descriptions may be null */
    AkuWideChar* descriptionFree;
    AkuWideChar* descriptionPremium;
    AkuWideChar* chosenDescription; /* one of the three above, or null */
    char* locale;
    char* premiumIconUrl; /* may be null */
    char* licenseUrl;
    char* state;
    char* version;
    uint8_t free;
    uint8_t premium;
    uint8_t unused[2];
    char* minFreeUpgradeVersion;
    int32_t mandatory; /* MandatoryKind */
} ProductUpdateRecord;

/* A list always ends in a node whose record and next are both null; an empty
 * list is that node alone. */
typedef struct ProductUpdateList {
    ProductUpdateRecord* record;
    struct ProductUpdateList* next;
} ProductUpdateList;

/* Called once, on the caller's thread, with the feed's products: the host
 * fills in each entry (installed, state, version). */
typedef void (*ProductListCallback)(AKQProductVersionList* list, void* context);
/* Called on the library's worker thread. */
typedef void (*DownloadProgressCallback)(int32_t status, int32_t doneBytes, int32_t totalBytes, void* context);
typedef void (*InstallProgressCallback)(int32_t status, int32_t index, int32_t count, const AkuWideChar* title,
                                        void* context);

int akuInit(void** handle, const char* sessionName);
/* Cancels and waits for a running job, deletes its files, stores the
 * preferences and frees the session. */
void akuRelease(void* handle);
int akuSynchronizeServerConfiguration(void* handle, ProductListCallback callback, void* context);
int akuGetProductList(void* handle, AKQProductVersionList** list);
int akuAreUpdatesAvailable(void* handle, uint8_t* available, AKQProductVersionList* filter, const char* language);
int akuGetAvailableUpdates(void* handle, ProductUpdateList** list, AKQProductVersionList* filter,
                           const char* language);
int akuGetGlobalLicenseAgreement(ProductUpdateList* list, AkuWideChar** text);
void akuDeallocateGlobalLicenseAgreement(AkuWideChar* text);
void akuDownloadProducts(void* handle, ProductUpdateList* list, DownloadProgressCallback callback, void* context);
void akuCancelDownload(void* handle);
void akuInstallProducts(void* handle, ProductUpdateList* list, InstallProgressCallback callback, void* context,
                        const AkuWideChar* launchAfter);
uint8_t akuIsRebootRequired(void* handle);
ProductUpdateList* akuAllocateProductUpdateList(void);
/* Frees the records with their texts and installer paths, and the nodes. */
void akuDeallocateProductUpdateList(ProductUpdateList* list);
ProductUpdateRecord* akuGetProductUpdateRecord(const char* guid, const char* state, const char* locale,
                                               ProductUpdateList* list);
void akuAddProductUpdateListElement(const ProductUpdateRecord* record, ProductUpdateList* list);
int akuCountUpdatesAvailable(ProductUpdateList* list);
int akuGetTotalInstallationBytes(ProductUpdateList* list);
int akuGetWaitToUpdatePreference(void* handle);
void akuSetWaitToUpdatePreference(void* handle, int days);
uint8_t akuIsItTimeToUpdate(void* handle);
uint8_t akuGetAlwaysCheckForNewVersionOnStartup(void* handle);
void akuSetAlwaysCheckForNewVersionOnStartup(void* handle, uint8_t value);
int akuGetUpgradeLanguagePreference(void* handle);
void akuSetUpgradeLanguagePreference(void* handle, int value);

#ifdef __cplusplus
}
#endif

#endif
