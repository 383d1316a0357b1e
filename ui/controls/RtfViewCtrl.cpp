#include "ui/controls/RtfViewCtrl.h"

#include "ui/controls/RtfReader.h"

#include <QFile>
#include <QTextDocument>

namespace {

// The files shown are the program's own texts; anything larger is no such text.
constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

} // namespace

CRtfViewCtrl::CRtfViewCtrl(QWidget* parent) : QTextEdit(parent)
{
    setReadOnly(true);
    setLineWrapMode(QTextEdit::WidgetWidth);
}

bool CRtfViewCtrl::LoadRtfFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileSize)
        return false;
    QTextDocument loaded;
    if (!ReadRtf(file.readAll(), loaded))
        return false;
    setDocument(loaded.clone(this));
    QTextCursor top(document());
    setTextCursor(top);
    return true;
}
