/*
 * Drives the album pane's tree model with albums from a database and a live collection, and checks
 * the rows it builds. The fixture fills the model and empties the change recorder; a test then
 * alters the collection, and Deliver() passes the recorded changes to the model and returns its
 * outcome. The model learns of a change only in Deliver(), so rows are looked up after it. The
 * last test works without the fixture and feeds the model a collection of search results.
 */
#include "core/live/CollectionChangeArgs.h"
#include "database/albums/AlbumContents.h"
#include "database/albums/AlbumManager.h"
#include "tests/support/ChangeRecorder.h"
#include "tests/ui/albums/OwnAlbumsFixture.h"
#include "ui/albums/AlbumPaneModel.h"
#include "ui/albums/OwnAlbum.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tulk::test;

namespace {

// Each GUID is one character repeated 32 times. This one belongs to a network album whose row is
// already stored when the model is filled.
const std::string kNetworkOld(32, 'F');
const std::string kNew1(32, '4');
const std::string kNew2(32, '5');
const std::string kNew3(32, '6');

// Gives the texts of the direct children in the order shown, without the levels below. A
// placeholder counts as a child, so a group without albums can still yield one text.
std::vector<std::string> Texts(const AlbumTreeItem& parent)
{
    std::vector<std::string> texts;
    for (const auto& item : parent.children)
        texts.push_back(item->text);
    return texts;
}

class AlbumPaneModelTest : public OwnAlbumsFixture {
protected:
    void SetUp() override
    {
        // The base makes the albums first, since Fill() reads them. The recorder is emptied last,
        // so that a test's first Deliver() carries only what the test itself changed.
        OwnAlbumsFixture::SetUp();
        ASSERT_EQ(m_model.Fill(), CAlbumPaneModel::FillResult::Filled);
        (void)m_changes.Take();
    }

    // Hands every list the collection fired since the last call to the model,
    // as the pane's window does with its messages.
    CAlbumPaneModel::Outcome Deliver()
    {
        // With several recorded lists only the outcome of the last one is returned; with none the
        // caller gets a default outcome.
        CAlbumPaneModel::Outcome last;
        for (const auto& values : m_changes.Take()) {
            std::vector<int> ids;
            // A recorded list holds the kind of change at index 0 and the ids from index 2 on, so
            // {kind, x, 7, 9} becomes the ids 7 and 9.
            for (std::size_t i = 2; i < values.size(); ++i)
                ids.push_back(static_cast<int>(values[i]));
            const ArgList list = CollectionChangeArgs::Make(static_cast<CollectionChange>(values[0]), ids);
            last = m_model.OnOwnAlbumsChanged(CollectionChangeArgs(list));
        }
        return last;
    }

    // Changes the name in the live record only and then announces it. The name has to be set
    // before NotifyChanged(), so that whoever hears of the change reads the new one.
    void Rename(const std::string& guid, const std::string& name)
    {
        const COwnAlbum album(guid);
        album.record()->AlbumName.SetValue(name);
        ASSERT_TRUE(m_albums->NotifyChanged(guid.c_str()));
    }

    const AlbumTreeItem& Group(CAlbumPaneModel::Group group) const { return *m_model.GroupItem(group); }

