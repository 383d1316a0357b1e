#include "ui/account/options/windows/EditorsMenu.h"

#include "ui/account/options/ExternalEditors.h"

#include <QAction>
#include <QMenu>
#include <QString>

std::unique_ptr<QMenu> BuildEditorsMenu(int firstCommandId)
{
    const std::vector<EditorEntry> editors = EditorsInMenuOrder();
    if (editors.empty())
        return nullptr;
    auto menu = std::make_unique<QMenu>();
    int commandId = firstCommandId;
    for (const EditorEntry& editor : editors)
        menu->addAction(QString::fromStdString(editor.name))->setData(commandId++);
    return menu;
}
