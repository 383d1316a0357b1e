#pragma once

#include "core/live/BaseCollection.h"
#include "core/live/LiveObject.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"

#include <string>

// The contact object of a peer request's sender, held while a builder works;
// its record is null for a member who is no contact.
class SenderContact {
public:
    explicit SenderContact(const std::string& peerId)
    {
        m_object.Attach(FindContactObject(peerId.c_str()));
        if (auto* contact = dynamic_cast<CLiveContactObject*>(m_object.get()))
            m_record = contact->GetTableRecord();
    }
    CT_ContactBaseInfo* Record() const { return m_record; }
    // The contact's UserGUID, as the access query takes it: empty for no contact.
    std::string Guid() const { return m_record ? m_record->UserGUID.GetValue() : std::string(); }

private:
    CLiveObjectPtr<CLiveObject> m_object;
    CT_ContactBaseInfo* m_record = nullptr;
};
