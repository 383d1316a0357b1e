#pragma once

#include "database/dispatch/DatabaseCmd.h"

class CBaseCollection;

// Commands that fill a live collection with every row of one table of the
// main database: watermarks for the watermark manager, external editors for
// the editor settings and menus. Each row becomes a live object keyed by the
// first 32 characters of its GUID and owning its record; the collection owns the
// objects. The collection's notifications are off while the objects are
// added, so its windows receive one announcement of all new ids at the end;
// they are on after the command whatever they were before. Objects added
// before a failed read stay and are announced. A null collection ends the
// command with 0 and no database access.

// Every Watermark row as a CLiveWatermarkObject.
class CFetchWatermarksCmd : public CDatabaseCmd {
public:
    explicit CFetchWatermarksCmd(CBaseCollection* collection);
    int Execute(CLiveDB& database) override;

private:
    CBaseCollection* m_collection;
};

// Every Editor row as a CLiveEditorObject.
class CFetchEditorsCmd : public CDatabaseCmd {
public:
    explicit CFetchEditorsCmd(CBaseCollection* collection);
    int Execute(CLiveDB& database) override;

private:
    CBaseCollection* m_collection;
};