    // Built with the fixture object, before SetUp() runs, so the local album manager must exist by
    // the time the base is constructed.
    CAlbumPaneModel m_model{*GetLocalAlbumManager()};
    // Declared after the model and living on the base's collection, it is destroyed before that
    // collection's owner, the base part of the fixture.
    ChangeRecorder m_changes{*m_albums};
};

TEST_F(AlbumPaneModelTest, FillMakesSixGroupsWithTreesImagesAndPlaceholders)
{
    std::vector<std::string> groups;
    for (const auto& root : m_model.Roots()) {
        groups.push_back(root->text);
        EXPECT_TRUE(root->bold);
        EXPECT_EQ(root->id, CAlbumPaneModel::kGroupRow);
    }
    // Comparing the whole list fixes the order of the groups as well as their number.
    EXPECT_EQ(groups, (std::vector<std::string>{"Project Tulk Network", "Public Albums", "Private Albums",
                                                "Offline Albums", "Recent Downloads", "Search results"}));
    EXPECT_EQ(Texts(Group(CAlbumPaneModel::kNetwork)),
              std::vector<std::string>{"You do not have any Project Tulk content"});
    EXPECT_EQ(Group(CAlbumPaneModel::kNetwork).children[0]->id, CAlbumPaneModel::kPlaceholderRow);
    EXPECT_TRUE(Group(CAlbumPaneModel::kNetwork).children[0]->dimmed);
    EXPECT_EQ(Texts(Group(CAlbumPaneModel::kOffline)), std::vector<std::string>{"You do not have any offline albums"});
    EXPECT_TRUE(Group(CAlbumPaneModel::kDownloads).children.empty()) << "the downloads group has no placeholder";
    EXPECT_EQ(Texts(Group(CAlbumPaneModel::kSearch)), std::vector<std::string>{"You do not have any search results"});

    const AlbumTreeItem* top = m_model.FindOwnItem(kPrivateTop);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->parent, &Group(CAlbumPaneModel::kPrivate));
    EXPECT_EQ(top->id, m_albums->FindId(kPrivateTop.c_str())) << "a row's id is the album's collection id";
    EXPECT_EQ(top->image, CAlbumPaneModel::kImageAdultTop);
    // The row of a sub-album hangs below its parent album's row, not below the group, and takes a
    // sub-album's image.
    const AlbumTreeItem* sub = m_model.FindOwnItem(kSubSub);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->parent, m_model.FindOwnItem(kSub));
    EXPECT_EQ(sub->image, CAlbumPaneModel::kImageAdultSub);
    EXPECT_EQ(m_model.FindOwnItem(kPublicTop)->image, CAlbumPaneModel::kImageTop);
}

TEST_F(AlbumPaneModelTest, FillReadsTheAlbumsIntoAnEmptyCollectionAndDropsStoredNetworkAlbums)
{
    // The third argument is the album's kind: 0001 puts it with the network albums and 0008 with
    // the recent downloads.
    AddAlbum(kNetworkOld, kRoot, "0001", "0001");
    AddAlbum(kNew1, kRoot, "0008", "0001");
    // Empties the live collection and leaves the rows in the database, so the next Fill() has to
    // read the albums back from there.
    m_albums->RemoveAll();
    ASSERT_EQ(m_albums->GetCount(), 0);

    ASSERT_EQ(m_model.Fill(), CAlbumPaneModel::FillResult::Filled);
    // Five are kNew1 and the fixture's four: kPublicTop, kPrivateTop, kSub and kSubSub.
    // kNetworkOld had a row too, but is not read in.
    EXPECT_EQ(m_albums->GetCount(), 5) << "read from the rows; the network album went";
    EXPECT_NE(m_model.FindOwnItem(kSubSub), nullptr);
    EXPECT_EQ(m_model.FindOwnItem(kNew1)->parent, &Group(CAlbumPaneModel::kDownloads));
    EXPECT_EQ(m_model.FindOwnItem(kNetworkOld), nullptr);
    CT_AlbumInfo gone;
    EXPECT_FALSE(DB_FindAlbumByGuid(kNetworkOld, &gone)) << "deleted: the network offers it again";
}

TEST_F(AlbumPaneModelTest, WithoutIdentityTheGroupsStayEmpty)
{
    m_identity.options.SetString("LocalClientGUID", "", false);
    EXPECT_EQ(m_model.Fill(), CAlbumPaneModel::FillResult::NoClient);
    // The client GUID is put back so that the second Fill() gets past that check and stops at the
    // machine GUID.
    m_identity.options.SetString("LocalClientGUID", kClient, false);
    m_identity.options.SetString("MachineGUID", "", false);
    EXPECT_EQ(m_model.Fill(), CAlbumPaneModel::FillResult::NoMachine);
    // The fixture had filled this group with an album, so the placeholder shows that a refused
    // Fill() also clears the earlier rows.
    EXPECT_EQ(Texts(Group(CAlbumPaneModel::kPublic)), std::vector<std::string>{"You do not have any public albums"});
}

