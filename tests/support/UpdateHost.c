/* A host of the update library written in plain C, as the hosts outside the
 * system are: it opens libaku10.so with dlopen and drives the exports
 * through the steps named on its command line, one line of output each.
 *
 *   aku10_host <library> <step>...
 *
 *   session <name>            the session name that init passes
 *   product <guid> <installed> <state|-> <version|->
 *                             a row of the installation table the sync callback fills in
 *   init | initnull           akuInit (with a null out pointer): "init <result>"
 *   hold                      prints "hold" and reads one line from standard input
 *   sync                      akuSynchronizeServerConfiguration: "sync <result> <callbacks>"
 *   language <0|1>            akuSetUpgradeLanguagePreference
 *   updates <language>        akuGetAvailableUpdates, kept as the current list:
 *                             "updates <result> <count> <bytes>", then "offer <guid> <locale> <version>
 *                             free|premium <title> | <chosen description>" each
 *   available <language>      "available <result> <flag>"
 *   license                   "license <result> <text with line feeds as \n>"
 *   download                  akuDownloadProducts on the current list, waited for:
 *                             "download <status> <done> <total>" for every report
 *   cancel                    the same, cancelled from another thread after the first progress
 *                             report: "cancelled" once akuCancelDownload returned
 *   install [program]         akuInstallProducts, waited for: "install <status> <index> <count> <title>"
 *   reboot                    "reboot <flag>"
 *   prefs <days> <always> <language>
 *                             the three setters, then "prefs <wait> <always> <language> <time to update>"
 *   release | exports         akuRelease / "exports <n>": how many of the 25 names dlsym finds
 * "end" closes the output. */

#define _GNU_SOURCE

#include "platform/akv10/akv10.h"
#include "update/aku10.h"

#include <dlfcn.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

enum { kMaxRows = 16, kWaitSeconds = 120 };

static const char* const kExports[] = {
    "akuInit", "akuRelease", "akuSynchronizeServerConfiguration", "akuGetProductList", "akuAreUpdatesAvailable",
    "akuGetAvailableUpdates", "akuGetGlobalLicenseAgreement", "akuDeallocateGlobalLicenseAgreement",
    "akuDownloadProducts", "akuCancelDownload", "akuInstallProducts", "akuIsRebootRequired",
    "akuAllocateProductUpdateList", "akuDeallocateProductUpdateList", "akuGetProductUpdateRecord",
    "akuAddProductUpdateListElement", "akuCountUpdatesAvailable", "akuGetTotalInstallationBytes",
    "akuGetWaitToUpdatePreference", "akuSetWaitToUpdatePreference", "akuIsItTimeToUpdate",
    "akuGetAlwaysCheckForNewVersionOnStartup", "akuSetAlwaysCheckForNewVersionOnStartup",
    "akuGetUpgradeLanguagePreference", "akuSetUpgradeLanguagePreference"};

typedef struct Row {
    const char* guid;
    uint8_t installed;
    const char* state;
    const char* version;
} Row;

static struct {
    void* library;
    void* handle;
    const char* session;
    Row rows[kMaxRows];
    int rowCount;
    int syncCalls;
    ProductUpdateList* list;
    pthread_mutex_t lock;
    pthread_cond_t changed;
    int finished;      /* the job's last report came */
    int progressSeen;  /* a download progress report came */
} g = {NULL, NULL, "Host", {{0}}, 0, 0, NULL, PTHREAD_MUTEX_INITIALIZER, PTHREAD_COND_INITIALIZER, 0, 0};

static void* Function(const char* name)
{
    void* function = dlsym(g.library, name);
    if (!function) {
        printf("missing %s\n", name);
        fflush(stdout);
        exit(2);
    }
    return function;
}

#define CALL(type, name) ((type)Function(#name))

/* A wide text as UTF-8 for the output; line feeds as \n. */
static void PrintWide(const AkuWideChar* text)
{
    if (!text) {
        fputs("(null)", stdout);
        return;
    }
    for (; *text; ++text) {
        unsigned unit = *text;
        if (unit == '\n')
            fputs("\\n", stdout);
        else if (unit < 0x80)
            putchar((int)unit);
        else if (unit < 0x800)
            printf("%c%c", 0xC0 | (unit >> 6), 0x80 | (unit & 0x3F));
        else
            printf("%c%c%c", 0xE0 | (unit >> 12), 0x80 | ((unit >> 6) & 0x3F), 0x80 | (unit & 0x3F));
    }
}

