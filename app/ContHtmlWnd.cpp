/*
 * Turns link clicks into UI events, taking the link's fragment as the element name, or the whole
 * link when it has none.
 */
#include "app/ContHtmlWnd.h"

#include "ui/controls/UiEvents.h"

#include <QUrl>

CContHtmlWnd::CContHtmlWnd(QWidget* parent) : CHtmlWnd(parent)
{
    // The pages name their elements as link targets.
    connect(this, &QTextBrowser::anchorClicked, this, [](const QUrl& link) {
        (void)OnElementClicked(link.fragment().isEmpty() ? link.toString() : link.fragment());
    });
}

int CContHtmlWnd::OnElementClicked(const QString& name)
{
    // "page#gs_addcontacts" fires EV_UI_CONTACTS_ADD; other names do nothing.
    if (name == QStringLiteral("gs_createalbums"))
        EV_UI_ALBUMS_ADD.Fire();
    else if (name == QStringLiteral("gs_addcontacts"))
        EV_UI_CONTACTS_ADD.Fire();
    return 0;
}
