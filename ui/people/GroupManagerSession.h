#pragma once

#include <string>
#include <vector>

// A contact group as the group windows show it.
struct ContactGroup {
    std::string guid;
    std::string name;
    std::string description;
};

// A contact as the group windows list it: its UserGUID and display name.
struct GroupContact {
    std::string userGuid;
    std::string name;
};

// What the group manager does, without a window: the groups it lists, the
// contacts that may join them, and the commands that create, rename and
// delete groups and change their members, each on the main database at
// once. Waits for the database: user-interface thread only.
class CGroupManagerSession {
public:
    // Every stored group, in GroupGUID order. False when they could not be read.
    bool Load();
    const std::vector<ContactGroup>& Groups() const { return m_groups; }
    const ContactGroup* Find(const std::string& groupGuid) const;

    // A group the group dialog stored joins the list, or replaces the entry
    // of its GroupGUID.
    void Put(const ContactGroup& group);
    // The group, its memberships and the albums it may see (its APermit rows)
    // deleted in one command; it leaves the list. False when the command
    // could not run, with the list as it was.
    bool Delete(const std::string& groupGuid);

    // The contacts that may join groups: the confirmed ones
    // (ThemToMeTypeFlag "0002" or "0003") in collection order.
    static std::vector<GroupContact> ConfirmedContacts();
    // The group's members who are still contacts.
    static std::vector<GroupContact> Members(const std::string& groupGuid);
    // A membership row of the contact, unless it is a member already (true
    // only when a row was added).
    static bool AddMember(const std::string& groupGuid, const std::string& userGuid);
    // The contact's membership rows in the group deleted.
    static bool RemoveMember(const std::string& groupGuid, const std::string& userGuid);

    // A new group with a new GroupGUID stored; the group gets its GroupGUID.
    static bool CreateGroup(ContactGroup& group);
    // The group's name and description written over its row.
    static bool UpdateGroup(const ContactGroup& group);

    // The contact pane's groups refreshed.
    static void RefreshContactPane();
    // When the manager closes: the pane refreshed and "AlbumUpdate" sent to
    // every online contact, as what groups may see changed.
    static void Finish();

private:
    std::vector<ContactGroup> m_groups;
};