static void FillProducts(AKQProductVersionList* list, void* context)
{
    (void)context;
    ++g.syncCalls;
    for (; list && list->entry; list = list->next) {
        for (int i = 0; i < g.rowCount; ++i) {
            if (strcmp(list->entry->guid, g.rows[i].guid) == 0) {
                list->entry->installed = g.rows[i].installed;
                list->entry->state = g.rows[i].state;
                list->entry->version = g.rows[i].version;
            }
        }
    }
}

static void Signal(int finished, int progress)
{
    pthread_mutex_lock(&g.lock);
    g.finished |= finished;
    g.progressSeen |= progress;
    pthread_cond_broadcast(&g.changed);
    pthread_mutex_unlock(&g.lock);
}

/* Waits (bounded) until the flag is set; 0 on time-out. */
static int WaitFor(int* flag)
{
    struct timespec until;
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_sec += kWaitSeconds;
    pthread_mutex_lock(&g.lock);
    int result = 0;
    while (!*flag && result == 0)
        result = pthread_cond_timedwait(&g.changed, &g.lock, &until);
    const int set = *flag;
    pthread_mutex_unlock(&g.lock);
    return set;
}

static void DownloadReport(int32_t status, int32_t done, int32_t total, void* context)
{
    (void)context;
    pthread_mutex_lock(&g.lock);
    printf("download %d %d %d\n", status, done, total);
    fflush(stdout);
    pthread_mutex_unlock(&g.lock);
    Signal(status == downloadFinished || status == downloadFailed, status == downloadProgress);
}

static void InstallReport(int32_t status, int32_t index, int32_t count, const AkuWideChar* title, void* context)
{
    (void)context;
    pthread_mutex_lock(&g.lock);
    printf("install %d %d %d ", status, index, count);
    PrintWide(title);
    putchar('\n');
    fflush(stdout);
    pthread_mutex_unlock(&g.lock);
    Signal(status == installFinished, 0);
}

static void* Cancel(void* unused)
{
    (void)unused;
    CALL(void (*)(void*), akuCancelDownload)(g.handle);
    return NULL;
}

static AkuWideChar* Widen(const char* text)
{
    size_t length = strlen(text);
    AkuWideChar* wide = calloc(length + 1, sizeof(AkuWideChar));
    for (size_t i = 0; wide && i < length; ++i)
        wide[i] = (unsigned char)text[i];
    return wide;
}

static const char* TextOrNull(const char* text)
{
    return strcmp(text, "-") == 0 ? NULL : text;
}

