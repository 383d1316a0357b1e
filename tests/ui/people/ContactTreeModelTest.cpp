/*
 * Checks the contact pane's tree without a window: its roots, the contacts beneath them, their
 * albums, and the menus and drop targets of the rows. A test changes the session's collections and
 * then hands the model the matching notice itself, so it decides when the model hears of a change.
 * Albums take a longer way: expanding a contact sends a request through a callback, the test plays
 * the reply by filling the remote collection and the album tree cache, and RebuildContactAlbums
 * turns both into rows. The tests then compare row texts, images and overlays.
 */
#include "core/live/BaseCollection.h"
#include "core/live/CollectionChangeArgs.h"
#include "database/albums/AlbumManager.h"
#include "database/people/PeopleFunctions.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "netcore/requests/ContactAlbumTreeCache.h"
#include "tests/support/DispatchFixture.h"
#include "ui/people/ContactTreeModel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace tulk::test;
using Kind = ContactTreeItem::Kind;

namespace contact_tree_model_test {

const std::string kAnn(32, 'A');
const std::string kBob(32, 'B');
const std::string kCid(32, 'C');
const std::string kDan(32, 'D');

// Keeps the order of the rows, so comparing the result checks the sorting along with the contents.
std::vector<std::string> Texts(const std::vector<std::unique_ptr<ContactTreeItem>>& items)
{
    std::vector<std::string> texts;
    for (const auto& item : items)
        texts.push_back(item->text);
    return texts;
}

// The contact tree over the session's contacts and remote albums, with the
// groups on a real main database; album requests are counted.
class ContactTreeModelTest : public DispatchFixture {
protected:
    void SetUp() override
    {
        DispatchFixture::SetUp();
        ContactCollection.store(m_contacts.get());
        RemoteAlbumCollection.store(m_remote.get());
        // The cache lives for the process: no tree of an earlier test.
        (void)GetContactAlbumTreeCache().Update(kBob, {}, true);
    }

    void TearDown() override
    {
        // Both global pointers are withdrawn before the collections they point to are destroyed
        // with the fixture.
        RemoteAlbumCollection.store(nullptr);
        ContactCollection.store(nullptr);
        DispatchFixture::TearDown();
    }

    // A contact added to the collection, offline as the program makes
    // them unless told otherwise; told to the model unless `tell` is false.
    int AddContact(const std::string& guid, const std::string& name, const std::string& themToMe,
                   const std::string& status = "0000", bool tell = true)
    {
        auto record = std::make_unique<CT_ContactBaseInfo>();
        record->UserGUID.SetValue(guid);
        record->Username.SetValue(name);
        record->ThemToMeTypeFlag.SetValue(themToMe);
        record->StatusFlag.SetValue(status);
        // The collection owns the record from here on; the id is what the notices and Record use
        // to reach it.
        const int id = AddRecordObject<CLiveContactObject>(*m_contacts, std::move(record));
        if (tell)
            Fire(CollectionAdded, id);
        return id;
    }

    // Gives the live record itself. The reference taken by the lookup is released at once, so the
    // result is valid only as long as the collection holds the contact. Writing to it tells the
    // model nothing; SetStatus and SetRelation add the notice.
    CT_ContactBaseInfo& Record(int id)
    {
        CLiveObject* object = nullptr;
        EXPECT_TRUE(m_contacts->GetObjectById(id, &object));
        object->Release();
        return *static_cast<CLiveContactObject*>(object)->GetTableRecord();
    }

    void SetStatus(int id, const std::string& status)
    {
        // The record is changed before the notice, because the notice carries no status and the
        // model has to read it from the record.
        Record(id).StatusFlag.SetValue(status);
        Fire(CollectionChanged, id);
    }

    // The relation decides where a contact is shown: "0001" hides it, "0002" and "0003" put it
    // under Online or Not Online by its status, "0004" under Casual Contacts and "0005" under
    // Local Network.
    void SetRelation(int id, const std::string& themToMe)
    {
        Record(id).ThemToMeTypeFlag.SetValue(themToMe);
        Fire(CollectionChanged, id);
    }

