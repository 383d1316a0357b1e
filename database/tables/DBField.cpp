/*
 * Implements the column fields of a record: names and the text, double and 64-bit values are
 * guarded by the owning record's lock, while kind and size are atomics read without it. Each
 * accessor holds the lock for its own read or write only, so a caller that needs several values to
 * agree must hold the record's lock across the calls. CopyTo is built from these accessors.
 */
#include "database/tables/DBField.h"

const char* GetFieldTypeName(int kind)
{
    // A 64-bit integer is stored as decimal text, so it shares VARCHAR with the text kinds, and
    // the SQL name alone does not tell the kind.
    switch (kind) {
    case FieldKind_Text:
    case FieldKind_Text2:
    case FieldKind_Int64:
        return "VARCHAR";
    case FieldKind_Integer:
        return "INTEGER";
    case FieldKind_Logical:
        return "LOGICAL";
    case FieldKind_Blob:
        return "LONGVARBINARY";
    case FieldKind_Double:
        return "DOUBLE";
    default:
        return "Unknown!";
    }
}

// FieldKind_None has no SQL type, so GetFieldTypeName answers "Unknown!" for a plain field.
CDBField::CDBField() : CDBField(FieldKind_None, -1) {}

CDBField::CDBField(int kind, int size) : m_kind(kind), m_size(size) {}

CDBField::~CDBField() = default;

void CDBField::SetName(std::string_view name)
{
    const ScopedObjectLock lock(this);
    m_name = name;
}

std::string CDBField::GetName() const
{
    const ScopedObjectLock lock(this);
    // The returned copy is made before the lock is released, so a later SetName cannot change it.
    return m_name;
}

bool CDBField::CopyTo(CDBField& destination) const
{
    if (&destination == this)
        return true;
    // The value classes must match: a record is copied only into a record of
    // its own class, and anything else would lose the value silently. Each
    // value is read under this field's lock and written under the
    // destination's (a record copy holds both already).
    if (const auto* text = dynamic_cast<const CTextField*>(this)) {
        // The cast asks for the value class, not the exact class: a GUID field can be copied into
        // a flag field, whose size then changes from 4 to 32. A mismatch returns before anything
        // is written, leaving the destination as it was.
        auto* target = dynamic_cast<CTextField*>(&destination);
        if (!target)
            return false;
        target->SetValue(text->GetValue());
    } else if (const auto* integer = dynamic_cast<const CIntField*>(this)) {
        auto* target = dynamic_cast<CIntField*>(&destination);
        if (!target)
            return false;
        target->SetValue(integer->GetValue());
    } else if (const auto* real = dynamic_cast<const CDoubleField*>(this)) {
        auto* target = dynamic_cast<CDoubleField*>(&destination);
        if (!target)
            return false;
        target->SetValue(real->GetValue());
    } else if (const auto* wide = dynamic_cast<const CInt64Field*>(this)) {
        auto* target = dynamic_cast<CInt64Field*>(&destination);
        if (!target)
            return false;
        target->SetValue(wide->GetValue());
    }
    // A blob field matches none of the casts because it holds no value, so only its name, kind and
    // size are copied.
    destination.SetName(GetName());
    destination.m_kind.store(GetKind(), std::memory_order_relaxed);
    destination.SetSize(GetSize());
    return true;
}

CTextField::CTextField() : CTextField(-1) {}

// The size is only declared; SetValue stores a text of any length.
CTextField::CTextField(int size) : CDBField(FieldKind_Text, size) {}

std::string CTextField::GetValue() const
{
    const ScopedObjectLock lock(this);
    return m_value;
}

void CTextField::SetValue(std::string_view value)
{
    const ScopedObjectLock lock(this);
    m_value = value;
}

double CDoubleField::GetValue() const
{
    const ScopedObjectLock lock(this);
    // Unlike the atomic in CIntField, this is a plain double, so reading it while another thread
    // writes needs the lock.
    return m_value;
}

void CDoubleField::SetValue(double value)
{
    const ScopedObjectLock lock(this);
    m_value = value;
}

int64_t CInt64Field::GetValue() const
{
    const ScopedObjectLock lock(this);
    return m_value;
}

void CInt64Field::SetValue(int64_t value)
{
    const ScopedObjectLock lock(this);
    m_value = value;
}
