/* A host of the banner library written in plain C, as the hosts outside the
 * system are: it opens libakus10.so with dlopen and drives every export
 * through the steps named on its command line, one line of output each.
 *
 *   akus10_host <library> <step>...
 *
 *   session <name>            the session name that init passes
 *   product <guid> <installed> <state|-> <locale|->
 *                             a row of the installation table
 *   want <guid>               a GUID of the host's product list
 *   trace                     print "ask <guid>" whenever the library asks about a product
 *   init | initnull           akusInit (with a null out pointer): "init <result>"
 *   nullhandle                every export on a null handle: "nullhandle <update> <cached> <next> <display>"
 *   update                    akusUpdateBannerAds, then waits for the end of an update it
 *                             started: "update <result>" and "progress <status>..."
 *   start | wait              the same in two steps
 *   hold                      prints "hold" and reads one line from standard input
 *   cached | next             akusGetCachedAdToDisplay / akusGetNextAdToDisplay:
 *                             "next <result> [<width>x<height> <first pixel's bytes> spots <n> <x,y,w,h,url>...]"
 *   png <file>                writes the last banner with its click areas drawn
 *   display <guid>            "display <guid> <flag>"
 *   setdisplay <guid> <flag>
 *   release | free | unload   akusRelease / akusDeallocateImage of every banner / dlclose
 *   registry                  the values below "Software\ZepaNetworks\Artwork": "reg <key> <name> <value>"
 *   cache <folder>            the files of the folder: "file <name> <bytes>"
 *
 * It is the banner library's demonstration too (see the BannerHost tests). */

#define _GNU_SOURCE

#include "adbanner/akus10.h"
#include "tests/support/ProductTable.h"

#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <png.h>
#include <pthread.h>
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

/* The limits of the fixed arrays below. A product or want step past kMaxRows ends the host with an
   error, a banner past kMaxImages is freed right after it is printed, and statuses past the eighth
   are not recorded. */
enum { kMaxRows = 32, kMaxImages = 256, kMaxStatuses = 8, kWaitSeconds = 120 };

/* dlsym hands back an untyped pointer, so nothing checks these signatures against the library.
   They have to follow the declarations in akus10.h. */
typedef int (*InitFunction)(void**, const char*);
typedef void (*ReleaseFunction)(void*);
typedef int (*UpdateFunction)(void*, AKQProductVersionList*, InstallationInfoCallback, void*, AdUpdateProgressCallback,
                              void*);
typedef int (*CachedFunction)(void*, AKQProductVersionList*, InstallationInfoCallback, void*, BannerAdImage**);
typedef int (*NextFunction)(void*, BannerAdImage**);
typedef void (*DeallocateFunction)(BannerAdImage*);
typedef unsigned char (*GetDisplayFunction)(void*, const char*);
typedef void (*SetDisplayFunction)(void*, const char*, unsigned char);

/* Filled by load. An unload step clears only the library field, so the function pointers must not
   be called after it. */
static struct {
    void* library;
    InitFunction init;
    ReleaseFunction release;
    UpdateFunction update;
    CachedFunction cached;
    NextFunction next;
    DeallocateFunction deallocate;
    GetDisplayFunction getDisplay;
    SetDisplayFunction setDisplay;
} akus;

static void* session;
static const char* sessionName = "";
/* The rows and the wanted list hold pointers into argv, which lives as long as the program, so
   nothing is copied or freed. */
static ProductRow rows[kMaxRows];
static const char* wanted[kMaxRows];
static size_t wantedCount;
static ProductTable table = {rows, 0, NULL, NULL};
static AKQProductVersionList* products;
/* Banners received and not yet freed, oldest first. The host owns them and gives them back through
   akus.deallocate. */
static BannerAdImage* images[kMaxImages];
static size_t imageCount;

/* An update's statuses, told on its own thread. */
static pthread_mutex_t progressLock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t progressChanged = PTHREAD_COND_INITIALIZER;
/* The statuses and their count are shared with the update's thread and touched only under
   progressLock. updateRunning needs no lock, because only steps on the main thread use it. */
static int statuses[kMaxStatuses];
static size_t statusCount;
static int updateRunning; /* started here, and its end not yet waited for */

static void fail(const char* what)
{
    printf("error %s\n", what);
    exit(1);
}

