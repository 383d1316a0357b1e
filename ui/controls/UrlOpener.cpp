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

bool IsOpenableUrl(const QString& url)
{
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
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
    return QDesktopServices::openUrl(QUrl(url.trimmed(), QUrl::StrictMode));
}
