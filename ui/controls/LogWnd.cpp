/*
 * Shows log text in a read-only editor that fills the window. AppendFormat only formats and passes
 * the string to the holder, while AppendText is the step that changes the editor.
 */
#include "ui/controls/LogWnd.h"

#include "core/text/TextFormat.h"
#include "ui/controls/LogWndHolder.h"

#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

CLogWnd::CLogWnd(QWidget* parent) : QWidget(parent, Qt::Window), m_edit(new QPlainTextEdit(this))
{
    setWindowTitle(QStringLiteral("Log Window"));
    setGeometry(200, 200, 400, 400);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_edit);
    m_edit->setReadOnly(true);
    // Long lines wrap at the window's width; there is no sideways scrolling.
    m_edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_edit->setMaximumBlockCount(kMaxLines);
    QFont font(QStringLiteral("Liberation Mono"), 10);
    font.setStyleHint(QFont::Monospace);
    m_edit->setFont(font);
}

void CLogWnd::AppendFormat(LogWndHolder* log, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text;
    FormatStringV(text, format, args);
    va_end(args);
    log->Append(text);
}

void CLogWnd::AppendText(const QString& text)
{
    QScrollBar* bar = m_edit->verticalScrollBar();
    // Sampled before the insertion, since new lines raise the maximum and the bar would then no
    // longer seem to be at the end.
    const bool atEnd = bar->value() == bar->maximum();
    // A separate cursor on the document leaves the reader's own caret and selection in the editor
    // alone.
    QTextCursor cursor(m_edit->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    // Follows the new text unless the reader has scrolled back.
    if (atEnd)
        bar->setValue(bar->maximum());
}

QString CLogWnd::GetText() const
{
    return m_edit->toPlainText();
}

void CLogWnd::closeEvent(QCloseEvent* event)
{
    // Ignoring the event stops Qt from closing the window itself, so the text is still there when
    // it is shown again.
    event->ignore();
    hide();
}