static void* symbol(const char* name)
{
    void* found = dlsym(akus.library, name);
    if (!found)
        fail(name);
    return found;
}

static void load(const char* path)
{
    /* RTLD_NOW makes an unresolved function fail here instead of at its first call. */
    akus.library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!akus.library)
        fail(dlerror());
    akus.init = (InitFunction)symbol("akusInit");
    akus.release = (ReleaseFunction)symbol("akusRelease");
    akus.update = (UpdateFunction)symbol("akusUpdateBannerAds");
    akus.cached = (CachedFunction)symbol("akusGetCachedAdToDisplay");
    akus.next = (NextFunction)symbol("akusGetNextAdToDisplay");
    akus.deallocate = (DeallocateFunction)symbol("akusDeallocateImage");
    akus.getDisplay = (GetDisplayFunction)symbol("akusGetDisplayBannerAds");
    akus.setDisplay = (SetDisplayFunction)symbol("akusSetDisplayBannerAds");
}

static void printAsk(const char* guid, void* context)
{
    (void)context;
    printf("ask %s\n", guid ? guid : "(null)");
}

static void onProgress(int32_t status, void* context)
{
    (void)context;
    /* The status is stored under the lock that waitForUpdate holds while it checks, so a wake-up
       cannot fall between its check and its sleep. */
    pthread_mutex_lock(&progressLock);
    if (statusCount < kMaxStatuses)
        statuses[statusCount++] = status;
    pthread_cond_broadcast(&progressChanged);
    pthread_mutex_unlock(&progressLock);
}

/* Once the list is built, all later calls share it, so want steps have to come before the first
   update, start, cached or nullhandle step. */
static AKQProductVersionList* productList(void)
{
    if (!products)
        products = productTableList(wanted, wantedCount);
    return products;
}

static int startUpdate(void)
{
    /* Old statuses are cleared before the call because new ones may arrive before it returns.
       While an earlier update has not been waited for they are kept, or a second start could erase
       the very end that a wait step looks for. */
    if (!updateRunning) {
        pthread_mutex_lock(&progressLock);
        statusCount = 0;
        pthread_mutex_unlock(&progressLock);
    }
    const int result = akus.update(session, productList(), productTableFill, &table, onProgress, NULL);
    /* A second start that is refused must not clear the flag of the update still running. */
    updateRunning = updateRunning || result == AKUS_OK;
    printf("update %d\n", result);
    return result;
}

/* Waits (bounded) for the status that ends the update and prints them all. */
static void waitForUpdate(void)
{
    struct timespec deadline;
    /* pthread_cond_timedwait takes an absolute time, which a condition with default attributes
       measures on CLOCK_REALTIME. One deadline serves all passes of the loop, so intermediate
       statuses cannot stretch the wait. */
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += kWaitSeconds;
    pthread_mutex_lock(&progressLock);
    int ended = 0;
    /* The statuses are checked before sleeping, since the update may have ended already. If none
       arrives by the deadline, the line reads "progress timeout". */
    while (!ended) {
        for (size_t i = 0; i < statusCount; ++i)
            ended = ended || statuses[i] == AKUS_UPDATE_SUCCEEDED || statuses[i] == AKUS_UPDATE_FAILED;
        if (!ended && pthread_cond_timedwait(&progressChanged, &progressLock, &deadline) == ETIMEDOUT)
            break;
    }
    printf("progress");
    for (size_t i = 0; i < statusCount; ++i)
        printf(" %d", statuses[i]);
    printf(ended ? "\n" : " timeout\n");
    pthread_mutex_unlock(&progressLock);
    updateRunning = 0;
}

static void printImage(const char* step, int result, BannerAdImage* image)
{
    printf("%s %d", step, result);
    if (result == AKUS_OK && image) {
        const unsigned char* first = image->pixels;
        size_t count = 0;
        for (const HotSpotNode* node = image->hotSpots; node; node = node->next)
            ++count;
        /* The pixel's bytes are printed in memory order as hex, so 0, 16 and 255 give 0010ff. */
        printf(" %dx%d %02x%02x%02x spots %zu", image->width, image->height, first[0], first[1], first[2], count);
        for (const HotSpotNode* node = image->hotSpots; node; node = node->next) {
            const HotSpotRecord* spot = node->hotSpot;
            printf(" %d,%d,%d,%d,%s", spot->xOffset, spot->yOffset, spot->width, spot->height, spot->url);
        }
        /* Kept for later png and free steps. When the array is full the new banner goes back at
           once, and png still draws the last one kept. */
        if (imageCount < kMaxImages)
            images[imageCount++] = image;
        else
            akus.deallocate(image);
    }
    printf("\n");
}

