/*
 * Fetches an installer and its signature and hands out the file's path only after the signature
 * has verified. UpdateFileName turns the address into a plain file name, the file goes into a new
 * temporary folder, and the signature is kept in memory. A failure after the folder exists removes
 * it with its contents.
 */
#include "app/services/UpdateDownload.h"

#include "app/services/UpdateKey.h"
#include "core/crypto/Crypto.h"
#include "core/live/LiveDataSink.h"
#include "core/live/RefCounted.h"
#include "core/text/AsciiText.h"
#include "netcore/directory/DownloadUrlToSink.h"
#include "netcore/directory/VNCDataInterfaces.h"
#include "protocol/VNCResult.h"

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

namespace {

// Network results the dialog tells apart.
constexpr int kError = -1;
constexpr int kSecurityError = 8;
constexpr std::size_t kSignatureCapacity = 1024;

bool IsNameCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_'
        || c == '-';
}

void RemoveFolder(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::remove_all(folder, error);
}

} // namespace

std::string UpdateFileName(const std::string& url)
{
    // The query is cut off first, as it may hold slashes of its own: "/a/set up.run?x=1/2" ends as
    // "set_up.run".
    std::string path = url.substr(0, url.find_first_of("?#"));
    const auto slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The address's host is no file name.
    if (slash != std::string::npos && slash >= 2 && path.compare(slash - 1, 2, "//") == 0)
        return {};
    for (char& c : name)
        if (!IsNameCharacter(c))
            c = '_';
    // Leading dots go, so "..", which names a folder, becomes empty and ".run" becomes "run".
    const auto first = name.find_first_not_of('.');
    return first == std::string::npos ? std::string() : name.substr(first);
}

int DownloadVerifiedUpdate(const std::string& url, const std::string& publicKey, IDownloadProgressCallback* progress,
                           std::string& installer)
{
    installer.clear();
    const std::string name = UpdateFileName(url);
    if (!IsWebAddress(url) || name.empty())
        return kError;
    std::string folderTemplate = (std::filesystem::temp_directory_path() / "tulk-update-XXXXXX").string();
    // mkdtemp writes the final name over the X's in this same string, so folder can be read from
    // it only afterwards.
    if (!::mkdtemp(folderTemplate.data()))
        return kError;
    const std::filesystem::path folder = folderTemplate;
    const std::string path = (folder / name).string();

    auto file = RefPtr<CLiveFileSink>::Adopt(new CLiveFileSink);
    if (!file->Open(path)) {
        RemoveFolder(folder);
        return kError;
    }
    const int result = DownloadUrlToSink(url, file.get(), progress);
    // Closed even after a failed download, and before the file is verified by its path; a failed
    // close counts as an error.
    const bool closed = file->Close() == 0;
    if (result != VNC_OK || !closed) {
        RemoveFolder(folder);
        return result != VNC_OK ? result : kError;
    }

    auto signature = RefPtr<CLiveMemSink>::Adopt(new CLiveMemSink);
    // Whatever goes wrong with the signature gives the security result, not the download's own
    // code.
    if (!signature->Reserve(kSignatureCapacity) || DownloadUrlToSink(url + ".sig", signature.get(), nullptr) != VNC_OK) {
        RemoveFolder(folder);
        return kSecurityError;
    }
    const std::string text(reinterpret_cast<const char*>(signature->GetData()), signature->GetLength());
    // The file lies in a folder only this user can reach, so the bytes
    // verified here are the ones the opener gets.
    if (!RsaVerifyFile(publicKey, path, text)) {
        RemoveFolder(folder);
        return kSecurityError;
    }
    ::chmod(path.c_str(), S_IRUSR);
    // Cleared at the start and set only here, so the caller has a path only with VNC_OK.
    installer = path;
    return VNC_OK;
}

std::string UpdatePublicKey()
{
    return kUpdatePublicKey;
}
