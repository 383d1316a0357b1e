/*
 * Keeps a table's name and an array of pointers to field objects it does not delete, and builds
 * the CREATE TABLE text from them. Fields are added first, in column order; the SQL and copy
 * methods then walk the slots below m_fieldCount. The lock is taken without naming an instance, so
 * it covers the class rather than one table.
 */
#include "database/DBTable.h"

#include "database/DBField.h"

CDBTable::~CDBTable()
{
    const ScopedClassLock<CDBTable> lock;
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
    const ScopedClassLock<CDBTable> lock;
    m_tableName = name;
}

std::string CDBTable::GetTableName() const
{
    const ScopedClassLock<CDBTable> lock;
    return m_tableName;
}

bool CDBTable::AddField(CDBField* field)
{
    if (!field)
        return false;
    const ScopedClassLock<CDBTable> lock;
    if (m_fieldCount >= MaxFields)
        return false;
    // The old count is the slot: the first field lands in slot 0 and the count becomes 1. The
    // pointer is stored as it is, so the field must outlive its use here.
    m_fields[m_fieldCount++] = field;
    field->ClearValue();
    return true;
}

bool CDBTable::AddColumn(CDBField& field, std::string_view name, int size)
{
    field.SetName(name);
    if (size > 0)
        field.SetSize(size);
    return AddField(&field);
}

CDBField* CDBTable::GetField(int index) const
{
    const ScopedClassLock<CDBTable> lock;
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
    // A size of 32 adds "(32)" after the blank; zero or less adds nothing.
    if (size > 0) {
        text += '(';
        text += std::to_string(size);
        text += ')';
    }
}

std::string CDBTable::GetCreateTableSQL() const
{
    const ScopedClassLock<CDBTable> lock;
    std::string text = "CREATE TABLE " + m_tableName + " ";
    bool first = true;
    for (int i = 0; i < m_fieldCount; ++i) {
        const CDBField* field = m_fields[i];
        if (!field)
            continue;
        if (first) {
            text += '(';
            first = false;
        }
        GetColumnDefinition(field->GetName(), field->GetKind(), field->GetSize(), text);
        if (i < m_fieldCount - 1)
            text += ',';
    }
    text += ')';
    return text;
}

bool CDBTable::CopyTo(CDBTable& destination) const
{
    if (&destination == this)
        return true;
    const ScopedClassLock<CDBTable> lock;
    if (m_fieldCount <= 0)
        return false;
    for (int i = 0; i < m_fieldCount; ++i) {
        // Values go by position into the destination's own field objects; pointers are not shared.
        // GetField takes the class lock again while it is held here, so that lock has to be
        // re-entrant.
        CDBField* target = destination.GetField(i);
        if (!m_fields[i] || !target || !m_fields[i]->CopyTo(*target))
            return false;
    }
    destination.m_tableName = m_tableName;
    destination.m_fieldCount = m_fieldCount;
    return true;
}
