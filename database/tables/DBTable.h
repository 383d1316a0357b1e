#pragma once

#include "core/live/LockPolicy.h"
#include "core/threads/RankedMutex.h"
#include "core/live/Object.h"

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <string_view>

class CDBField;

// A table record: the schema of one table (name, columns, kinds and sizes)
// and at the same time one row of it. The fields are members of the
// subclass; the record only points at them, in column order. Every record
// has a re-entrant lock of its own that guards its field list, its table
// name and the names and values of its fields (AddField hands it to each
// field), so a thread reading one record never waits for a thread writing
// another. Code that walks a whole row takes it once with
// ScopedObjectLock(record) and uses the ...Locked accessors.
class CDBTable : public CObject, public LockPolicy_ObjectLevel<CDBTable> {
public:
    static constexpr int MaxFields = 100;

    CDBTable() : LockPolicy_ObjectLevel(LockRanks::kDbRecord) {}
    virtual ~CDBTable();
    CDBTable(const CDBTable&) = delete;
    CDBTable& operator=(const CDBTable&) = delete;

    // An empty record of the same class as this one.
    virtual std::unique_ptr<CDBTable> CreateEmpty() const;
    // An empty record without columns.
    static std::unique_ptr<CDBTable> CreateObject();

    void SetTableName(std::string_view name);
    std::string GetTableName() const;

    // Appends a field and gives it the empty value of its kind; false for a
    // null field or when the record already holds MaxFields fields.
    bool AddField(CDBField* field);
    CDBField* GetField(int index) const;
    int GetFieldCount() const { return m_fieldCount.load(std::memory_order_relaxed); }
    // For code that holds the record's lock across a walk of the record: the
    // same without taking it again.
    CDBField* GetFieldLocked(int index) const
    {
        return index >= 0 && index < GetFieldCount() ? m_fields[static_cast<size_t>(index)] : nullptr;
    }
    const std::string& GetTableNameLocked() const { return m_tableName; }

    static void GetColumnDefinition(std::string_view name, int kind, int size, std::string& text);
    std::string GetCreateTableSQL() const;

    // Copies every value, the table name and the field count into a record
    // of the same columns; false for an empty record or a destination whose
    // fields cannot take the values (copied fields stay copied). Holds both
    // records' locks, taken in address order, so that the row is copied as
    // one and two copies in opposite directions cannot deadlock.
    virtual bool CopyTo(CDBTable& destination) const;

protected:
    // Names a field, sets the declared width of a plain text column (size
    // above 0) and appends it; the constructors of the records use it.
    bool AddColumn(CDBField& field, std::string_view name, int size = 0);

private:
    // Puts the field after the others; false when the record is full.
    bool Append(CDBField& field);

    // Read without the lock by GetFieldCount.
    std::atomic<int> m_fieldCount{0};
    std::array<CDBField*, MaxFields> m_fields{};
    std::string m_tableName;
};

// Base of the concrete record classes: gives each its factory function.
template <class Derived>
class CDBTableOf : public CDBTable {
public:
    static std::unique_ptr<Derived> CreateObject() { return std::make_unique<Derived>(); }
    std::unique_ptr<CDBTable> CreateEmpty() const override { return std::make_unique<Derived>(); }
};
