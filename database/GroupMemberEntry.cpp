/*
 * Defines the defaulted destructor of CGroupMemberEntry outside its class definition.
 */
#include "database/GroupMemberEntry.h"

CGroupMemberEntry::~CGroupMemberEntry() = default;
