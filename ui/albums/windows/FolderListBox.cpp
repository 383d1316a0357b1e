/*
 * Keeps folder paths as editable lines of a QListWidget; the widget's items are the only storage,
 * and Lines reads them back.
 */
#include "ui/albums/windows/FolderListBox.h"

#include <QListWidgetItem>

void CFolderListBox::AddLine(const std::string& text)
{
    auto* item = new QListWidgetItem(QString::fromStdString(text), this);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
}

void CFolderListBox::StartNewLine()
{
    AddLine({});
    QListWidgetItem* const line = item(count() - 1);
    setCurrentItem(line);
    editItem(line);
}

void CFolderListBox::DeleteSelectedLine()
{
    // Deleting a QListWidgetItem also removes it from its list. With no current line this deletes
    // null, which does nothing.
    delete currentItem();
}

std::vector<std::string> CFolderListBox::Lines() const
{
    std::vector<std::string> lines;
    for (int row = 0; row < count(); ++row) {
        std::string line = item(row)->text().trimmed().toStdString();
        if (!line.empty())
            lines.push_back(std::move(line));
    }
    return lines;
}
