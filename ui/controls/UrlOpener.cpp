#include "ui/controls/UrlOpener.h"

#include <QDesktopServices>
#include <QUrl>

#include <utility>

namespace {

UrlOpener& CurrentOpener()
{
    static UrlOpener opener;
    return opener;
}

} // namespace

UrlOpener SetUrlOpener(UrlOpener opener)
{
    return std::exchange(CurrentOpener(), std::move(opener));
}

namespace {

// Addresses are read as a browser reads what is typed into it: characters
// that belong escaped ("|", blanks) are escaped rather than refused.
QUrl Parse(const QString& url)
{
    return QUrl(url.trimmed(), QUrl::TolerantMode);
}

} // namespace

bool IsOpenableUrl(const QString& url)
{
    const QUrl parsed = Parse(url);
    if (!parsed.isValid())
        return false;
    const QString scheme = parsed.scheme().toLower();
    if (scheme == QStringLiteral("mailto"))
        return !parsed.path().isEmpty();
    return (scheme == QStringLiteral("http") || scheme == QStringLiteral("https")) && !parsed.host().isEmpty();
}

bool OpenUrl(const QString& url)
{
    if (!IsOpenableUrl(url))
        return false;
    if (const UrlOpener& opener = CurrentOpener())
        return opener(url.trimmed());
    return QDesktopServices::openUrl(Parse(url));
}