static void setPixel(unsigned char* pixels, int width, int height, int x, int y)
{
    /* Points of a click area outside the picture are skipped. The test must precede the casts
       below, which would turn a negative coordinate into a huge offset. */
    if (x < 0 || y < 0 || x >= width || y >= height)
        return;
    /* Three bytes a pixel and no padding between rows: in a picture 10 wide, x 2 and y 1 give (1 *
       10 + 2) * 3 = 36. */
    unsigned char* pixel = pixels + ((size_t)y * (size_t)width + (size_t)x) * 3;
    pixel[0] = 255; /* magenta: blue */
    pixel[1] = 0;
    pixel[2] = 255;
}

/* The last banner as a PNG, each click area outlined. */
static void writePng(const char* file)
{
    if (imageCount == 0)
        fail("png without a banner");
    const BannerAdImage* image = images[imageCount - 1];
    const size_t size = (size_t)image->width * (size_t)image->height * 3;
    /* malloc(0) may answer null, which would be taken for a lack of memory. */
    unsigned char* pixels = malloc(size > 0 ? size : 1);
    if (!pixels)
        fail("memory");
    /* The outlines go onto a copy, so the banner kept in images stays as the library delivered it. */
    memcpy(pixels, image->pixels, size);
    for (const HotSpotNode* node = image->hotSpots; node; node = node->next) {
        const HotSpotRecord* spot = node->hotSpot;
        /* The last column inside the area, not the one after it: offset 10 and width 5 give 14. */
        const int right = spot->xOffset + spot->width - 1;
        const int bottom = spot->yOffset + spot->height - 1;
        for (int x = spot->xOffset; x <= right; ++x) {
            setPixel(pixels, image->width, image->height, x, spot->yOffset);
            setPixel(pixels, image->width, image->height, x, bottom);
        }
        for (int y = spot->yOffset; y <= bottom; ++y) {
            setPixel(pixels, image->width, image->height, spot->xOffset, y);
            setPixel(pixels, image->width, image->height, right, y);
        }
    }
    png_image png;
    memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = (png_uint_32)image->width;
    png.height = (png_uint_32)image->height;
    png.format = PNG_FORMAT_BGR;
    const int written = png_image_write_to_file(&png, file, 0, pixels, image->width * 3, NULL);
    free(pixels);
    printf("png %s %s\n", file, written ? "written" : "failed");
}

/* The registry file of the machine root, found as the registry layer finds it. */
static void registryPath(char* path, size_t size)
{
    const char* home = getenv("PROJECTTULK_HOME");
    const char* config = getenv("XDG_CONFIG_HOME");
    /* A variable that is set but empty counts as unset. PROJECTTULK_HOME names the folder itself,
       while the other two get ProjectTulk added below them. */
    if (home && *home)
        snprintf(path, size, "%s/HKEY_LOCAL_MACHINE.db", home);
    else if (config && *config)
        snprintf(path, size, "%s/ProjectTulk/HKEY_LOCAL_MACHINE.db", config);
    else
        snprintf(path, size, "%s/.config/ProjectTulk/HKEY_LOCAL_MACHINE.db", getenv("HOME") ? getenv("HOME") : "");
}

