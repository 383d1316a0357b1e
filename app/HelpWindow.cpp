/*
 * Fills a dialog with one HTML view and loads a local UTF-8 page into it.
 */
#include "app/HelpWindow.h"

#include "ui/controls/HtmlWnd.h"

#include <QFile>
#include <QVBoxLayout>

namespace {

constexpr int kPageId = 1;

} // namespace

CHelpWindow::CHelpWindow(QWidget* parent) : QDialog(parent), m_page(new CHtmlWnd(this))
{
    (void)m_page->Create(this, kPageId, true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);
    resize(640, 560);
}

bool CHelpWindow::ShowFile(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    // On failure the page and title shown before stay.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    m_page->setHtml(QString::fromUtf8(file.readAll()));
    // Read after setHtml, since the title comes from the page just loaded.
    setWindowTitle(m_page->documentTitle());
    return true;
}
