#pragma once

#include "ui/controls/VadroTreeCtrl.h"

#include <QImage>

namespace tulk::test {

// The 16 x 16 picture the program's tree draws left of a row's text, taken
// from a grab of its viewport; a row without a picture gives the plain row.
inline QImage RowPicture(CVadroTreeCtrl& tree, QTreeWidgetItem* item)
{
    const QImage shot = tree.viewport()->grab().toImage();
    return shot.copy(CVadroTreeCtrl::GetItemDepth(item) * CVadroTreeCtrl::kColumn + 23, tree.visualItemRect(item).top(),
                     16, 16);
}

} // namespace tulk::test
