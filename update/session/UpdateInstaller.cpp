/*
 * Fetches the installers of an update list and hands each to the desktop's opener, both on a
 * background thread. download and install wait for the previous job, store their arguments in
 * members and start a thread that comes back through execute, or through errorSink when an error
 * ends the job. Because of that wait the job members need no lock; only the flag that cancel waits
 * on has one. m_madeFiles records the files still to be deleted: a failed or cancelled download,
 * the end of an installation, the hand-over to the opener and the destructor take entries out.
 */
#include "update/session/UpdateInstaller.h"

#include "adbanner/support/FileUtils.h"
#include "adbanner/support/HttpTransfer.h"
#include "adbanner/support/RegistrySettings.h"
#include "adbanner/support/ZepaException.h"
#include "platform/Registry.h"
#include "update/session/CallThread.h"
#include "update/session/DesktopOpener.h"
#include "update/session/SignatureCheck.h"
#include "update/session/UpdateList.h"
#include "update/session/UpdateSettings.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>

#include <signal.h>
#include <unistd.h>

namespace {

// Room of an installer path buffer, in UTF-16 units with the zero.
constexpr std::size_t kInstallerPathUnits = 1024;
// A signature is a few hundred bytes of Base64; anything much longer is not one.
constexpr std::size_t kMaxSignatureBytes = 16 * 1024;

// Holds a 64-bit byte count to what the 32-bit callback arguments can carry: 3,000,000,000 becomes
// 2,147,483,647 instead of wrapping to a negative number.
std::int32_t Clamp32(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                               std::numeric_limits<std::int32_t>::max()));
}

std::u16string WideText(const AkuWideChar* text)
{
    return text ? std::u16string(text) : std::u16string();
}

// The installers handed to the desktop's opener: a value per installer path,
// holding the number of the process that handed it over.
constexpr std::u16string_view kOpenedInstallers = u"AutoUpdate\\OpenedInstallers";

bool IsRunning(std::uint32_t pid)
{
    // Signal 0 delivers nothing and only tests that the process exists; EPERM means it exists
    // under another user. Zero is ruled out first, because kill takes it as the caller's own
    // process group. A number reused by another process counts as running, so the file just waits
    // for a later start.
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

// The opener returns once it has started the installer's handler, which
// reads the file later: the file stays until the next start of a program
// of ours, which deletes what runs that have ended handed over.
void DeleteInstallersOfEndedRuns()
{
    RegistrySettings opened(kOpenedInstallers);
    for (const std::u16string& path : opened.valueNames()) {
        // An entry whose number falls back to 0 counts as ended and is cleaned up.
        if (IsRunning(opened.readDword(path, 0)))
            continue;
        const auto remove = [](const std::u16string& file) {
            if (fileExists(file))
                (void)deleteFile(file);
        };
        remove(path);
        // Taking off the four characters of the suffix gives back the name that download started
        // from: "x.tmp.exe" leads to "x.tmp".
        if (path.ends_with(u".exe"))
            remove(path.substr(0, path.size() - 4)); // the placeholder beside it
        opened.deleteValue(path);
    }
}

} // namespace

UpdateInstaller::UpdateInstaller()
    : m_publicKey(updatePublicKey())
{
    DeleteInstallersOfEndedRuns();
}

UpdateInstaller::~UpdateInstaller()
{
    // The flag comes first so that a download stops early; an installation does not look at it and
    // runs to its end. The thread must be gone before the files are deleted, since the job works
    // on m_madeFiles too. The list is passed as a copy because deleteFiles erases from m_madeFiles
    // while it walks its argument.
    m_cancelRequested = true;
    m_thread.reset();
    deleteFiles(std::vector<InstallerFile>(m_madeFiles));
}

void UpdateInstaller::waitForJob()
{
    if (m_thread)
        m_thread->join();
}

void UpdateInstaller::startJob(const int* operation)
{
    // Set before the thread starts, because errorSink reads it to tell which kind of job failed.
    m_runningOperation = operation;
    m_thread = std::make_unique<CallThread>(this, const_cast<int*>(operation));
    m_thread->start();
}