static int Step(int argc, char** argv, int at)
{
    const char* step = argv[at];
#define ARG(n) (at + (n) < argc ? argv[at + (n)] : "")
    if (strcmp(step, "session") == 0) {
        g.session = ARG(1);
        return 2;
    }
    if (strcmp(step, "product") == 0 && g.rowCount < kMaxRows) {
        Row* row = &g.rows[g.rowCount++];
        row->guid = ARG(1);
        row->installed = (uint8_t)atoi(ARG(2));
        row->state = TextOrNull(ARG(3));
        row->version = TextOrNull(ARG(4));
        return 5;
    }
    if (strcmp(step, "init") == 0 || strcmp(step, "initnull") == 0) {
        const int result = CALL(int (*)(void**, const char*), akuInit)(step[4] ? NULL : &g.handle, g.session);
        printf("init %d\n", result);
    } else if (strcmp(step, "hold") == 0) {
        char line[64];
        printf("hold\n");
        fflush(stdout);
        if (!fgets(line, sizeof line, stdin))
            return 1;
    } else if (strcmp(step, "sync") == 0) {
        const int result = CALL(int (*)(void*, ProductListCallback, void*), akuSynchronizeServerConfiguration)(
            g.handle, FillProducts, NULL);
        printf("sync %d %d\n", result, g.syncCalls);
    } else if (strcmp(step, "language") == 0) {
        CALL(void (*)(void*, int), akuSetUpgradeLanguagePreference)(g.handle, atoi(ARG(1)));
        return 2;
    } else if (strcmp(step, "updates") == 0) {
        ProductUpdateList* list = NULL;
        const int result = CALL(int (*)(void*, ProductUpdateList**, AKQProductVersionList*, const char*),
                                akuGetAvailableUpdates)(g.handle, &list, NULL, ARG(1));
        if (list) {
            CALL(void (*)(ProductUpdateList*), akuDeallocateProductUpdateList)(g.list);
            g.list = list;
        }
        printf("updates %d %d %d\n", result, CALL(int (*)(ProductUpdateList*), akuCountUpdatesAvailable)(list),
               CALL(int (*)(ProductUpdateList*), akuGetTotalInstallationBytes)(list));
        for (const ProductUpdateList* node = list; node && node->record; node = node->next) {
            const ProductUpdateRecord* r = node->record;
            printf("offer %s %s %s %s ", r->guid, r->locale, r->version, r->free ? "free" : "premium");
            PrintWide(r->title);
            fputs(" | ", stdout);
            PrintWide(r->chosenDescription);
            putchar('\n');
        }
        return 2;
    } else if (strcmp(step, "available") == 0) {
        uint8_t flag = 0;
        const int result = CALL(int (*)(void*, uint8_t*, AKQProductVersionList*, const char*),
                                akuAreUpdatesAvailable)(g.handle, &flag, NULL, ARG(1));
        printf("available %d %d\n", result, flag);
        return 2;
    } else if (strcmp(step, "license") == 0) {
        AkuWideChar* text = NULL;
        const int result =
            CALL(int (*)(ProductUpdateList*, AkuWideChar**), akuGetGlobalLicenseAgreement)(g.list, &text);
        printf("license %d ", result);
        PrintWide(text);
        putchar('\n');
        CALL(void (*)(AkuWideChar*), akuDeallocateGlobalLicenseAgreement)(text);
    } else if (strcmp(step, "download") == 0 || strcmp(step, "cancel") == 0) {
        g.finished = g.progressSeen = 0;
        CALL(void (*)(void*, ProductUpdateList*, DownloadProgressCallback, void*), akuDownloadProducts)(
            g.handle, g.list, DownloadReport, NULL);
        if (step[0] == 'c') {
            pthread_t canceller;
            WaitFor(&g.progressSeen);
            pthread_create(&canceller, NULL, Cancel, NULL);
            pthread_join(canceller, NULL);
            pthread_mutex_lock(&g.lock);
            printf("cancelled\n");
            pthread_mutex_unlock(&g.lock);
        } else if (!WaitFor(&g.finished)) {
            printf("download timed out\n");
        }
    } else if (strcmp(step, "install") == 0) {
        const int hasProgram = at + 1 < argc && argv[at + 1][0] == '/';
        AkuWideChar* program = hasProgram ? Widen(argv[at + 1]) : NULL;
        g.finished = 0;
        CALL(void (*)(void*, ProductUpdateList*, InstallProgressCallback, void*, const AkuWideChar*),
             akuInstallProducts)(g.handle, g.list, InstallReport, NULL, program);
        if (!WaitFor(&g.finished))
            printf("install timed out\n");
        free(program);
        return hasProgram ? 2 : 1;
    } else if (strcmp(step, "reboot") == 0) {
        printf("reboot %d\n", CALL(uint8_t (*)(void*), akuIsRebootRequired)(g.handle));
    } else if (strcmp(step, "prefs") == 0) {
        CALL(void (*)(void*, int), akuSetWaitToUpdatePreference)(g.handle, atoi(ARG(1)));
        CALL(void (*)(void*, uint8_t), akuSetAlwaysCheckForNewVersionOnStartup)(g.handle, (uint8_t)atoi(ARG(2)));
        CALL(void (*)(void*, int), akuSetUpgradeLanguagePreference)(g.handle, atoi(ARG(3)));
        printf("prefs %u %d %d %d\n", (unsigned)CALL(int (*)(void*), akuGetWaitToUpdatePreference)(g.handle),
               CALL(uint8_t (*)(void*), akuGetAlwaysCheckForNewVersionOnStartup)(g.handle),
               CALL(int (*)(void*), akuGetUpgradeLanguagePreference)(g.handle),
               CALL(uint8_t (*)(void*), akuIsItTimeToUpdate)(g.handle));
        return 4;
    } else if (strcmp(step, "release") == 0) {
        CALL(void (*)(void*), akuRelease)(g.handle);
        g.handle = NULL;
        printf("released\n");
    } else if (strcmp(step, "exports") == 0) {
        int found = 0;
        for (size_t i = 0; i < sizeof kExports / sizeof kExports[0]; ++i)
            found += dlsym(g.library, kExports[i]) != NULL;
        printf("exports %d\n", found);
    } else {
        printf("unknown step %s\n", step);
    }
#undef ARG
    fflush(stdout);
    return 1;
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: aku10_host <library> <step>...\n");
        return 2;
    }
    g.library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!g.library) {
        printf("dlopen failed: %s\n", dlerror());
        return 2;
    }
    for (int at = 2; at < argc;)
        at += Step(argc, argv, at);
    if (g.list)
        CALL(void (*)(ProductUpdateList*), akuDeallocateProductUpdateList)(g.list);
    printf("end\n");
    fflush(stdout);
    return 0;
}