static void printRegistry(void)
{
    /* The recursion starts at the keys whose Parent is 0 and joins the names downwards with
       backslashes. 29 is the length of Software\ZepaNetworks\Artwork and has to change with that
       text; comparing only the start of the path brings in the keys below it too. */
    static const char* const query =
        "WITH RECURSIVE Paths(Id, Path) AS (SELECT Id, Name FROM RegKeys WHERE Parent = 0"
        " UNION ALL SELECT RegKeys.Id, Paths.Path || '\\' || RegKeys.Name FROM RegKeys JOIN Paths"
        " ON RegKeys.Parent = Paths.Id)"
        " SELECT Paths.Path, RegValues.Name, RegValues.Type, RegValues.Data FROM Paths JOIN RegValues"
        " ON RegValues.KeyId = Paths.Id WHERE substr(Paths.Path, 1, 29) = 'Software\\ZepaNetworks\\Artwork'"
        " ORDER BY Paths.Path, RegValues.rowid";
    char path[4096];
    registryPath(path, sizeof path);
    printf("registry\n");
    sqlite3* db = NULL;
    sqlite3_stmt* statement = NULL;
    /* Opening read-only keeps this step from creating a database that is not there. A failed open
       can still leave a handle, so it is closed on this path as well. */
    if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READONLY, NULL) != SQLITE_OK ||
        sqlite3_prepare_v2(db, query, -1, &statement, NULL) != SQLITE_OK) {
        sqlite3_close(db);
        return; /* no registry yet */
    }
    sqlite3_busy_timeout(db, 10000);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        /* The blob is asked for before its size, and the pointer holds only until the next
           sqlite3_step, so each row is printed at once. */
        const unsigned char* data = sqlite3_column_blob(statement, 3);
        const int size = sqlite3_column_bytes(statement, 3);
        printf("reg %s %s ", (const char*)sqlite3_column_text(statement, 0),
               (const char*)sqlite3_column_text(statement, 1));
        /* Four bytes of type 4 print as one number, low byte first: 2c 01 00 00 gives 300. The
           casts come before the shifts so that a high top byte does not overflow a signed int.
           Anything else prints as text without one closing zero, so "abc" stored in four bytes
           prints three. */
        if (sqlite3_column_int(statement, 2) == 4 && size == 4)
            printf("%u\n", (unsigned)data[0] | (unsigned)data[1] << 8 | (unsigned)data[2] << 16 | (unsigned)data[3] << 24);
        else
            printf("%.*s\n", size > 0 && data[size - 1] == 0 ? size - 1 : size, (const char*)data);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

static int compareNames(const void* a, const void* b)
{
    /* qsort passes pointers to the array's elements, which are char pointers themselves, hence the
       extra dereference. */
    return strcmp(*(char* const*)a, *(char* const*)b);
}

static void printCache(const char* folder)
{
    char* names[1024];
    size_t count = 0;
    DIR* directory = opendir(folder);
    printf("cache %s\n", folder);
    if (!directory)
        return;
    for (struct dirent* entry; (entry = readdir(directory)) && count < 1024;) {
        /* Skips "." and ".." along with hidden files. The name is copied because readdir may reuse
           its entry on the next call. */
        if (entry->d_name[0] != '.')
            names[count++] = strdup(entry->d_name);
    }
    closedir(directory);
    /* readdir promises no order, and sorting makes the output comparable between runs. */
    qsort(names, count, sizeof names[0], compareNames);
    for (size_t i = 0; i < count; ++i) {
        char path[4096];
        struct stat info;
        snprintf(path, sizeof path, "%s/%s", folder, names[i]);
        printf("file %s %lld\n", names[i], stat(path, &info) == 0 ? (long long)info.st_size : -1LL);
        free(names[i]);
    }
}

static void freeImages(void)
{
    for (size_t i = 0; i < imageCount; ++i)
        akus.deallocate(images[i]);
    printf("free %zu\n", imageCount);
    /* Without the reset a second free would hand back the same banners again, and png would read a
       freed one. */
    imageCount = 0;
}

static const char* orNull(const char* text)
{
    return strcmp(text, "-") == 0 ? NULL : text;
}