    void Fire(CollectionChange kind, int id)
    {
        // A notice holds just the kind of change and the ids, here a single one.
        const ArgList args = CollectionChangeArgs::Make(kind, {id});
        m_model.OnContactsChanged(CollectionChangeArgs(args));
    }

    // Adds only the album's record. A row appears once the cached tree of the owner names the
    // album and the owner's albums are rebuilt. An access count of 0 means never opened.
    int AddAlbum(const std::string& albumGuid, const std::string& owner, const std::string& name,
                 const std::string& rating = "0001", int accessCount = 0)
    {
        auto record = std::make_unique<CT_AlbumInfo>();
        record->AlbumGUID.SetValue(albumGuid);
        record->AlbumUserGUID.SetValue(owner);
        record->AlbumName.SetValue(name);
        record->AlbumTypeFlag.SetValue("0003");
        record->AlbumRatingFlag.SetValue(rating);
        record->AlbumAccessCount.SetValue(accessCount);
        return AddRecordObject<CLiveAlbumObject>(*m_remote, std::move(record));
    }

    std::vector<std::string> ChildTexts(const ContactTreeItem* item) const
    {
        // A missing row gives an empty list, so a test fails on the comparison instead of
        // following a null pointer.
        return item ? Texts(item->children) : std::vector<std::string>{};
    }

