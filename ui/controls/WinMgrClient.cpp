/*
 * Delivers a layout record to a window that implements the client interface.
 */
#include "ui/controls/WinMgrClient.h"

#include <QWidget>

bool SendWinMgr(QWidget& window, int id, LayoutNotify& notify)
{
    auto* client = dynamic_cast<IWinMgrClient*>(&window);
    return client != nullptr && client->OnWinMgr(id, notify);
}
