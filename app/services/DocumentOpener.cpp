/*
 * Decides whether a local path may be handed to the desktop and hands it on. Documents pass
 * IsOpenableDocument first, folders only need to exist, and both end in HandToOpener, which
 * prefers an installed opener to the desktop's. The installed opener is one value shared by the
 * whole process.
 */
#include "app/services/DocumentOpener.h"

#include "ui/controls/UrlOpener.h"

#include <QDesktopServices>
#include <QUrl>

#include <fstream>
#include <sys/stat.h>
#include <utility>

namespace {

// Built on the first call, so it is ready even when used while other static objects are being set
// up.
DocumentOpener& CurrentOpener()
{
    static DocumentOpener opener;
    return opener;
}

// Only the text is lower-cased, so the suffix must be given in lower case.
bool EndsWithNoCase(const std::string& text, const std::string& suffix)
{
    if (text.size() < suffix.size())
        return false;
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        char c = text[text.size() - suffix.size() + i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != suffix[i])
            return false;
    }
    return true;
}

bool HandToOpener(const std::string& path)
{
    if (const DocumentOpener& opener = CurrentOpener())
        return opener(path);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

} // namespace

DocumentOpener SetDocumentOpener(DocumentOpener opener)
{
    return std::exchange(CurrentOpener(), std::move(opener));
}

bool IsOpenableDocument(const std::string& path)
{
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    // One execute bit is enough, whether it is the owner's, the group's or the others'.
    if ((info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0 || EndsWithNoCase(path, ".desktop"))
        return false;
    std::ifstream in(path, std::ios::binary);
    char start[4] = {};
    in.read(start, sizeof start);
    // A file shorter than four bytes makes the read fail but still sets the count, so a two-byte
    // "#!" is recognised.
    const auto got = in.gcount();
    const bool elf = got == 4 && start[0] == 0x7f && start[1] == 'E' && start[2] == 'L' && start[3] == 'F';
    const bool script = got >= 2 && start[0] == '#' && start[1] == '!';
    return !elf && !script;
}

bool OpenDocument(const std::string& path)
{
    return IsOpenableDocument(path) && HandToOpener(path);
}

bool OpenFolder(const std::string& path)
{
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && HandToOpener(path);
}

bool OpenAddressOrDocument(const std::string& target)
{
    const QString text = QString::fromStdString(target);
    if (IsOpenableUrl(text))
        return OpenUrl(text);
    // Turned into a plain path so that the document checks apply to it as well.
    if (text.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive))
        return OpenDocument(QUrl(text).toLocalFile().toStdString());
    return OpenDocument(target);
}