void UpdateInstaller::download(ProductUpdateList* list, DownloadProgressCallback callback, void* context)
{
    // The old job must have ended before its URLs and file list are cleared, as it reads both.
    waitForJob();
    m_urls.clear();
    m_jobFiles.clear();
    std::int64_t total = 0;
    for (ProductUpdateList* node = list; node && node->record; node = node->next) {
        ProductUpdateRecord& record = *node->record;
        InstallerFile file;
        file.placeholder = makeTempFileName();
        if (file.placeholder.empty())
            throw new ZepaException("UpdateInstaller : no temporary file name");
        file.path = file.placeholder + u".exe";
        // Noted before the steps that can still throw, so that the destructor finds the files even
        // if the loop is left halfway.
        m_madeFiles.push_back(file);
        m_jobFiles.push_back(file);
        m_urls.emplace_back(record.downloadUrl ? record.downloadUrl : "");
        AkuWideChar* buffer =
            static_cast<AkuWideChar*>(std::calloc(kInstallerPathUnits, sizeof(AkuWideChar)));
        if (!buffer)
            throw std::bad_alloc();
        // At most 1023 units are copied into the 1024 zeroed ones, which keeps the terminating
        // zero.
        std::copy_n(file.path.begin(), std::min(file.path.size(), kInstallerPathUnits - 1), buffer);
        // The record owns its path, so one left from an earlier download is freed before the new
        // buffer takes its place.
        std::free(record.installerPath);
        record.installerPath = buffer;
        total += record.downloadSize;
    }
    m_totalBytes = Clamp32(total);
    m_downloadCallback = callback;
    m_downloadContext = context;
    m_cancelRequested = false;
    {
        const std::lock_guard lock(m_downloadLock);
        // Raised before the thread exists, so that a cancel right after this call waits for the
        // job instead of finding nothing to wait for.
        m_downloadRunning = true;
    }
    startJob(&m_downloadOperation);
}

void UpdateInstaller::install(ProductUpdateList* list, InstallProgressCallback callback, void* context,
                              std::u16string launchAfter)
{
    waitForJob();
    m_list = list;
    m_installCallback = callback;
    m_installContext = context;
    m_launchAfter = std::move(launchAfter);
    startJob(&m_installOperation);
}

// Must be called from a thread other than the job's: the wait ends when the job reaches
// endDownload. With no download running it returns at once.
void UpdateInstaller::cancel()
{
    m_cancelRequested = true;
    std::unique_lock lock(m_downloadLock);
    m_downloadEnded.wait(lock, [this] { return !m_downloadRunning; });
}

void UpdateInstaller::execute(void* argument)
{
    // The argument points to one of the two operation members, and the value it holds picks the
    // job: 0 downloads, 1 installs.
    if (*static_cast<const int*>(argument) == m_downloadOperation)
        runDownload();
    else
        runInstall();
}

void UpdateInstaller::errorSink(ZepaException* error)
{
    // The error belongs to this method, which frees it on both paths.
    delete error;
    if (m_runningOperation == &m_downloadOperation) {
        deleteFiles(m_jobFiles);
        if (!m_cancelRequested)
            m_downloadCallback(downloadFailed, 0, m_totalBytes, m_downloadContext);
        endDownload();
        return;
    }
    // Follows the order of runInstall: failure, clean-up, then the closing report. Index and title
    // still stand at the product where the error struck.
    m_installCallback(installFailed, m_installIndex, m_installCount, m_installTitle, m_installContext);
    deleteInstalledFiles();
    m_installCallback(installFinished, m_installIndex, m_installCount, m_installTitle, m_installContext);
}

std::int32_t UpdateInstaller::reportDownloadProgress(void* context, double done, double total)
{
    auto* installer = static_cast<UpdateInstaller*>(context);
    // A return of -1 is how a cancel reaches the running transfer; 0 lets it go on.
    if (!installer || installer->m_cancelRequested || !installer->m_downloadCallback)
        return -1;
    installer->m_downloadCallback(downloadProgress, Clamp32(static_cast<std::int64_t>(done)),
                                  Clamp32(static_cast<std::int64_t>(total)), installer->m_downloadContext);
    return 0;
}

void UpdateInstaller::runDownload()
{
    m_downloadCallback(downloadStarted, 0, m_totalBytes, m_downloadContext);
    std::vector<TransferStatus> statuses;
    {
        HttpTransfer transfer;
        transfer.initialize();
        std::vector<std::u16string> paths;
        for (const InstallerFile& file : m_jobFiles)
            paths.push_back(file.path);
        transfer.downloadToFiles(m_urls, paths, statuses, nullptr, true, &reportDownloadProgress, this);
        transfer.cleanup();
    }
    // The sizes are compared first because all_of accepts an empty range: two good statuses for
    // three URLs are not a finished download.
    const bool done = statuses.size() == m_urls.size() &&
                      std::all_of(statuses.begin(), statuses.end(), [](TransferStatus s) { return s == transferOk; });
    // A cancel that arrives after the last byte still counts: the files are deleted and no report
    // is made.
    if (done && !m_cancelRequested) {
        m_downloadCallback(downloadFinished, m_totalBytes, m_totalBytes, m_downloadContext);
    } else {
        // The files go before the host hears of the failure.
        deleteFiles(m_jobFiles);
        if (!m_cancelRequested)
            m_downloadCallback(downloadFailed, 0, m_totalBytes, m_downloadContext);
    }
    // Comes after the last callback, so that the host hears nothing more once cancel has returned.
    endDownload();
}

void UpdateInstaller::endDownload()
{
    {
        const std::lock_guard lock(m_downloadLock);
        m_downloadRunning = false;
    }
    m_downloadEnded.notify_all();
}

