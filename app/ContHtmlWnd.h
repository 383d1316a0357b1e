#pragma once

#include "ui/controls/HtmlWnd.h"

// The main container pane's page view: the program's own pages, whose two
// links ("gs_createalbums", "gs_addcontacts") ask for the album and contact
// dialogs through their named UI events.
class CContHtmlWnd : public CHtmlWnd {
public:
    explicit CContHtmlWnd(QWidget* parent = nullptr);

    // What a click on an element of that name does; 0 always.
    static int OnElementClicked(const QString& name);
};
