/*
 * Adds text, links and pictures at the end of a QTextEdit through a cursor of its own, then makes
 * that cursor the control's. The caret's earlier place and any selection are therefore lost. A
 * picture is stored as a document resource, and the inserted image format refers to it by name.
 */
#include "ui/controls/RichTextHelpers.h"

#include <QApplication>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextImageFormat>
#include <QUrl>
#include <QVariant>

namespace {

// The user property of an inserted picture.
constexpr int kImageUserValue = QTextFormat::UserProperty + 1;

// Focus to the control for the work, back to its owner afterwards.
class FocusGuard {
public:
    // The focus owner is read before setFocus changes it.
    explicit FocusGuard(QTextEdit& edit) : m_previous(QApplication::focusWidget())
    {
        edit.setFocus(Qt::OtherFocusReason);
    }
    ~FocusGuard()
    {
        if (m_previous != nullptr)
            m_previous->setFocus(Qt::OtherFocusReason);
    }
    FocusGuard(const FocusGuard&) = delete;
    FocusGuard& operator=(const FocusGuard&) = delete;

private:
    // A QPointer becomes null if the widget is deleted meanwhile, so the destructor does not touch
    // a dead one.
    QPointer<QWidget> m_previous;
};

QTextCursor CursorAtEnd(QTextEdit& edit)
{
    QTextCursor cursor(edit.document());
    cursor.movePosition(QTextCursor::End);
    return cursor;
}

} // namespace

void AppendRichText(QTextEdit& edit, const QString& text, const QTextCharFormat& format)
{
    // Needs a name: an unnamed guard would end at once and give the focus back before the work.
    const FocusGuard focus(edit);
    QTextCursor cursor = CursorAtEnd(edit);
    cursor.insertText(text, format);
    cursor.movePosition(QTextCursor::End);
    edit.setTextCursor(cursor);
}

int AppendRichLink(QTextEdit& edit, const QString& text, const QString& target)
{
    const FocusGuard focus(edit);
    QTextCursor cursor = CursorAtEnd(edit);
    // Taken before the insertion, which moves the cursor past the new text.
    const int start = cursor.position();
    cursor.insertText(text, QTextCharFormat());
    // The link covers the characters just inserted, whatever their encoded length.
    cursor.setPosition(start);
    // Cursor positions and QString::size() both count UTF-16 units, so an emoji of two units is
    // covered whole. Three letters inserted at 10 select 10 to 13.
    cursor.setPosition(start + static_cast<int>(text.size()), QTextCursor::KeepAnchor);
    QTextCharFormat link;
    link.setAnchor(true);
    link.setAnchorHref(target.isEmpty() ? text : target);
    link.setFontUnderline(true);
    link.setForeground(edit.palette().color(QPalette::Link));
    // Merging sets just the properties given in the link format and keeps the others.
    cursor.mergeCharFormat(link);
    edit.setTextCursor(cursor);
    return start;
}

void InsertRichBitmap(QTextEdit& edit, const QImage& bitmap, std::uintptr_t userValue)
{
    const FocusGuard focus(edit);
    QTextCursor cursor = CursorAtEnd(edit);
    edit.setTextCursor(cursor);
    // The cache key identifies the image's contents, so different pictures get different names and
    // do not replace each other in the document.
    const QString name = QStringLiteral("tulk-picture-%1").arg(bitmap.cacheKey());
    edit.document()->addResource(QTextDocument::ImageResource, QUrl(name), bitmap);
    QTextImageFormat picture;
    picture.setName(name);
    picture.setWidth(bitmap.width());
    picture.setHeight(bitmap.height());
    picture.setProperty(kImageUserValue, QVariant::fromValue<qulonglong>(userValue));
    cursor.insertImage(picture);
    edit.setTextCursor(cursor);
}

std::optional<std::uintptr_t> RichBitmapUserValue(const QTextFormat& format)
{
    // Checking for the property tells a picture without a user value from one whose value is 0,
    // since toULongLong() would give 0 for both.
    if (!format.isImageFormat() || !format.hasProperty(kImageUserValue))
        return std::nullopt;
    return static_cast<std::uintptr_t>(format.property(kImageUserValue).toULongLong());
}
