#include "database/tables/DBTable.h"

#include "core/threads/PPL_Lock.h"
#include "database/tables/DBField.h"

#include <functional>
#include <utility>

CDBTable::~CDBTable()
{
    m_fieldCount = 0;
    m_tableName.clear();
}

std::unique_ptr<CDBTable> CDBTable::CreateEmpty() const
{
    return CreateObject();
}

std::unique_ptr<CDBTable> CDBTable::CreateObject()
{
    return std::make_unique<CDBTable>();
}

void CDBTable::SetTableName(std::string_view name)
{
    const ScopedObjectLock lock(this);
    m_tableName = name;
}

std::string CDBTable::GetTableName() const
{
    const ScopedObjectLock lock(this);
    return m_tableName;
}

bool CDBTable::AddField(CDBField* field)
{
    if (!field)
        return false;
    const ScopedObjectLock lock(this);
    if (!Append(*field))
        return false;
    // From here on the field's name and value are guarded by this record.
    field->SetExternalLock(m_objectLock);
    field->ClearValue();
    return true;
}

bool CDBTable::Append(CDBField& field)
{
    const int count = GetFieldCount();
    if (count >= MaxFields)
        return false;
    m_fields[static_cast<size_t>(count)] = &field;
    m_fieldCount.store(count + 1, std::memory_order_relaxed);
    return true;
}

bool CDBTable::AddColumn(CDBField& field, std::string_view name, int size)
{
    // Only a record's constructor adds columns, so no other thread can reach
    // the record or its new member fields yet: the field gets its name and
    // empty value while it has no lock, then the record's, and the record's
    // lock is not taken for every column of every record made.
    field.SetName(name);
    if (size > 0)
        field.SetSize(size);
    field.ClearValue();
    if (!Append(field))
        return false;
    field.SetExternalLock(m_objectLock);
    return true;
}

CDBField* CDBTable::GetField(int index) const
{
    const ScopedObjectLock lock(this);
    return GetFieldLocked(index);
}

void CDBTable::GetColumnDefinition(std::string_view name, int kind, int size, std::string& text)
{
    // The blank after the type is written even without a size: stored
    // schemas carry it ("AlbumAccessCount INTEGER ").
    text += name;
    text += ' ';
    text += GetFieldTypeName(kind);
    text += ' ';
    if (size > 0) {
        text += '(';
        text += std::to_string(size);
        text += ')';
    }
}

std::string CDBTable::GetCreateTableSQL() const
{
    const ScopedObjectLock lock(this);
    std::string text = "CREATE TABLE " + m_tableName + " ";
    bool first = true;
    const int count = GetFieldCount();
    for (int i = 0; i < count; ++i) {
        const CDBField* field = GetFieldLocked(i);
        if (!field)
            continue;
        if (first) {
            text += '(';
            first = false;
        }
        GetColumnDefinition(field->GetNameLocked(), field->GetKind(), field->GetSize(), text);
        if (i < count - 1)
            text += ',';
    }
    text += ')';
    return text;
}

bool CDBTable::CopyTo(CDBTable& destination) const
{
    if (&destination == this)
        return true;
    PPL_Lock* first = m_objectLock;
    PPL_Lock* second = destination.m_objectLock;
    if (std::less<PPL_Lock*>()(second, first))
        std::swap(first, second);
    const PPL_AutoLock firstLock(first);
    const PPL_AutoLock secondLock(second);
    const int count = GetFieldCount();
    if (count <= 0)
        return false;
    for (int i = 0; i < count; ++i) {
        const CDBField* source = GetFieldLocked(i);
        CDBField* target = destination.GetFieldLocked(i);
        if (!source || !target || !source->CopyTo(*target))
            return false;
    }
    destination.m_tableName = m_tableName;
    destination.m_fieldCount.store(count, std::memory_order_relaxed);
    return true;
}
