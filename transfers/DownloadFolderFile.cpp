/*
 * Moves a finished download into the folder under a name derived from the contact's, without ever
 * replacing a file there. SafeDownloadName reduces the name to one path component, and
 * MoveIntoDownloadFolder tries it plain and then numbered until a rename or copy succeeds. Both
 * steps refuse an existing target in the kernel itself, so no gap lies between check and creation.
 */
#include "transfers/DownloadFolderFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <linux/fs.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr std::size_t kMaxNameBytes = 255;
// A longer "extension" is rather part of the name.
constexpr std::size_t kMaxExtensionBytes = 32;

// The text cut to at most `bytes`, not inside a UTF-8 sequence.
std::string CutUtf8(const std::string& text, std::size_t bytes)
{
    if (text.size() <= bytes)
        return text;
    std::size_t end = bytes;
    // text[end] is the first byte dropped; while it continues a character, the cut moves back. A
    // two-byte character at limit 1 is dropped whole.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// stem + suffix + extension within the name limit, the stem cut first.
std::string Compose(const std::string& stem, const std::string& suffix, const std::string& extension)
{
    // Can't wrap below zero: the longest suffix, " (9999)", takes 7 bytes and the extension at
    // most 32, which leaves 216.
    const std::size_t room = kMaxNameBytes - suffix.size() - extension.size();
    return CutUtf8(stem, room) + suffix + extension;
}

void SplitExtension(const std::string& name, std::string& stem, std::string& extension)
{
    const std::size_t dot = name.rfind('.');
    // A leading dot starts a name, not an extension, so ".profile" is all stem. The limit counts
    // the dot.
    if (dot == std::string::npos || dot == 0 || name.size() - dot > kMaxExtensionBytes) {
        stem = name;
        extension.clear();
        return;
    }
    stem = name.substr(0, dot);
    extension = name.substr(dot);
}

// Renames without replacing: 0, or the errno (EEXIST for a clash, EXDEV
// across file systems).
int RenameNoReplace(const std::string& from, const std::string& to)
{
    if (syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    return errno;
}

// Copies into a file that must not exist yet: 0, or the errno.
int CopyNoReplace(const std::string& from, const std::string& to)
{
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno;
    const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) {
        const int error = errno;
        close(in);
        return error;
    }
    char buffer[1 << 16];
    int error = 0;
    for (;;) {
        const ssize_t n = read(in, buffer, sizeof buffer);
        if (n == 0)
            break;
        // A short write counts as a failure too; EIO stands in when errno is 0.
        if (n < 0 || write(out, buffer, static_cast<std::size_t>(n)) != n) {
            error = errno != 0 ? errno : EIO;
            break;
        }
    }
    close(in);
    // Closing can report a late write error, but an earlier error is kept.
    if (close(out) != 0 && error == 0)
        error = errno;
    if (error != 0)
        unlink(to.c_str());
    return error;
}

} // namespace

std::string SafeDownloadName(const std::string& contactName)
{
    const std::size_t slash = contactName.find_last_of("/\\");
    std::string name;
    for (const char c : slash == std::string::npos ? contactName : contactName.substr(slash + 1))
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F)
            name += c;
    // Checked after control characters are dropped, since removing one can leave "..".
    if (name.empty() || name == "." || name == "..")
        return {};
    std::string stem;
    std::string extension;
    SplitExtension(name, stem, extension);
    return Compose(stem, {}, extension);
}

bool MoveIntoDownloadFolder(const std::string& tempPath, const std::string& folder, const std::string& contactName,
                            std::string& finalPath)
{
    const std::string name = SafeDownloadName(contactName);
    if (name.empty())
        return false;
    std::string stem;
    std::string extension;
    SplitExtension(name, stem, extension);
    const std::filesystem::path base(folder);
    for (int number = 1; number < 10000; ++number) {
        const std::string candidate =
            (base / Compose(stem, number == 1 ? std::string() : " (" + std::to_string(number) + ")", extension))
                .string();
        int error = RenameNoReplace(tempPath, candidate);
        // Another file system, or a kernel or file system without this kind of rename: copy
        // instead, and delete the source only once the copy is complete.
        if (error == EXDEV || error == ENOSYS || error == EINVAL) {
            error = CopyNoReplace(tempPath, candidate);
            if (error == 0)
                unlink(tempPath.c_str());
        }
        if (error == 0) {
            finalPath = candidate;
            return true;
        }
        // Only a clash moves on to the next number; other errors end the attempt with the
        // temporary file still in place.
        if (error != EEXIST)
            return false;
    }
    return false;
}
