#ifndef ADBANNER_AKUS10_H
#define ADBANNER_AKUS10_H

/* The banner library akus10: eight C functions through which a host opens a
 * banner session named by a product GUID, updates the banner feed and
 * pictures in the background, takes one decoded banner at a time with its
 * click areas, and switches banners off per product. Every picture handed
 * out is freed with akusDeallocateImage. Plain C, for hosts written in C. */

#include "platform/akv10/akv10.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Results of the functions that answer an int. */
enum {
    AKUS_OK = 0,
    AKUS_UPDATE_RUNNING = 2,     /* akusUpdateBannerAds: an update runs already, here or in another process */
    AKUS_NOTHING_TO_DISPLAY = 3, /* no feed path, no ad, or the chosen picture is missing or undecodable */
    AKUS_NULL_HANDLE = 4,        /* the handle (akusInit: the out pointer) is null */
    AKUS_INIT_FAILED = 5,        /* akusInit: the library's own error while the session was made */
    AKUS_FAILED = 6              /* any other failure */
};

/* akusGetDisplayBannerAds's answer for a null handle or a failure. */
#define AKUS_DISPLAY_FLAG_FAILED 255

/* The statuses of an update's progress callback: started, then exactly one
 * of succeeded and failed. */
enum { AKUS_UPDATE_STARTED = 0, AKUS_UPDATE_SUCCEEDED = 1, AKUS_UPDATE_FAILED = 2 };

/* One click area, in pixels of the picture, and its link. */
typedef struct HotSpotRecord {
    int32_t xOffset;
    int32_t yOffset;
    int32_t width;
    int32_t height;
    char* url; /* zero-terminated */
} HotSpotRecord;

/* The click areas of a picture in the feed's order. */
typedef struct HotSpotNode {
    HotSpotRecord* hotSpot;
    struct HotSpotNode* next; /* null at the end */
} HotSpotNode;

/* A decoded banner: height rows from the top down, each exactly width * 3
 * bytes (no padding), each pixel blue, green, red. */
typedef struct BannerAdImage {
    int32_t width;
    int32_t height;
    unsigned char* pixels;
    HotSpotNode* hotSpots; /* null when the picture has no click areas */
} BannerAdImage;

/* Fills in the one entry of `list` (installed flag, state, locale) for the
 * product whose GUID it holds; called on the thread that reads the feed,
 * once for every product test and display condition. */
typedef void (*InstallationInfoCallback)(AKQProductVersionList* list, void* context);
/* Told an update's statuses, on the update's own thread. */
typedef void (*AdUpdateProgressCallback)(int32_t status, void* context);

/* Opens the session named `sessionName` (the product GUID whose ads it
 * shows) and stores its handle in *handle. */
int akusInit(void** handle, const char* sessionName);
/* Stops a running update and waits for it, waits (bounded) for the banner
 * impressions still being sent, stores the session and frees it. Never call
 * it from a callback of that session's update other than its final status. */
void akusRelease(void* handle);
/* Starts an update and answers at once; its outcome arrives through
 * `progress`. The product list, callbacks and contexts stay valid until the
 * progress callback has been told 1 or 2. */
int akusUpdateBannerAds(void* handle, AKQProductVersionList* products, InstallationInfoCallback installationInfo,
                        void* installationInfoContext, AdUpdateProgressCallback progress, void* progressContext);
/* Reads the cached feed again and hands out the next banner. */
int akusGetCachedAdToDisplay(void* handle, AKQProductVersionList* products, InstallationInfoCallback installationInfo,
                             void* installationInfoContext, BannerAdImage** image);
/* The next banner of the session, in turn. */
int akusGetNextAdToDisplay(void* handle, BannerAdImage** image);
/* Frees a picture with its click areas; null is ignored. */
void akusDeallocateImage(BannerAdImage* image);
/* The product's display flag (1 when never set), AKUS_DISPLAY_FLAG_FAILED
 * for a null handle or GUID. */
unsigned char akusGetDisplayBannerAds(void* handle, const char* productGuid);
/* 0 stops every banner of the product. */
void akusSetDisplayBannerAds(void* handle, const char* productGuid, unsigned char flag);

#ifdef __cplusplus
}
#endif

#endif
