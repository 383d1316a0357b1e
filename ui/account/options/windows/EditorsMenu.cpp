/*
 * Builds the menu from freshly fetched editor rows, numbering the actions by position: with 50000
 * as first id, the third gets 50002.
 */
#include "ui/account/options/windows/EditorsMenu.h"

#include "core/live/BaseCollection.h"
#include "database/tables/Tables.h"
#include "ui/account/options/ExternalEditors.h"

#include <QAction>
#include <QMenu>
#include <QString>

std::unique_ptr<QMenu> BuildEditorsMenu(int firstCommandId)
{
    // Must outlive the loop below, because the records live only as long as this collection.
    const std::unique_ptr<CSelfManagedCollection> editors = FetchEditorsInMenuOrder();
    const std::vector<CT_Editor*> records = editors ? EditorRecords(*editors) : std::vector<CT_Editor*>();
    if (records.empty())
        return nullptr;
    auto menu = std::make_unique<QMenu>();
    int commandId = firstCommandId;
    for (const CT_Editor* editor : records)
        menu->addAction(QString::fromStdString(editor->Name.GetValue()))->setData(commandId++);
    return menu;
}
