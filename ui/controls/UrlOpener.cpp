#include "ui/controls/UrlOpener.h"

#include "core/text/StringIds.h"
#include "core/text/TextFormat.h"
#include "ui/controls/MessageDlg.h"

#include <QDesktopServices>
#include <QUrl>

#include <string>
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
    const UrlOpener& opener = CurrentOpener();
    if (opener ? opener(url.trimmed()) : QDesktopServices::openUrl(Parse(url)))
        return true;
    // Without a browser or mail program nothing at all would follow the
    // member's click. A link that fails while the message shows (its loop
    // runs events) adds no second one.
    static bool telling = false;
    std::string text;
    if (!telling && LoadFormatString(text, IDS_LINK_NOT_OPENED, url.trimmed().toStdString().c_str())) {
        telling = true;
        (void)ShowMessageDlgText(text, IDB_MESSAGE_BANNER);
        telling = false;
    }
    return false;
}
