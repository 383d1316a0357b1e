#pragma once

#include "core/threads/LiveCmd.h"

class CBaseCollection;

// A command that fills a live collection with every row of a table of the
// main database: the watermarks for the watermark manager. Each row becomes a live object keyed by the first 32
// characters of its GUID and owning its record; the collection owns the
// objects. The collection's notifications are off while the objects are
// added, so its windows receive one announcement of all new ids at the end;
// they are on after the command whatever they were before. Objects added
// before a failed read stay and are announced. A null collection ends the
// command with 0 and no database access.

// Every Watermark row as a CLiveWatermarkObject.
class CFetchWatermarksCmd : public CLiveCmd {
public:
    explicit CFetchWatermarksCmd(CBaseCollection* collection);
    int Execute() override;

private:
    CBaseCollection* m_collection;
};

