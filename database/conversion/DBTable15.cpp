/*
 * Defines the columns of old records, clears them and copies them between records. A record holds
 * pointers to its fields, in the order they were added, and a copy pairs the fields of two records
 * by that position.
 */
#include "database/conversion/DBTable15.h"

#include "database/tables/DBField.h"

void CDBField15::Define(std::string_view name, int kind, int size)
{
    m_name = name;
    m_kind = kind;
    m_size = size;
}

bool CDBField15::CopyTo(CDBField15& destination) const
{
    // The definition is copied before the value, so a destination that cannot hold a text has
    // already changed its name, kind and size when false is returned.
    destination.Define(m_name, m_kind, m_size);
    switch (m_kind) {
    case FieldKind_Text:
    case FieldKind_Text2: {
        const auto* source = dynamic_cast<const CTextField15*>(this);
        auto* target = dynamic_cast<CTextField15*>(&destination);
        if (!source || !target)
            return false;
        target->SetText(source->GetValue());
        return true;
    }
    case FieldKind_Integer:
    case FieldKind_Logical:
        destination.SetInt(m_value);
        return true;
    default:
        return true;
    }
}

void CDBField15::ClearValue()
{
    if (m_kind == FieldKind_Integer || m_kind == FieldKind_Logical)
        m_value = 0;
}

void CTextField15::ClearValue()
{
    CDBField15::ClearValue();
    m_text.clear();
}

std::unique_ptr<CDBTable15> CDBTable15::CreateEmpty() const
{
    return std::make_unique<CDBTable15>();
}

bool CDBTable15::AddField(CDBField15* field)
{
    if (!field || m_fieldCount >= MaxFields)
        return false;
    // The field must already be defined, since the kind decides whether the number is reset.
    field->ClearValue();
    m_fields[static_cast<std::size_t>(m_fieldCount++)] = field;
    return true;
}

CDBField15* CDBTable15::GetField(int index) const
{
    return index >= 0 && index < m_fieldCount ? m_fields[static_cast<std::size_t>(index)] : nullptr;
}

bool CDBTable15::CopyTo(CDBTable15& destination) const
{
    if (m_fieldCount == 0)
        return false;
    // A failure at field 3 leaves fields 0 to 2 copied, while the table name and count keep their
    // old values.
    for (int i = 0; i < m_fieldCount; ++i) {
        CDBField15* const target = destination.GetField(i);
        if (!target || !m_fields[static_cast<std::size_t>(i)]->CopyTo(*target))
            return false;
    }
    destination.m_tableName = m_tableName;
    destination.m_fieldCount = m_fieldCount;
    return true;
}

void CDBTable15::AddColumn(CDBField15& field, std::string_view name, int kind, int size)
{
    field.Define(name, kind, size);
    (void)AddField(&field); // a table class has far fewer than MaxFields columns
}