    const std::unique_ptr<CSelfManagedCollection> m_contacts{CSelfManagedCollection::Create("Contacts")};
    const std::unique_ptr<CSelfManagedCollection> m_remote{CSelfManagedCollection::Create("Remote")};
    // The contacts whose albums were requested, in order and with repeats, so that a request too
    // many shows up.
    std::vector<std::string> m_asked;
    // Declared last because it is built from both collections and its callback writes to m_asked;
    // it is also destroyed first, before anything it uses.
    CContactTreeModel m_model{m_contacts.get(), m_remote.get(),
                              [this](const std::string& guid) { m_asked.push_back(guid); }};
};

TEST_F(ContactTreeModelTest, FillShowsTheFixedRootsWithPlaceholdersAndTheStoredGroupsSorted)
{
    m_model.Fill();
    // The three fixed roots are there without any contact, each holding one placeholder row that
    // goes when a real member arrives.
    EXPECT_EQ(Texts(m_model.Roots()), (std::vector<std::string>{"Online", "Not Online", "Groups"}));
    EXPECT_EQ(ChildTexts(m_model.RootItem(CContactTreeModel::kOnline)),
              std::vector<std::string>{"None of your contacts are online"});
    EXPECT_EQ(ChildTexts(m_model.RootItem(CContactTreeModel::kNotOnline)),
              std::vector<std::string>{"None of your contacts are offline"});
    EXPECT_EQ(ChildTexts(m_model.RootItem(CContactTreeModel::kGroups)),
              std::vector<std::string>{"You do not have any groups"});
    for (const auto& root : m_model.Roots())
        EXPECT_TRUE(root->bold);

    CT_DistributionGroupList family;
    CT_DistributionGroupList band;
    ASSERT_EQ(DB_AddGroup("family", "", &family), 1);
    ASSERT_EQ(DB_AddGroup("Band", "", &band), 1);
    // The groups were written straight to the database, so the model does not know them until it
    // is told to read them again.
    m_model.RefreshGroups();
    const ContactTreeItem* const groups = m_model.RootItem(CContactTreeModel::kGroups);
    // Stored as "family" and then "Band", shown the other way round: the order comes from sorting
    // and not from the database.
    EXPECT_EQ(ChildTexts(groups), (std::vector<std::string>{"Band", "family"}));
    EXPECT_EQ(groups->children[0]->groupGuid, band.GroupGUID.GetValue());
    EXPECT_EQ(groups->children[0]->image, CContactTreeModel::kImageGroup);
}

TEST_F(ContactTreeModelTest, AContactWithoutRelationIsHiddenUntilItIsConfirmed)
{
    m_model.Fill();
    // The contact is online, yet the relation "0001" alone keeps it out of the tree.
    const int ann = AddContact(kAnn, "ann", "0001", "0001");
    EXPECT_EQ(m_model.FindContactItem(kAnn), nullptr);

    SetRelation(ann, "0003");
    // Starts at a value that is no root, so the check below proves that the lookup has set it.
    CContactTreeModel::Root root = CContactTreeModel::kRootCount;
    ContactTreeItem* item = m_model.FindContactItem(kAnn, &root);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(root, CContactTreeModel::kOnline);
    EXPECT_EQ(item->image, CContactTreeModel::kImageOnline);
    EXPECT_EQ(item->flags, CContactTreeModel::kIconButton);
    EXPECT_TRUE(item->bold);

    SetStatus(ann, "0003");
    EXPECT_EQ(m_model.FindContactItem(kAnn)->overlay, CContactTreeModel::kMarkBusy);
    SetStatus(ann, "0000");
    // Going offline moves the contact under another root, so its row is looked up again instead of
    // using the old pointer.
    item = m_model.FindContactItem(kAnn, &root);
    EXPECT_EQ(root, CContactTreeModel::kNotOnline);
    EXPECT_EQ(item->image, CContactTreeModel::kImageOffline);
    EXPECT_EQ(item->overlay, -1);
    EXPECT_FALSE(item->bold);
    // The last member has left the root, and the placeholder is back.
    EXPECT_EQ(ChildTexts(m_model.RootItem(CContactTreeModel::kOnline)),
              std::vector<std::string>{"None of your contacts are online"});

    // A contact made offline is shown offline until its presence is told.
    (void)AddContact(kBob, "bob", "0003");
    EXPECT_EQ(m_model.FindContactItem(kBob, &root)->image, CContactTreeModel::kImageOffline);
    EXPECT_EQ(root, CContactTreeModel::kNotOnline);

    // The contact leaves the collection first and the notice follows, so the model has to find the
    // row by the id without being able to read the record.
    m_contacts->RemoveByKey(kAnn.c_str());
    Fire(CollectionRemoved, ann);
    EXPECT_EQ(m_model.FindContactItem(kAnn), nullptr);
    EXPECT_EQ(ChildTexts(m_model.RootItem(CContactTreeModel::kNotOnline)), std::vector<std::string>{"bob"});
}

// The collection's notices reach the pane after the fact: a presence told
// between a contact's arrival and the pane's handling of it is kept, and so
// is the presence of contacts already there when the pane is made.
TEST_F(ContactTreeModelTest, APresenceToldBeforeTheContactsNoticeIsKept)
{
    m_model.Fill();
    const int bob = AddContact(kBob, "bob", "0003", "0000", false);
    const int cid = AddContact(kCid, "cid", "0002", "0000", false);
    // The status changes after the contact was stored but before the model hears that it was
    // added. The added notice must take "0002" from the record; resetting a new contact to offline
    // at that point would lose the presence for good.
    Record(bob).StatusFlag.SetValue("0002");
    Fire(CollectionAdded, bob);
    Fire(CollectionChanged, bob);
    Fire(CollectionAdded, cid);

    CContactTreeModel::Root root = CContactTreeModel::kRootCount;
    const ContactTreeItem* item = m_model.FindContactItem(kBob, &root);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(root, CContactTreeModel::kOnline);
    EXPECT_EQ(item->image, CContactTreeModel::kImageOnline);
    EXPECT_EQ(item->overlay, CContactTreeModel::kMarkAway);
    EXPECT_TRUE(item->bold);
    EXPECT_EQ(ChildTexts(item), std::vector<std::string>{"This person does not have any albums"});
    // Handling the notices must not write to the record either, as other parts of the session
    // share it.
    EXPECT_EQ(Record(bob).StatusFlag.GetValue(), "0002");
    EXPECT_EQ(ChildTexts(m_model.RootItem(CContactTreeModel::kNotOnline)), std::vector<std::string>{"cid"});

    // A second model over the same collections reads the contacts as they are when filled, without
    // any notice. It needs no request callback, since no row of it is expanded.
    CContactTreeModel later(m_contacts.get(), m_remote.get(), nullptr);
    later.Fill();
    EXPECT_EQ(ChildTexts(later.RootItem(CContactTreeModel::kOnline)), std::vector<std::string>{"bob"});
    EXPECT_EQ(ChildTexts(later.RootItem(CContactTreeModel::kNotOnline)), std::vector<std::string>{"cid"});
    EXPECT_TRUE(later.FindContactItem(kBob)->bold);
}

TEST_F(ContactTreeModelTest, CasualAndLocalRootsComeAndGoWithTheirMembers)
{
    m_model.Fill();
    const int cid = AddContact(kCid, "cid", "0004");
    // Casual Contacts goes to the end, while Local Network is put between Online and Not Online
    // below. Positions among the roots therefore shift, and a root is best found with RootItem.
    EXPECT_EQ(Texts(m_model.Roots()), (std::vector<std::string>{"Online", "Not Online", "Groups", "Casual Contacts"}));
    const int dan = AddContact(kDan, "dan", "0005");
    EXPECT_EQ(Texts(m_model.Roots()),
              (std::vector<std::string>{"Online", "Local Network", "Not Online", "Groups", "Casual Contacts"}));
    EXPECT_TRUE(m_model.RootItem(CContactTreeModel::kLocal)->expanded);

    // "Add to Contact List" makes the member a confirmed contact.
    SetRelation(dan, "0003");
    CContactTreeModel::Root root = CContactTreeModel::kRootCount;
    ASSERT_NE(m_model.FindContactItem(kDan, &root), nullptr);
    // Dan's status is still "0000", so the confirmed contact lands under Not Online.
    EXPECT_EQ(root, CContactTreeModel::kNotOnline);
    // Dan was the only member, so the root goes with him and RootItem gives null; the fixed roots
    // would show a placeholder instead.
    EXPECT_EQ(m_model.RootItem(CContactTreeModel::kLocal), nullptr);

    m_contacts->RemoveByKey(kCid.c_str());
    Fire(CollectionRemoved, cid);
    EXPECT_EQ(Texts(m_model.Roots()), (std::vector<std::string>{"Online", "Not Online", "Groups"}));
}

TEST_F(ContactTreeModelTest, OnlineContactsSortBeforeOfflineOnesThenByNameIgnoringCase)
{
    m_model.Fill();
    const int bob = AddContact(kBob, "bob", "0004");
    const int ann = AddContact(kAnn, "Alice", "0004");
    const int cid = AddContact(kCid, "carl", "0004");
    EXPECT_EQ(ChildTexts(m_model.RootItem(CContactTreeModel::kCasual)),
              (std::vector<std::string>{"Alice", "bob", "carl"}));
    // Only the status changes: bob moves ahead of Alice although the name sorts after hers, and
    // the two offline contacts keep their order.
    SetStatus(bob, "0001");
    EXPECT_EQ(ChildTexts(m_model.RootItem(CContactTreeModel::kCasual)),
              (std::vector<std::string>{"bob", "Alice", "carl"}));
    (void)ann;
    (void)cid;
}

// A row whose contact has left the collection (its removal not yet told)
// sorts after the known ones, which stay in order among themselves.
TEST_F(ContactTreeModelTest, ARowWhoseContactIsGoneSortsLastAndTheOthersStaySorted)
{
    m_model.Fill();
    (void)AddContact(kAnn, "alice", "0004");
    (void)AddContact(kCid, "carl", "0004");
    (void)AddContact(kDan, "zed", "0004");
    ASSERT_EQ(ChildTexts(m_model.RootItem(CContactTreeModel::kCasual)),
              (std::vector<std::string>{"alice", "carl", "zed"}));
    // No notice is fired, so the row "zed" stays in the tree while its contact can no longer be
    // looked up.
    ASSERT_TRUE(m_contacts->RemoveByKey(kDan.c_str()));
    (void)AddContact(kBob, "bert", "0004");
    // Adding "bert" sorts the rows with the stale one among them. If a row without a contact
    // compared as equal to all others, the order would be inconsistent and "bert" could end up in
    // the wrong place.
    EXPECT_EQ(ChildTexts(m_model.RootItem(CContactTreeModel::kCasual)),
              (std::vector<std::string>{"alice", "bert", "carl", "zed"}));
}

TEST_F(ContactTreeModelTest, StatusMarksAndAlbumImagesFollowTheirFlags)
{
    // An available contact carries no mark, just like one that is offline; the row's image tells
    // those two apart.
    EXPECT_EQ(CContactTreeModel::StatusMark("0001"), -1);
    EXPECT_EQ(CContactTreeModel::StatusMark("0002"), CContactTreeModel::kMarkAway);
    EXPECT_EQ(CContactTreeModel::StatusMark("0003"), CContactTreeModel::kMarkBusy);
    EXPECT_EQ(CContactTreeModel::StatusMark("0004"), CContactTreeModel::kMarkUnavailable);
    EXPECT_EQ(CContactTreeModel::StatusMark("0000"), -1);

    struct Case {
        const char* type;
        const char* rating;
        int accessCount;
        int image;
    };
    // The rating is looked at first: "9999" gives 10 once opened and 11 before, for either type.
    // Otherwise an album never opened gives 5, and an opened one gives 3 for type "0010" or 4 for
    // type "0003".
    for (const Case& c : {Case{"0010", "0001", 2, 3}, Case{"0003", "0001", 1, 4}, Case{"0003", "0001", 0, 5},
                          Case{"0010", "9999", 1, 10}, Case{"0003", "9999", 0, 11}}) {
        CT_AlbumInfo album;
        album.AlbumTypeFlag.SetValue(c.type);
        album.AlbumRatingFlag.SetValue(c.rating);
        album.AlbumAccessCount.SetValue(c.accessCount);
        EXPECT_EQ(CContactTreeModel::AlbumImage(album), c.image) << c.type << ' ' << c.rating;
    }
}

TEST_F(ContactTreeModelTest, TheFirstExpansionAsksOnceAndTheReplyFillsTheAlbumsOnce)
{
    m_model.Fill();
    const int bob = AddContact(kBob, "bob", "0003");
    SetStatus(bob, "0001");
    ContactTreeItem* item = m_model.FindContactItem(kBob);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(ChildTexts(item), std::vector<std::string>{"This person does not have any albums"});

    // True means that a request went out. The placeholder changes to the fetching text until the
    // reply is in.
    EXPECT_TRUE(m_model.OnItemExpanded(*item));
    EXPECT_EQ(m_asked, std::vector<std::string>{kBob});
    EXPECT_TRUE(m_model.IsPending(kBob));
    EXPECT_EQ(ChildTexts(item), std::vector<std::string>{"Fetching albums..."});
    m_model.OnItemCollapsed(*item);
    // Opening the row again while the request is pending must not send a second one.
    EXPECT_FALSE(m_model.OnItemExpanded(*item));
    EXPECT_EQ(m_asked.size(), 1u);

    // The reply handler stores the albums and the tree, then tells the pane.
    const std::string top(32, '1');
    const std::string sub(32, '2');
    const std::string adult(32, '3');
    (void)AddAlbum(top, kBob, "Trips");
    (void)AddAlbum(sub, kBob, "Alps", "0001", 1);
    (void)AddAlbum(adult, kBob, "Late", "9999");
    // The tree holds more than may be shown: the sub album appears both beneath its parent and on
    // its own, one album is adult, and the last GUID has no record in the remote collection. Only
    // "Trips" with "Alps" inside it comes out, so the repeated entry, the adult album and the
    // unknown one are all dropped.
    ASSERT_TRUE(GetContactAlbumTreeCache().Update(
        kBob, {{top, {{sub, {}}}}, {adult, {}}, {sub, {}}, {std::string(32, '4'), {}}}, true));
    m_model.RebuildContactAlbums(kBob);
    // The reply ends the pending state; rebuilding the rows is a separate step, done just before.
    m_model.OnAlbumReply(kBob);
    EXPECT_FALSE(m_model.IsPending(kBob));
    item = m_model.FindContactItem(kBob);
    ASSERT_EQ(ChildTexts(item), std::vector<std::string>{"Trips"});
    EXPECT_EQ(ChildTexts(item->children[0].get()), std::vector<std::string>{"Alps"});
    EXPECT_EQ(item->children[0]->children[0]->image, CContactTreeModel::kImagePrivateViewed);
    EXPECT_EQ(m_model.FindAlbumItem(adult), nullptr);

    // The setting takes effect with the next rebuild, which is why one follows at once.
    m_model.SetShowAdult(true);
    m_model.RebuildContactAlbums(kBob);
    // The contact's row survives a rebuild, so the pointer is still good; only the rows beneath it
    // are made anew, and pointers to those must be fetched again.
    EXPECT_EQ(ChildTexts(item), (std::vector<std::string>{"Late", "Trips"}));
    ASSERT_NE(m_model.FindAlbumItem(adult), nullptr);
    EXPECT_EQ(m_model.FindAlbumItem(adult)->image, CContactTreeModel::kImageAdultNeverOpened);
    EXPECT_EQ(m_model.MenuFor(m_model.FindAlbumItem(sub)), 14387);

    // Offline: no albums, no bold; online again: the albums from the cache,
    // without asking.
    SetStatus(bob, "0000");
    item = m_model.FindContactItem(kBob);
    // An offline contact has no children at all, not even a placeholder.
    EXPECT_TRUE(item->children.empty());
    EXPECT_FALSE(item->bold);
    EXPECT_EQ(m_model.FindAlbumItem(top), nullptr);
    SetStatus(bob, "0002");
    item = m_model.FindContactItem(kBob);
    // The album rows were gone, but the cached tree and the remote records were not, so both
    // albums return while the number of requests stays at one.
    EXPECT_EQ(ChildTexts(item), (std::vector<std::string>{"Late", "Trips"}));
    EXPECT_TRUE(item->bold);
    EXPECT_EQ(item->overlay, CContactTreeModel::kMarkAway);
    EXPECT_EQ(m_asked.size(), 1u);
}

TEST_F(ContactTreeModelTest, AnAlbumBrowseAsksAgainOnceTheLastAnswerIsInAndAsksMembersWithoutARow)
{
    m_model.Fill();
    const int bob = AddContact(kBob, "bob", "0003");
    SetStatus(bob, "0001");
    ContactTreeItem* const item = m_model.FindContactItem(kBob);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(m_model.OnItemExpanded(*item));
    EXPECT_FALSE(m_model.RequestAlbums(kBob)) << "the expansion's question is still open";
    // The reply brings no albums here; it only closes the open question.
    m_model.OnAlbumReply(kBob);
    // An explicit browse asks again after an answer, while expanding a row asked just the first
    // time. The row goes back to the fetching text.
    EXPECT_TRUE(m_model.RequestAlbums(kBob));
    EXPECT_EQ(ChildTexts(m_model.FindContactItem(kBob)), std::vector<std::string>{"Fetching albums..."});

    const std::string stranger(32, 'E');
    // Pending requests are kept by GUID and not by row, so a member that the tree does not show
    // can be asked too.
    EXPECT_TRUE(m_model.RequestAlbums(stranger));
    EXPECT_TRUE(m_model.IsPending(stranger));
    EXPECT_FALSE(m_model.RequestAlbums(""));
    // The refused calls, one during the open question and one with an empty GUID, leave no entry
    // here.
    EXPECT_EQ(m_asked, (std::vector<std::string>{kBob, kBob, stranger}));
}

TEST_F(ContactTreeModelTest, RemoteAlbumChangesAndViewsSetTheRowsNameAndImage)
{
    m_model.Fill();
    const int bob = AddContact(kBob, "bob", "0003");
    SetStatus(bob, "0001");
    const std::string top(32, '1');
    const int id = AddAlbum(top, kBob, "Trips");
    ASSERT_TRUE(GetContactAlbumTreeCache().Update(kBob, {{top, {}}}, true));
    m_model.RebuildContactAlbums(kBob);
    ASSERT_NE(m_model.FindAlbumItem(top), nullptr);

    CLiveObject* object = nullptr;
    ASSERT_TRUE(m_remote->GetObjectById(id, &object));
    object->Release();
    // Refers to the record inside the remote collection, which keeps the album alive after the
    // release above. The changes below reach the row only through the notice that follows.
    CT_AlbumInfo& record = *static_cast<CLiveAlbumObject*>(object)->GetTableRecord();
    record.AlbumName.SetValue("Holidays");
    record.AlbumTypeFlag.SetValue("0010");
    const ArgList args = CollectionChangeArgs::Make(CollectionChanged, {id});
    m_model.OnRemoteAlbumsChanged(CollectionChangeArgs(args));
    EXPECT_EQ(m_model.FindAlbumItem(top)->text, "Holidays");
    // The new type "0010" with an access count of 0 gives the image of an album never opened.
    EXPECT_EQ(m_model.FindAlbumItem(top)->image, CContactTreeModel::kImageNeverOpened);

    // Raises the count from 0 to 1 and updates the row's image itself, with no notice needed.
    m_model.MarkAlbumViewed(record);
    EXPECT_EQ(record.AlbumAccessCount.GetValue(), 1);
    EXPECT_EQ(m_model.FindAlbumItem(top)->image, CContactTreeModel::kImagePublicViewed);
}

TEST_F(ContactTreeModelTest, DropsAndMenusDependOnTheRowAndItsRoot)
{
    CT_DistributionGroupList band;
    // Stored before Fill, which reads the groups, so no refresh is needed.
    ASSERT_EQ(DB_AddGroup("Band", "", &band), 1);
    m_model.Fill();
    const int bob = AddContact(kBob, "bob", "0003");
    SetStatus(bob, "0001");
    (void)AddContact(kDan, "dan", "0005");
    const std::string top(32, '1');
    (void)AddAlbum(top, kBob, "Trips");
    ASSERT_TRUE(GetContactAlbumTreeCache().Update(kBob, {{top, {}}}, true));
    m_model.RebuildContactAlbums(kBob);

    // The pointers are taken after the last change to the tree, as a rebuild would replace the
    // album row.
    ContactTreeItem* const contact = m_model.FindContactItem(kBob);
    ContactTreeItem* const local = m_model.FindContactItem(kDan);
    ContactTreeItem* const album = m_model.FindAlbumItem(top);
    ContactTreeItem* const group = m_model.RootItem(CContactTreeModel::kGroups)->children[0].get();
    // Not Online still has its placeholder: Bob is online and Dan belongs to the local root.
    ContactTreeItem* const offlinePlaceholder = m_model.RootItem(CContactTreeModel::kNotOnline)->children[0].get();
    constexpr int kAlbums = 3;
    constexpr int kContacts = 5;
    constexpr int kFiles = 1;
    EXPECT_EQ(m_model.DropTarget(kAlbums, contact), contact);
    // Albums dropped on an album's row go to the contact who owns that row.
    EXPECT_EQ(m_model.DropTarget(kAlbums, album), contact);
    EXPECT_EQ(m_model.DropTarget(kAlbums, group), group);
    EXPECT_EQ(m_model.DropTarget(kAlbums, m_model.RootItem(CContactTreeModel::kOnline)), nullptr);
    // Contacts can be dropped on a group but not on another contact, and files on neither of the
    // rows tried here.
    EXPECT_EQ(m_model.DropTarget(kContacts, group), group);
    EXPECT_EQ(m_model.DropTarget(kContacts, contact), nullptr);
    EXPECT_EQ(m_model.DropTarget(kFiles, contact), nullptr);
    EXPECT_EQ(m_model.DropTarget(kAlbums, nullptr), nullptr);

    EXPECT_EQ(m_model.MenuFor(contact), 14204);
    // Both rows are contacts; the root above them picks the menu, 14204 under Online and 14205
    // under Local Network.
    EXPECT_EQ(m_model.MenuFor(local), 14205);
    EXPECT_EQ(m_model.MenuFor(group), 14223);
    EXPECT_EQ(m_model.MenuFor(album), 14387);
    EXPECT_EQ(m_model.MenuFor(m_model.RootItem(CContactTreeModel::kGroups)), 14224);
    EXPECT_EQ(m_model.MenuFor(m_model.RootItem(CContactTreeModel::kOnline)), 14226);
    // A placeholder has no menu of its own and gets that of its root, which Online and Not Online
    // share.
    EXPECT_EQ(m_model.MenuFor(offlinePlaceholder), 14226);
    EXPECT_EQ(m_model.MenuFor(m_model.RootItem(CContactTreeModel::kLocal)), 14227);
    // No row gives 0, which stands for no menu.
    EXPECT_EQ(m_model.MenuFor(nullptr), 0);
}

} // namespace contact_tree_model_test
