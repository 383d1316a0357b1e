#pragma once

#include "core/live/Object.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// Records of the previous product version's tables, read once while its
// database is converted. They have the shape of the current records
// (CDBTable, same field kind codes) but no locks: they are made, filled and
// read on the one thread that converts.

// One column: name, kind (FieldKind), declared width (-1 for none) and, for
// kinds 2 and 3, the value. A binary column (kind 5) holds no value: it is
// read on its own.
class CDBField15 {
public:
    CDBField15() = default;
    virtual ~CDBField15() = default;
    CDBField15(const CDBField15&) = delete;
    CDBField15& operator=(const CDBField15&) = delete;

    void Define(std::string_view name, int kind, int size);
    const std::string& GetName() const { return m_name; }
    int GetKind() const { return m_kind; }
    int GetSize() const { return m_size; }
    std::int32_t GetInt() const { return m_value; }
    void SetInt(std::int32_t value) { m_value = value; }

    // Copies name, kind and size, then the value by kind (text, integer,
    // nothing for binary); false when the destination cannot hold a text.
    bool CopyTo(CDBField15& destination) const;
    // The empty value of the field's kind.
    virtual void ClearValue();

private:
    std::string m_name;
    int m_kind = 0;
    int m_size = -1;
    std::int32_t m_value = 0;
};

// A text column (kinds 1 and 4).
class CTextField15 : public CDBField15 {
public:
    const std::string& GetValue() const { return m_text; }
    void SetText(std::string_view text) { m_text = text; }
    void ClearValue() override;

private:
    std::string m_text;
};

// One row of an old table; its fields are members of the subclass, in the
// table's column order.
class CDBTable15 : public CObject {
public:
    static constexpr int MaxFields = 100;

    CDBTable15() = default;
    ~CDBTable15() override = default;
    CDBTable15(const CDBTable15&) = delete;
    CDBTable15& operator=(const CDBTable15&) = delete;

    // An empty record of the same class (a bare record for the base).
    virtual std::unique_ptr<CDBTable15> CreateEmpty() const;

    // Appends the field with the empty value of its kind; false for null or
    // when the record is full.
    bool AddField(CDBField15* field);
    CDBField15* GetField(int index) const;
    int GetFieldCount() const { return m_fieldCount; }
    const std::string& GetName() const { return m_tableName; }
    void SetName(std::string_view name) { m_tableName = name; }

    // Copies every field into the same field of a record of the same class,
    // then the table name and field count; false (destination untouched) for
    // a record without fields, false when a field is missing.
    bool CopyTo(CDBTable15& destination) const;

protected:
    void AddColumn(CDBField15& field, std::string_view name, int kind, int size = -1);

private:
    int m_fieldCount = 0;
    std::array<CDBField15*, MaxFields> m_fields{};
    std::string m_tableName;
};

// Base of the old table classes: gives each its factory.
template <class Derived>
class CDBTable15Of : public CDBTable15 {
public:
    std::unique_ptr<CDBTable15> CreateEmpty() const override { return std::make_unique<Derived>(); }
};
