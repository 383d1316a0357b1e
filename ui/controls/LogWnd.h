#pragma once

#include <QWidget>

#include <cstdarg>

class LogWndHolder;
class QPlainTextEdit;

// The diagnostic view of the process log: a plain top-level window, hidden
// at first, whose whole client area is a read-only text in a fixed-pitch
// font. Closing it only hides it. It lives on the UI thread; other threads
// reach it through the holder's buffer.
class CLogWnd : public QWidget {
public:
    // Keeps only this many of the last lines.
    static constexpr int kMaxLines = 5000;

    explicit CLogWnd(QWidget* parent = nullptr);

    // Appends printf-style text as it stands, with no time and no line end,
    // from any thread; it shows once the UI thread drains the holder.
    static void AppendFormat(LogWndHolder* log, const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Appends at the end of the text (UI thread only).
    void AppendText(const QString& text);
    QString GetText() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QPlainTextEdit* m_edit;
};
