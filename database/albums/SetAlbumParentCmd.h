#pragma once

#include "database/dispatch/DatabaseCmd.h"

#include <string>

// Moves the child album below the parent (the album-tree root id for the top
// level): its AParent rows are replaced by the one row (parent, child).
// Refused, with nothing written, for an empty GUID, for the root id as the
// child, and when the parent is the child itself or lies below it (the child
// and its sub-albums would hang in a loop, off the tree), or the parent's
// ancestors cannot be read. The check and the move are one command, so no
// other move comes between them. Writes its answer (1 moved, 0 not) to the
// caller's result, which it does not own.
class CSetAlbumParentCmd : public CDatabaseCmd {
public:
    CSetAlbumParentCmd(std::string parentGuid, std::string childGuid, int* result);
    int Execute(CLiveDB& database) override;

private:
    int Move(CLiveDB& database) const;

    std::string m_parentGuid;
    std::string m_childGuid;
    int* m_result;
};
