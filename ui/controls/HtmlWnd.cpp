#include "ui/controls/HtmlWnd.h"

#include "ui/controls/DlgItem.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QKeyEvent>

CHtmlWnd::CHtmlWnd(QWidget* parent) : QTextBrowser(parent)
{
    setAcceptDrops(false);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    // A link to a place on the same page moves the page there, as in a
    // browser; every other link is the parent's to follow.
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
        if (link.scheme().isEmpty() && link.path().isEmpty() && link.hasFragment())
            scrollToAnchor(link.fragment());
    });
}

bool CHtmlWnd::Create(QWidget* parent, int controlId, bool scrollBars)
{
    if (parent == nullptr)
        return false;
    setParent(parent);
    SetDlgCtrlID(*this, controlId);
    const Qt::ScrollBarPolicy policy = scrollBars ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    setVerticalScrollBarPolicy(policy);
    setHorizontalScrollBarPolicy(policy);
    show();
    return true;
}

bool CHtmlWnd::LoadFromResource(int htmlId)
{
    QFile page(QStringLiteral(":/html/%1.html").arg(htmlId));
    if (!page.open(QIODevice::ReadOnly))
        return false;
    setHtml(QString::fromUtf8(page.readAll()));
    emit DocumentComplete();
    return true;
}

QVariant CHtmlWnd::loadResource(int type, const QUrl& name)
{
    // Pages name pictures and style sheets; only the program's own resources load.
    if (name.scheme() == QStringLiteral("qrc") || (name.scheme().isEmpty() && name.path().startsWith(QLatin1Char(':'))))
        return QTextBrowser::loadResource(type, name);
    return QVariant();
}

void CHtmlWnd::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
}

void CHtmlWnd::keyPressEvent(QKeyEvent* event)
{
    // Enter follows the link that has the keyboard focus; neither Enter nor
    // Escape ever ends the window around the view.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        QTextBrowser::keyPressEvent(event);
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QTextBrowser::keyPressEvent(event);
}