/* Runs the step at argv[i] and answers how many arguments it took. */
static int runStep(int argc, char** argv, int i)
{
    const char* step = argv[i];
    /* The arguments after the step's name. A step with too few of them matches no branch and ends
       in fail at the bottom, as do an unknown step and a product or want with no room left. */
    const int left = argc - i - 1;
    if (strcmp(step, "session") == 0 && left >= 1) {
        sessionName = argv[i + 1];
        return 1;
    }
    if (strcmp(step, "product") == 0 && left >= 4 && table.rowCount < kMaxRows) {
        ProductRow* row = &rows[table.rowCount++];
        row->guid = argv[i + 1];
        row->installed = (uint8_t)atoi(argv[i + 2]);
        row->state = orNull(argv[i + 3]);
        row->locale = orNull(argv[i + 4]);
        return 4;
    }
    if (strcmp(step, "want") == 0 && left >= 1 && wantedCount < kMaxRows) {
        wanted[wantedCount++] = argv[i + 1];
        return 1;
    }
    if (strcmp(step, "trace") == 0) {
        table.onAsk = printAsk;
        return 0;
    }
    if (strcmp(step, "init") == 0) {
        printf("init %d\n", akus.init(&session, sessionName));
        return 0;
    }
    if (strcmp(step, "initnull") == 0) {
        printf("initnull %d\n", akus.init(NULL, sessionName));
        return 0;
    }
    if (strcmp(step, "nullhandle") == 0) {
        /* The other arguments are real, so the null handle is the only thing wrong with the calls.
           setDisplay, release and deallocate give no result; the printed line shows that they
           returned. */
        BannerAdImage* image = NULL;
        const int update = akus.update(NULL, productList(), productTableFill, &table, onProgress, NULL);
        const int cached = akus.cached(NULL, productList(), productTableFill, &table, &image);
        const int next = akus.next(NULL, &image);
        const int display = akus.getDisplay(NULL, sessionName);
        akus.setDisplay(NULL, sessionName, 0);
        akus.release(NULL);
        akus.deallocate(NULL);
        printf("nullhandle %d %d %d %d\n", update, cached, next, display);
        return 0;
    }
    if (strcmp(step, "update") == 0 || strcmp(step, "start") == 0) {
        /* An update that was not started is not waited for, as no end would come before the
           deadline. */
        if (startUpdate() == AKUS_OK && strcmp(step, "update") == 0)
            waitForUpdate();
        return 0;
    }
    if (strcmp(step, "wait") == 0) {
        waitForUpdate();
        return 0;
    }
    if (strcmp(step, "hold") == 0) {
        char line[256];
        printf("hold\n");
        /* The reader must see "hold" before this process blocks, so that it knows when to act and
           send the line. */
        fflush(stdout);
        if (!fgets(line, sizeof line, stdin))
            fail("hold without input");
        return 0;
    }
    if (strcmp(step, "cached") == 0 || strcmp(step, "next") == 0) {
        BannerAdImage* image = NULL;
        const int result = strcmp(step, "cached") == 0
                               ? akus.cached(session, productList(), productTableFill, &table, &image)
                               : akus.next(session, &image);
        printImage(step, result, image);
        return 0;
    }
    if (strcmp(step, "png") == 0 && left >= 1) {
        writePng(argv[i + 1]);
        return 1;
    }
    if (strcmp(step, "display") == 0 && left >= 1) {
        printf("display %s %d\n", argv[i + 1], akus.getDisplay(session, argv[i + 1]));
        return 1;
    }
    if (strcmp(step, "setdisplay") == 0 && left >= 2) {
        akus.setDisplay(session, argv[i + 1], (unsigned char)atoi(argv[i + 2]));
        printf("setdisplay %s %s\n", argv[i + 1], argv[i + 2]);
        return 2;
    }
    if (strcmp(step, "release") == 0) {
        akus.release(session);
        /* Later steps then pass a null handle instead of the released one. */
        session = NULL;
        printf("release\n");
        return 0;
    }
    if (strcmp(step, "free") == 0) {
        freeImages();
        return 0;
    }
    if (strcmp(step, "unload") == 0) {
        /* The banners go first because the function that frees them lives in the library. Clearing
           the pointer below tells main not to free again. */
        freeImages();
        printf("unload %d\n", dlclose(akus.library));
        akus.library = NULL;
        return 0;
    }
    if (strcmp(step, "registry") == 0) {
        printRegistry();
        return 0;
    }
    if (strcmp(step, "cache") == 0 && left >= 1) {
        printCache(argv[i + 1]);
        return 1;
    }
    fail(step);
    return 0;
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: akus10_host <library> <step>...\n");
        return 2;
    }
    /* Into a pipe stdout would be buffered in blocks; by lines, the output so far gets through
       even if a step crashes. */
    setvbuf(stdout, NULL, _IOLBF, 0);
    load(argv[1]);
    for (int i = 2; i < argc; ++i) {
        /* Skips the arguments the step took, and the loop's own ++i skips its name: a product step
           at 2 answers 4, so the next step is at 7. */
        i += runStep(argc, argv, i);
        fflush(stdout);
    }
    if (akus.library)
        freeImages();
    /* This function is called directly and not through akus, so it works after an unload step too. */
    akvDeallocateAKQProductVersionList(products);
    printf("end\n");
    return 0;
}
