#pragma once

#include "core/live/LockPolicy.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

// Column kinds as stored in every field; the numbers are part of the schema
// code and of the query builder.
enum FieldKind : int {
    FieldKind_None = 0,
    FieldKind_Text = 1,
    FieldKind_Integer = 2,
    FieldKind_Logical = 3,
    FieldKind_Text2 = 4,
    FieldKind_Blob = 5,
    FieldKind_Double = 6,
    FieldKind_Int64 = 7,
};

// SQL type name of a kind as written into CREATE TABLE; "Unknown!" for
// anything else, which makes the CREATE TABLE text fail to prepare.
const char* GetFieldTypeName(int kind);

// One column of a table record: name, kind, declared size and (in the
// subclasses) the value. Records cross threads, so names and values are read
// and written under the lock of the record the field belongs to
// (CDBTable::AddField hands it over): fields of other records never wait for
// each other. A field that belongs to no record has no lock and must stay on
// one thread.
class CDBField : public LockPolicy_External<CDBField> {
public:
    CDBField();
    virtual ~CDBField();
    CDBField(const CDBField&) = delete;
    CDBField& operator=(const CDBField&) = delete;

    void SetName(std::string_view name);
    std::string GetName() const;
    // The name without a copy, for code that holds the record's lock.
    const std::string& GetNameLocked() const { return m_name; }
    int GetKind() const { return m_kind.load(std::memory_order_relaxed); }
    int GetSize() const { return m_size.load(std::memory_order_relaxed); }
    void SetSize(int size) { m_size.store(size, std::memory_order_relaxed); }

    // Copies name, kind, size and value into a field of the same value class;
    // false when the destination cannot hold this field's value. The two
    // fields' locks are taken one after the other, never together.
    bool CopyTo(CDBField& destination) const;

    // Sets the empty value of the field's kind (done when a record adds it).
    virtual void ClearValue() {}

private:
    // Only the value classes give a field its kind, so that a kind always
    // names the value class of the field (the query builder casts by it).
    friend class CTextField;
    friend class CIntField;
    friend class CDoubleField;
    friend class CMemoField;
    friend class CInt64Field;
    CDBField(int kind, int size);

    std::string m_name;
    // Single words read without the lock (the query builder switches on the
    // kind of every column).
    std::atomic<int> m_kind;
    std::atomic<int> m_size;
};

class CTextField : public CDBField {
public:
    CTextField();

    std::string GetValue() const;
    // The value without a copy, for code that holds the record's lock.
    const std::string& GetValueLocked() const { return m_value; }
    void SetValue(std::string_view value);
    void SetText(std::string_view value) { SetValue(value); }
    void ClearValue() override { SetValue({}); }

protected:
    CTextField(int size);

private:
    std::string m_value;
};

// A GUID as 32 upper-case hexadecimal digits.
class CGUIDField : public CTextField {
public:
    CGUIDField() : CTextField(32) {}
};

// A four-digit flag such as "0001".
class CFlagField : public CTextField {
public:
    CFlagField() : CTextField(4) {}
};

// A UTC date and time text ("%Y%m%d %H:%M:%S").
class CDatetimeField : public CTextField {
public:
    CDatetimeField() : CTextField(19) {}
};

// A signed 32-bit integer; a single word, so it needs no lock.
class CIntField : public CDBField {
public:
    CIntField() : CDBField(FieldKind_Integer, -1) {}

    int32_t GetValue() const { return m_value.load(std::memory_order_relaxed); }
    void SetValue(int32_t value) { m_value.store(value, std::memory_order_relaxed); }
    void ClearValue() override { SetValue(0); }

private:
    std::atomic<int32_t> m_value{0};
};

// 0 or 1, stored as INTEGER.
class CBoolField : public CIntField {
public:
    bool IsSet() const { return GetValue() != 0; }
    void Set(bool value) { SetValue(value ? 1 : 0); }
};

class CDoubleField : public CDBField {
public:
    CDoubleField() : CDBField(FieldKind_Double, -1) {}

    double GetValue() const;
    void SetValue(double value);
    void ClearValue() override { SetValue(0.0); }

private:
    double m_value = 0.0;
};

// A blob column: its contents never live in the record and are written and
// read on their own (CDBQuery::SetBlob, CDBQuery::GetBlob).
class CMemoField : public CDBField {
public:
    CMemoField() : CDBField(FieldKind_Blob, -1) {}
};

// A signed 64-bit integer, stored as decimal text in a VARCHAR (32) column.
class CInt64Field : public CDBField {
public:
    CInt64Field() : CDBField(FieldKind_Int64, 32) {}

    int64_t GetValue() const;
    void SetValue(int64_t value);
    void ClearValue() override { SetValue(0); }

private:
    int64_t m_value = 0;
};