// Walks the list in order and stops at the first product that fails, leaving the index on it. With
// three products and a failure in the second, the reports are started (0 of 3), product 0, product
// 1, failed at 1 and finished at 1; when all succeed, finished carries 3 of 3. The launch and the
// clean-up follow in either case.
void UpdateInstaller::runInstall()
{
    m_installCount = countUpdateRecords(m_list);
    m_installIndex = 0;
    m_installTitle = m_installCount > 0 ? m_list->record->title : nullptr;
    m_installCallback(installStarted, 0, m_installCount, m_installTitle, m_installContext);
    for (ProductUpdateList* node = m_list; node && node->record; node = node->next) {
        const ProductUpdateRecord& record = *node->record;
        m_installTitle = record.title;
        m_installCallback(installProduct, m_installIndex, m_installCount, record.title, m_installContext);
        if (!installOne(record)) {
            m_installCallback(installFailed, m_installIndex, m_installCount, record.title, m_installContext);
            break;
        }
        noteRebootFlag(record);
        ++m_installIndex;
    }
    // The program and the clean-up come before the last report, so that the
    // host, once told, finds the job wholly done.
    if (!m_launchAfter.empty())
        (void)openWithDesktop(m_launchAfter);
    deleteInstalledFiles();
    m_installCallback(installFinished, m_installIndex, m_installCount, m_installTitle, m_installContext);
}

void UpdateInstaller::deleteInstalledFiles()
{
    // The installed list's files go; those of other downloads stay for their installation.
    std::vector<InstallerFile> installed;
    // The matches are gathered first, since deleteFiles changes m_madeFiles. Installers already
    // handed to the opener have left that list and so survive this clean-up.
    for (const InstallerFile& file : m_madeFiles) {
        for (const ProductUpdateList* node = m_list; node && node->record; node = node->next) {
            if (node->record->installerPath && file.path == WideText(node->record->installerPath))
                installed.push_back(file);
        }
    }
    deleteFiles(installed);
}

bool UpdateInstaller::installOne(const ProductUpdateRecord& record)
{
    if (!record.installerPath || !record.downloadUrl || record.downloadSize <= 0)
        return false;
    const std::u16string path = WideText(record.installerPath);
    // A file whose length differs from the offered size is refused before the signature is
    // fetched.
    if (fileSize(path) != record.downloadSize)
        return false;
    TransferStatus status = transferFailed;
    std::int64_t fileTime = 0;
    TransferBuffer signature;
    {
        HttpTransfer transfer;
        TransferLimits limits;
        limits.maxMemoryBytes = kMaxSignatureBytes;
        transfer.setLimits(limits);
        transfer.initialize();
        signature = transfer.downloadToMemory(std::string(record.downloadUrl) + ".sig", 0, true, status, fileTime);
        transfer.cleanup();
    }
    // The order of the conditions matters: the file is opened only after the signature, fetched
    // from the download URL plus ".sig", has been verified against it.
    if (status != transferOk ||
        !verifyFileSignature(m_publicKey, path, std::string(signature.bytes.begin(), signature.bytes.end())) ||
        !openWithDesktop(path))
        return false;
    keepOpenedInstaller(path);
    return true;
}

void UpdateInstaller::keepOpenedInstaller(const std::u16string& path)
{
    // The path enters the registry before it leaves m_madeFiles, so one of the two knows the file
    // throughout.
    RegistrySettings(kOpenedInstallers).writeDword(path, static_cast<std::uint32_t>(::getpid()));
    std::erase_if(m_madeFiles, [&](const InstallerFile& made) { return made.path == path; });
}

// Looks up the product's uninstall key, so a guid of "ABC" gives a key ending in
// "Uninstall\{ABC}". A missing key or value changes nothing, and the flag is never lowered here,
// so one product is enough to raise it for the installer's lifetime.
void UpdateInstaller::noteRebootFlag(const ProductUpdateRecord& record)
{
    const std::string key = std::string("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{") +
                            (record.guid ? record.guid : "") + "}";
    platform::HKEY opened = nullptr;
    if (platform::RegOpenKeyEx(platform::HKEY_LOCAL_MACHINE, key.c_str(), 0, platform::KEY_READ, &opened) !=
        platform::ERROR_SUCCESS)
        return;
    platform::DWORD value = 0;
    platform::DWORD size = sizeof value;
    if (platform::RegQueryValueEx(opened, "RebootFlag", nullptr, nullptr, reinterpret_cast<platform::BYTE*>(&value),
                                  &size) == platform::ERROR_SUCCESS &&
        size == sizeof value && value == 1)
        m_rebootRequired = true;
    (void)platform::RegCloseKey(opened);
}

// The argument must not be m_madeFiles itself, because entries are erased from it during the walk.
// Files already gone are skipped but forgotten all the same.
void UpdateInstaller::deleteFiles(const std::vector<InstallerFile>& files)
{
    for (const InstallerFile& file : files) {
        for (const std::u16string& path : {file.path, file.placeholder}) {
            if (fileExists(path))
                (void)deleteFile(path);
        }
        std::erase_if(m_madeFiles, [&](const InstallerFile& made) { return made.path == file.path; });
    }
}
