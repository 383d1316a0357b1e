#pragma once

#include "imaging/watermarks/WatermarkInfo.h"

#include <vector>

class IWatermarkEditorRunner;

// An editing copy of the watermark manager's list. Adds, edits, copies and
// removals change only the copy; Commit writes it into the manager and the
// database in one step, and dropping the copy undoes everything. An entry's
// stored GUID stays the manager's GUID through every edit of a run, so the
// manager replaces or removes the definition it holds.
class CWatermarkManagerMirror {
public:
    explicit CWatermarkManagerMirror(IWatermarkEditorRunner& runner);
    virtual ~CWatermarkManagerMirror() = default;
    CWatermarkManagerMirror(const CWatermarkManagerMirror&) = delete;
    CWatermarkManagerMirror& operator=(const CWatermarkManagerMirror&) = delete;

    // The entries become copies of the manager's, in its order.
    virtual void Load();
    // True and out := the new definition when the user made one; false and
    // out := a reset record otherwise.
    virtual bool AddNew(WatermarkInfo* out);
    // Appends a copy of the entry under a new name and GUID.
    virtual bool Duplicate(unsigned index);
    // True when the user pressed OK, also when nothing visible changed.
    virtual bool Edit(unsigned index);
    // Edit of the first entry equal to w; false when there is none.
    virtual bool EditMatching(const WatermarkInfo& w);
    virtual void Remove(unsigned index);
    virtual void Commit();

    unsigned GetCount() const { return static_cast<unsigned>(m_entries.size()); }
    // out is untouched when the index is out of range.
    void GetAt(unsigned index, WatermarkInfo* out) const;

private:
    // Runs the editor from start until the user gives a name no other live
    // entry has (except), or cancels, or aborts at the question.
    bool RunUntilNameFree(WatermarkInfo start, const WatermarkInfo* except, WatermarkInfo* result);

    IWatermarkEditorRunner& m_runner;
    std::vector<WatermarkInfo> m_entries;
};
