#pragma once

#include <QDialog>

#include <string>

class CHtmlWnd;

// The program's help page in its own page view, for a desktop that has no
// program to open it with.
class CHelpWindow : public QDialog {
public:
    explicit CHelpWindow(QWidget* parent = nullptr);

    // Shows the page of the file, titled as the page is; false when the
    // file cannot be read.
    [[nodiscard]] bool ShowFile(const std::string& path);
    [[nodiscard]] CHtmlWnd* Page() const { return m_page; }

private:
    CHtmlWnd* m_page;
};