TEST_F(AlbumPaneModelTest, EveryAlbumOfABatchedAddAppearsSorted)
{
    // While notification is off the adds and renames pile up; turning it on again lets them reach
    // the model together.
    m_albums->SetNotify(false);
    AddAlbum(kNew1, kRoot, "0002", "0001");
    AddAlbum(kNew2, kRoot, "0002", "0001");
    AddAlbum(kNew3, kRoot, "0000", "0001");
    Rename(kNew1, "zebra");
    Rename(kNew2, "Apple");
    m_albums->SetNotify(true);

    (void)Deliver();
    // The order ignores case: "album A" comes before "Apple" because l precedes p. A comparison by
    // bytes would put "Apple" first, as capitals sort before small letters.
    EXPECT_EQ(Texts(Group(CAlbumPaneModel::kPublic)), (std::vector<std::string>{"album A", "Apple", "zebra"}));
    // An album added without a rename is called "album" and the first character of its GUID, here
    // the 6 of kNew3.
    EXPECT_EQ(Texts(Group(CAlbumPaneModel::kOffline)), std::vector<std::string>{"album 6"})
        << "the placeholder made way";
}

TEST_F(AlbumPaneModelTest, AddedAlbumIsSelectedAndSubAlbumsGoBelowTheirParentOnly)
{
    AddAlbum(kNew1, kSub, "0003", "9999");
    CAlbumPaneModel::Outcome outcome = Deliver();
    ASSERT_NE(outcome.select, nullptr);
    EXPECT_EQ(outcome.select, m_model.FindOwnItem(kNew1));
    EXPECT_EQ(outcome.select->parent, m_model.FindOwnItem(kSub));
    EXPECT_EQ(outcome.select->image, CAlbumPaneModel::kImageAdultSub);

    // Its parent has no row: nothing is inserted.
    AddAlbum(kNew2, std::string(32, 'E'), "0002", "0001");
    outcome = Deliver();
    EXPECT_EQ(outcome.select, nullptr);
    EXPECT_EQ(m_model.FindOwnItem(kNew2), nullptr);
}

TEST_F(AlbumPaneModelTest, RemovingAGroupsLastAlbumsBringsThePlaceholderBack)
{
    AddAlbum(kNew1, kRoot, "0002", "0001");
    (void)Deliver();
    // All three removals go into one batch, so the model has to handle a group that loses its two
    // albums at once.
    m_albums->SetNotify(false);
    ASSERT_TRUE(m_albums->RemoveByKey(kNew1.c_str()));
    ASSERT_TRUE(m_albums->RemoveByKey(kPublicTop.c_str()));
    // Only kSub is removed here, not kSubSub, whose row must still disappear with its parent's.
    ASSERT_TRUE(m_albums->RemoveByKey(kSub.c_str()));
    m_albums->SetNotify(true);
    (void)Deliver();

    EXPECT_EQ(Texts(Group(CAlbumPaneModel::kPublic)), std::vector<std::string>{"You do not have any public albums"});
    EXPECT_EQ(m_model.FindOwnItem(kSubSub), nullptr) << "a removed row takes its sub-albums' rows along";
    EXPECT_TRUE(m_model.FindOwnItem(kPrivateTop)->children.empty());
}

TEST_F(AlbumPaneModelTest, ARenameReSortsAndAChangedKindMovesTheTree)
{
    AddAlbum(kNew1, kRoot, "0002", "0001");
    (void)Deliver();
    // A digit sorts before a letter, so the new album starts out first and the rename to "Zoo" has
    // to move it to the end.
    ASSERT_EQ(Texts(Group(CAlbumPaneModel::kPublic)), (std::vector<std::string>{"album 4", "album A"}));
    Rename(kNew1, "Zoo");
    CAlbumPaneModel::Outcome outcome = Deliver();
    EXPECT_EQ(Texts(Group(CAlbumPaneModel::kPublic)), (std::vector<std::string>{"album A", "Zoo"}));
    ASSERT_EQ(outcome.changed.size(), 1U);
    EXPECT_EQ(outcome.changed[0]->text, "Zoo");

    // Opens the row by hand, so that the move below can show whether the state survives.
    m_model.FindOwnItem(kSub)->expanded = true;
    const COwnAlbum top(kPrivateTop);
    // Kind 0000 is an offline album. Only the top album changes its kind; kSub and kSubSub must
    // follow because they hang below it.
    top.record()->AlbumTypeFlag.SetValue("0000");
    ASSERT_TRUE(m_albums->NotifyChanged(kPrivateTop.c_str()));
    outcome = Deliver();
    // The row is looked up again after the move instead of relying on a pointer taken before it.
    const AlbumTreeItem* moved = m_model.FindOwnItem(kPrivateTop);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->parent, &Group(CAlbumPaneModel::kOffline));
    EXPECT_NE(m_model.FindOwnItem(kSubSub), nullptr) << "the sub-albums came along";
    EXPECT_TRUE(m_model.FindOwnItem(kSub)->expanded) << "and stayed open";
    EXPECT_EQ(Texts(Group(CAlbumPaneModel::kPrivate)), std::vector<std::string>{"You do not have any private albums"});
}

