/*
 * Anchors the entry's virtual destructor here; Group and Contact are not deleted.
 */
#include "database/people/GroupMemberEntry.h"

CGroupMemberEntry::~CGroupMemberEntry() = default;
