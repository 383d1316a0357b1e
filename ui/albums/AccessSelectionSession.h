#pragma once

#include "ui/albums/PrivateAccessSelection.h"

#include <string>
#include <vector>

// A contact or group of the access dialogs' two lists.
struct AccessMember {
    std::string guid; // UserGUID or GroupGUID
    std::string name;
    bool isGroup = false;
    bool online = false; // a contact whose presence is not offline
};

// What the private access dialogs edit, without a window: on the left every
// confirmed contact and every group, on the right those chosen. Members that
// are no confirmed contact or existing group any more drop out of the
// choice. Load waits for the database: user-interface thread only.
class CAccessSelectionSession {
public:
    // The candidates, then the chosen from the selection.
    void Load(const CPrivateAccessSelection& current);

    const std::vector<AccessMember>& Contacts() const { return m_contacts; }
    const std::vector<AccessMember>& Groups() const { return m_groups; }
    const std::vector<AccessMember>& ChosenContacts() const { return m_chosenContacts; }
    const std::vector<AccessMember>& ChosenGroups() const { return m_chosenGroups; }

    // A candidate to the chosen; false for an unknown or already chosen one.
    bool Add(const std::string& guid);
    // False when the member was not chosen.
    bool Remove(const std::string& guid);
    // The chosen, contacts first, then groups.
    CPrivateAccessSelection Result() const;

private:
    const AccessMember* FindCandidate(const std::string& guid) const;

    std::vector<AccessMember> m_contacts;
    std::vector<AccessMember> m_groups;
    std::vector<AccessMember> m_chosenContacts;
    std::vector<AccessMember> m_chosenGroups;
};