TEST_F(AlbumPaneModelTest, OnlyTheFirstDefaultNetworkAlbumIsSelected)
{
    AddAlbum(kNew1, kRoot, "0001", "0001");
    CAlbumPaneModel::Outcome outcome = Deliver();
    EXPECT_EQ(outcome.select, nullptr) << "an ordinary offer is never selected while the default is pending";
    EXPECT_EQ(m_model.FindOwnItem(kNew1)->parent, &Group(CAlbumPaneModel::kNetwork));
    EXPECT_EQ(m_model.FindOwnItem(kNew1)->image, CAlbumPaneModel::kImageNetwork);

    // Kind 1001 marks a default network album, while 0001 is an ordinary one. Both are shown in
    // the network group, but only the first default one is selected.
    AddAlbum(kNew2, kRoot, "1001", "0001");
    outcome = Deliver();
    EXPECT_EQ(outcome.select, m_model.FindOwnItem(kNew2));
    EXPECT_FALSE(m_model.IsDefaultSelectionPending());

    // The selection was used up by kNew2, so a second default album is merely scrolled to.
    AddAlbum(kNew3, kRoot, "1001", "0001");
    outcome = Deliver();
    EXPECT_EQ(outcome.select, nullptr);
    EXPECT_EQ(outcome.scrollTo, m_model.FindOwnItem(kNew3));
}

TEST_F(AlbumPaneModelTest, TurnedOffTheDefaultNetworkAlbumIsNotSelected)
{
    m_model.SetAutoSelectNetwork(false);
    AddAlbum(kNew1, kRoot, "1001", "0001");
    EXPECT_EQ(Deliver().select, nullptr);
    EXPECT_FALSE(m_model.IsDefaultSelectionPending());
}

TEST(AlbumPaneSearchTest, SearchResultsComeAndGoInTheirGroup)
{
    const std::unique_ptr<CSelfManagedCollection> results{CSelfManagedCollection::Create("Results")};
    // The model is not filled here; its groups must be there from construction on. It gets a plain
    // pointer to the results, which are declared first and so outlive it.
    CAlbumPaneModel model(*GetLocalAlbumManager(), results.get());
    auto* album = new CLiveAlbumObject(std::string(32, '7').c_str());
    auto record = std::make_unique<CT_AlbumInfo>();
    record->AlbumName.SetValue("found");
    record->AlbumTypeFlag.SetValue("0006");
    // The record passes from the unique pointer to the album here.
    album->AttachRecord(record.release());
    const int id = results->AddObject(album);
    // The second id names no object in the collection. The model has to pass over it and still
    // select the row of the first.
    const ArgList added = CollectionChangeArgs::Make(CollectionAdded, {id, id + 50});
    const CAlbumPaneModel::Outcome outcome = model.OnSearchResultsChanged(CollectionChangeArgs(added));
    ASSERT_NE(outcome.select, nullptr);
    EXPECT_EQ(outcome.select->text, "found");
    EXPECT_EQ(model.GroupOf(outcome.select), CAlbumPaneModel::kSearch);
    EXPECT_EQ(model.FindOwnAlbum(outcome.select), nullptr) << "a search result is no own album";

    // The object stays in the collection and only its removal is announced, so the row has to be
    // found by its id.
    const ArgList removed = CollectionChangeArgs::Make(CollectionRemoved, {id});
    (void)model.OnSearchResultsChanged(CollectionChangeArgs(removed));
    EXPECT_EQ(Texts(*model.GroupItem(CAlbumPaneModel::kSearch)),
              std::vector<std::string>{"You do not have any search results"});
}

} // namespace
