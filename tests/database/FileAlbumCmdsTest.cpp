/*
 * Runs the commands that store files, link them to albums and list them back, against real
 * database files in a temporary profile, and checks both what a command returns and which rows it
 * leaves behind. The fixture adds a media folder, a live collection and a maker of file objects to
 * the dispatcher set up by its base. A test seeds file and link rows with the helpers, runs a
 * command through RunForResult, then counts rows on FileInfo and AlbumToFiles. Listing an album is
 * not a pure read: it can drop links and purge file records, so the tests check the row counts
 * after it as well as the list. The commands write into variables and containers of the test,
 * which must outlive the run.
 */
#include "core/live/BaseCollection.h"
#include "core/runtime/CurrentInstance.h"
#include "core/live/FilePtrList.h"
#include "core/live/LiveCollectionManager.h"
#include "core/text/StringList.h"
#include "core/text/TextFormat.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/albums/FileAlbumCmds.h"
#include "database/albums/FileAlbumFrontEnd.h"
#include "database/files/FileObjectMaker.h"
#include "database/tables/GuidCache.h"
#include "database/tables/LiveDBObjects.h"
#include "database/files/LocalPathFrontEnd.h"
#include "database/media/MediaFileCache.h"
#include "database/tables/Tables.h"
#include "core/live/CollectionChangeArgs.h"
#include "tests/database/TestFileObjectMaker.h"
#include "tests/support/ChangeRecorder.h"
#include "tests/support/DispatchFixture.h"
#include "tests/support/RecordFunctions.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace tulk::test;

namespace file_album_cmds_test {

// The two albums differ in the last digit only; tests use the second to see whether work on one
// album reaches the links of another.
const std::string kAlbum = "A0000000000000000000000000000001";
const std::string kOtherAlbum = "A0000000000000000000000000000002";

// Gives each small number its own GUID by replacing the last character, so the length stays 32.
// Numbers above 9 run past the digits but stay distinct: 10 gives ':', 20 gives 'D' and 22 gives
// 'F'. The results are opaque keys here, not well-formed hexadecimal in every case.
std::string FileGuid(int number)
{
    std::string guid = "F0000000000000000000000000000000";
    guid.back() = static_cast<char>('0' + number);
    return guid;
}

// A profile with a folder on disk registered in LocalPaths, a session's
// collections and a maker of file objects.
class FileAlbumCmdsTest : public DispatchFixture {
protected:
    void SetUp() override
    {
        // The base comes first because the path lookup below needs open databases and a running
        // dispatcher.
        DispatchFixture::SetUp();
        MediaFileCache_SetRoot((m_home.path() / "PCache").string());
        ASSERT_TRUE(MediaFileCache_CreateFolders());
        std::filesystem::create_directories(Folder());
        // The folder is looked up with its trailing slash, and the GUID returned is what the file
        // rows carry in PathGUID to point at it.
        ASSERT_TRUE(DB_GetPathGuid(Folder().string() + "/", m_pathGuid));
        ASSERT_FALSE(m_pathGuid.empty());
        // Made here rather than in an initializer; by now the members are built, so the session's
        // collection manager is already the current one.
        collection.reset(CSelfManagedCollection::Create("Album"));
    }
    void TearDown() override
    {
        // The collection goes while the dispatcher still runs and the databases are open; the base
        // closes both in the next call.
        collection.reset();
        DispatchFixture::TearDown();
        // The cache root is set through a free function and is not a member, so it would otherwise
        // stay behind after this test's temporary folder is gone.
        MediaFileCache_SetRoot("");
    }

    std::filesystem::path Folder() const { return m_home.path() / "media"; }

    // A FileInfo row; a local file on disk gets a Date matching its file.
    void AddFile(const std::string& guid, const std::string& name, const std::string& pathGuid, bool local,
                 bool onDisk = false) const
    {
        CT_FileInfo file;
        file.FileGUID.SetValue(guid);
        file.PathGUID.SetValue(pathGuid);
        file.Name.SetValue(name);
        file.IsLocalFile.Set(local);
        // This fixed date stays on rows whose file is not written to disk.
        file.Date.SetValue("20200101 00:00:00");
        if (onDisk) {
            const std::filesystem::path path = Folder() / name;
            // The stream is a temporary that closes at the end of this statement, so the bytes are
            // written out before stat reads the modification time.
            std::ofstream(path, std::ios::binary) << "bytes";
            struct stat attributes {};
            ASSERT_EQ(::stat(path.c_str(), &attributes), 0);
            file.Date.SetValue(FormatUtcTimestamp(static_cast<int64_t>(attributes.st_mtime)));
        }
        ASSERT_EQ(DB_AddRecord(&file), 1);
    }
    // Inserts the link row directly, without the duplicate check of CAddFileToAlbumCmd and without
    // asking for a FileInfo row. That lets tests link files that have no record.
    static void Link(const std::string& album, const std::string& file)
    {
        CT_AlbumToFiles link;
        link.AlbumGUID.SetValue(album);
        link.FileGUID.SetValue(file);
        ASSERT_EQ(DB_AddRecord(&link), 1);
    }
    static int Links(const CDBField& column, const std::string& value)
    {
        const CT_AlbumToFiles link;
        return DB_CountDBMatches(&link, &column, value);
    }
    // The column is taken from a temporary record, which lives until the call has returned; Links
    // must not keep the reference beyond that.
    static int LinksOfFile(const std::string& file) { return Links(CT_AlbumToFiles().FileGUID, file); }
    static int LinksOfAlbum(const std::string& album) { return Links(CT_AlbumToFiles().AlbumGUID, album); }
    static int FileRows(const std::string& file)
    {
        const CT_FileInfo info;
        return DB_CountDBMatches(&info, &info.FileGUID, file);
    }
    // Lists the album into the collection: the keys of its objects.
    std::vector<std::string> ListAlbum(const std::string& album, int& changed)
    {
        // Emptied first, so the keys returned come from this listing alone and a test can list the
        // same album twice.
        collection->RemoveAll();
        CFetchFilesInAlbumCmd fetch(album, collection.get(), &changed);
        EXPECT_EQ(RunForResult(fetch), 1);
        std::vector<std::string> keys;
        collection->GetKeyList(keys);
        return keys;
    }

    std::string m_pathGuid;
    // Declaration order matters from here on: each object stands before the scope that makes it
    // current, so on destruction the scope ends before the object it refers to.
    CLiveCollectionManager sessionCollections;
    CurrentInstance<CLiveCollectionManager>::Scope currentCollections{sessionCollections};
    TestFileObjectMaker maker;
    CurrentInstance<IFileObjectMaker>::Scope currentMaker{maker};
    std::unique_ptr<CSelfManagedCollection> collection;
};

TEST_F(FileAlbumCmdsTest, UpdateOrAddAddsANewFileAndRewritesAKnownOne)
{
    CT_FileInfo file;
    file.FileGUID.SetValue(FileGuid(1));
    file.PathGUID.SetValue(m_pathGuid);
    file.Name.SetValue("first.jpg");
    CUpdateOrAddFileCmd add(&file, 1);
    ASSERT_EQ(RunForResult(add), 1);
    CT_FileInfo read;
    ASSERT_TRUE(DB_GetFileInfo(FileGuid(1), &read));
    EXPECT_EQ(read.Name.GetValue(), "first.jpg");

    // The same GUID with a new name has to end as a rewrite: the name changes and the row count
    // stays at 1.
    file.Name.SetValue("renamed.jpg");
    CUpdateOrAddFileCmd rewrite(&file, 1);
    ASSERT_EQ(RunForResult(rewrite), 1);
    ASSERT_TRUE(DB_GetFileInfo(FileGuid(1), &read));
    EXPECT_EQ(read.Name.GetValue(), "renamed.jpg");
    EXPECT_EQ(FileRows(FileGuid(1)), 1);

    // A record without a GUID is refused with result 0 and leaves no row behind.
    CT_FileInfo noGuid;
    CUpdateOrAddFileCmd addNoGuid(&noGuid, 1);
    EXPECT_EQ(RunForResult(addNoGuid), 0);
    EXPECT_EQ(FileRows(""), 0);
    EXPECT_FALSE(DB_GetFileInfo(FileGuid(1), nullptr));
}

TEST_F(FileAlbumCmdsTest, GetFileInfoOfAnUnknownFileLeavesTheRecord)
{
    CT_FileInfo read;
    read.Name.SetValue("kept");
    // The answer is true even though no such row exists, so a caller has to look at FileGUID to
    // tell whether a file was found. The fields already in the record are not cleared.
    ASSERT_TRUE(DB_GetFileInfo(FileGuid(9), &read));
    EXPECT_EQ(read.FileGUID.GetValue(), "");
    EXPECT_EQ(read.Name.GetValue(), "kept");
}

TEST_F(FileAlbumCmdsTest, AFileIsAddedToAnAlbumOnce)
{
    CAddFileToAlbumCmd first(kAlbum, FileGuid(1));
    EXPECT_EQ(RunForResult(first), 1);
    // Adding the same pair again answers 0 and leaves the single link as it was.
    CAddFileToAlbumCmd second(kAlbum, FileGuid(1));
    EXPECT_EQ(RunForResult(second), 0);
    EXPECT_EQ(LinksOfAlbum(kAlbum), 1);

    CT_AlbumToFiles link;
    // Both checks below return 1, for a linked and an unlinked file alike. The result only says
    // that the query ran; the answer is whether the link record was filled in.
    CIsFileInAlbumCmd inAlbum(kAlbum, FileGuid(1), &link);
    EXPECT_EQ(RunForResult(inAlbum), 1);
    EXPECT_EQ(link.FileGUID.GetValue(), FileGuid(1));
    CT_AlbumToFiles other;
    CIsFileInAlbumCmd notInAlbum(kOtherAlbum, FileGuid(1), &other);
    EXPECT_EQ(RunForResult(notInAlbum), 1);
    EXPECT_EQ(other.FileGUID.GetValue(), "");
}

TEST_F(FileAlbumCmdsTest, GuidFormsListTheAlbumUpToTheMaximum)
{
    // None of these five files has a FileInfo row, and the GUID forms list them all the same.
    for (int number = 1; number <= 5; ++number)
        Link(kAlbum, FileGuid(number));
    struct Case {
        int maxCount;
        int expected;
    };
    // With five links, a maximum of 0 lists nothing, 2 stops after the first two, and 9 gives all
    // five.
    for (const Case& test : {Case{0, 0}, Case{2, 2}, Case{9, 5}}) {
        CFStringList list;
        CFetchFilesInAlbumCmd fetch(kAlbum, &list, test.maxCount, nullptr);
        ASSERT_EQ(RunForResult(fetch), 1);
        ASSERT_EQ(list.GetCount(), test.expected) << "maximum " << test.maxCount;
        for (int index = 0; index < test.expected; ++index)
            EXPECT_EQ(list.GetAt(index), FileGuid(index + 1));
    }
    CGuidCache map;
    ASSERT_TRUE(map.Init());
    CFetchFilesInAlbumCmd fetchMap(kAlbum, &map, nullptr);
    ASSERT_EQ(RunForResult(fetchMap), 1);
    EXPECT_EQ(map.GetCount(), 5);
    // Starts with a different value than the one expected, so the check after Lookup shows that it
    // was written.
    std::string value = "x";
    EXPECT_TRUE(map.Lookup(FileGuid(3), value));
    EXPECT_EQ(value, "");
    // A key is a value, never SQL.
    CGuidCache injected;
    ASSERT_TRUE(injected.Init());
    CFetchFilesInAlbumCmd fetchInjected("x' OR '1'='1", &injected, nullptr);
    ASSERT_EQ(RunForResult(fetchInjected), 1);
    EXPECT_EQ(injected.GetCount(), 0);
}

TEST_F(FileAlbumCmdsTest, ListingInAnyFormDropsLinksToUnknownFiles)
{
    CGuidCache map;
    ASSERT_TRUE(map.Init());
    CFStringList list;
    // One pass for each target: the GUID map, the GUID list and the collection.
    for (int form = 0; form < 3; ++form) {
        Link(kAlbum, FileGuid(1));
        Link(kAlbum, "<UNKNOWN>");
        Link(kOtherAlbum, "<UNKNOWN>");
        int changed = -1;
        std::unique_ptr<CFetchFilesInAlbumCmd> fetch;
        if (form == 0)
            fetch = std::make_unique<CFetchFilesInAlbumCmd>(kAlbum, &map, &changed);
        else if (form == 1)
            fetch = std::make_unique<CFetchFilesInAlbumCmd>(kAlbum, &list, 10, &changed);
        else
            fetch = std::make_unique<CFetchFilesInAlbumCmd>(kAlbum, collection.get(), &changed);
        EXPECT_EQ(RunForResult(*fetch), 1) << "form " << form;
        EXPECT_EQ(changed, 1) << "form " << form;
        // The count covers all albums: listing kAlbum also removes the link that kOtherAlbum had
        // to the unknown file.
        EXPECT_EQ(LinksOfFile("<UNKNOWN>"), 0) << "form " << form;
        // The link to file 1 survives in each form, although that file has no FileInfo row.
        EXPECT_EQ(LinksOfAlbum(kAlbum), 1) << "form " << form;
        const CT_AlbumToFiles link;
        // Clears the links so that the next pass starts from none and its expected count of 1
        // still holds.
        ASSERT_TRUE(DB_DeleteTable(&link));
    }
    EXPECT_EQ(map.GetCount(), 1);
    EXPECT_EQ(list.GetCount(), 1);
}

// Only a local file whose folder is there and which is not is taken out of
// its albums; one on a disk that is not mounted, or whose folder row is
// missing, stays listed and linked.
TEST_F(FileAlbumCmdsTest, CollectionFormPurgesOnlyFilesGoneFromAFolderThatIsThere)
{
    // The folder gets a path GUID but is never created on disk, which is how a disk that is not
    // mounted looks.
    std::string unmountedPath;
    ASSERT_TRUE(DB_GetPathGuid((m_home.path() / "unmounted").string() + "/", unmountedPath));
    AddFile(FileGuid(1), "present.jpg", m_pathGuid, true, true);
    AddFile(FileGuid(2), "gone.jpg", m_pathGuid, true);
    AddFile(FileGuid(3), "elsewhere.jpg", unmountedPath, true);
    // No folder was registered under this path GUID, so no path can be built for the file.
    AddFile(FileGuid(4), "nofolder.jpg", "B0000000000000000000000000000009", true);
    AddFile(FileGuid(5), "remote.jpg", "", false);
    for (int number = 1; number <= 6; ++number) // file 6 has no FileInfo row
        Link(kAlbum, FileGuid(number));
    Link(kOtherAlbum, FileGuid(2));
    Link(kOtherAlbum, FileGuid(3));

    int changed = -1;
    // File 2 is purged. File 6 is left out too, as there is no record to build an object from, but
    // its link stays.
    EXPECT_EQ(ListAlbum(kAlbum, changed),
              (std::vector<std::string> {FileGuid(1), FileGuid(3), FileGuid(4), FileGuid(5)}));
    EXPECT_EQ(changed, 1);
    // File 2 was linked in both albums, so the purge reaches beyond the album being listed.
    EXPECT_EQ(LinksOfFile(FileGuid(2)), 0);
    EXPECT_EQ(FileRows(FileGuid(2)), 0);
    // Both links remain, one in each album.
    EXPECT_EQ(LinksOfFile(FileGuid(3)), 2);
    EXPECT_EQ(FileRows(FileGuid(3)), 1);
    EXPECT_EQ(LinksOfFile(FileGuid(4)), 1);
    EXPECT_EQ(LinksOfFile(FileGuid(6)), 1);

    CLiveObject* object = nullptr;
    ASSERT_TRUE(collection->GetObjectByKey(FileGuid(1).c_str(), &object));
    const auto* file = static_cast<TestFileObject*>(object);
    ASSERT_NE(file->GetTableRecord(), nullptr);
    EXPECT_EQ(file->GetTableRecord()->Name.GetValue(), "present.jpg");
    // Gives back the reference that the lookup handed out.
    object->Release();

    // Nothing further to mend: the kept files are no change.
    EXPECT_EQ(ListAlbum(kAlbum, changed).size(), 4u);
    // File 6 is skipped again, and skipping it does not count as a change.
    EXPECT_EQ(changed, 0);
}

// The files test stops at the first file that stays listed, passing over
// (and purging) files gone from a folder that is there, across pages of
// reads; an album of such files alone, or an empty one, has no files.
TEST_F(FileAlbumCmdsTest, HasFilesCountsOnlyFilesThatStayListed)
{
    // Twenty missing files are linked ahead of the one that exists, so the check has to get past
    // all of them before it can answer true.
    for (int number = 1; number <= 20; ++number) {
        AddFile(FileGuid(number), "gone" + std::to_string(number) + ".jpg", m_pathGuid, true);
        Link(kAlbum, FileGuid(number));
    }
    AddFile(FileGuid(21), "present.jpg", m_pathGuid, true, true);
    Link(kAlbum, FileGuid(21));
    AddFile(FileGuid(22), "alsogone.jpg", m_pathGuid, true);
    Link(kOtherAlbum, FileGuid(22));

    // For kAlbum, 21 links go in, 20 are purged and 1 is left. The only file of kOtherAlbum is
    // purged, leaving 0, and the last album never had a link.
    const struct {
        std::string album;
        bool hasFiles;
        int linksLeft;
    } cases[] = {{kAlbum, true, 1}, {kOtherAlbum, false, 0}, {"A00000000000000000000000000000FF", false, 0}};
    for (const auto& c : cases) {
        // Starts as the opposite of the expected answer, so a command that leaves the flag
        // unwritten fails the test.
        bool hasFiles = !c.hasFiles;
        CAlbumHasFilesCmd check(c.album, &hasFiles);
        EXPECT_EQ(RunForResult(check), 1) << c.album;
        EXPECT_EQ(hasFiles, c.hasFiles) << c.album;
        EXPECT_EQ(LinksOfAlbum(c.album), c.linksLeft) << c.album;
    }
}

// A window sees one added event for the whole album, then the loaded event.
TEST_F(FileAlbumCmdsTest, CollectionFormFiresOneAddedAndOneLoadedEvent)
{
    // Files that are not local are listed without a file on disk, so nothing is mended and changed
    // stays 0.
    AddFile(FileGuid(1), "one.jpg", "", false);
    AddFile(FileGuid(2), "two.jpg", "", false);
    Link(kAlbum, FileGuid(1));
    Link(kAlbum, FileGuid(2));
    ChangeRecorder recorder(*collection);
    int changed = -1;
    CFetchFilesInAlbumCmd fetch(kAlbum, collection.get(), &changed);
    ASSERT_EQ(RunForResult(fetch), 1);
    EXPECT_EQ(changed, 0);
    // Notification must be on after the fetch, or later changes to the collection would go unseen.
    EXPECT_TRUE(collection->GetNotify());
    std::vector<int> ids;
    collection->GetIds(ids);
    ASSERT_EQ(ids.size(), 2u);
    // The ids are not known beforehand, so the expected events are built from the collection after
    // the fetch, in its own order.
    const ChangeLists expected {{0, 2, static_cast<std::uintptr_t>(ids[0]), static_cast<std::uintptr_t>(ids[1])},
                                {static_cast<std::uintptr_t>(CollectionLoaded)}};
    EXPECT_EQ(recorder.Take(), expected);
}

TEST_F(FileAlbumCmdsTest, FirstFileOfAnAlbum)
{
    AddFile(FileGuid(1), "one.jpg", m_pathGuid, false);
    Link(kAlbum, FileGuid(1));
    CT_FileInfo record;
    record.Name.SetValue("kept");
    // An album without files leaves the record untouched, so the test looks at the record and
    // ignores the result.
    CGetFirstFileInAlbumCmd none(kOtherAlbum, &record);
    (void)RunForResult(none);
    EXPECT_EQ(record.Name.GetValue(), "kept");
    CGetFirstFileInAlbumCmd first(kAlbum, &record);
    (void)RunForResult(first);
    EXPECT_EQ(record.FileGUID.GetValue(), FileGuid(1));
    EXPECT_EQ(record.Name.GetValue(), "one.jpg");
}

TEST_F(FileAlbumCmdsTest, FilesOfAFolderAreMappedByName)
{
    AddFile(FileGuid(1), "one.jpg", m_pathGuid, true);
    AddFile(FileGuid(2), "two.jpg", m_pathGuid, true);
    // Belongs to another path GUID and must not show up in the map.
    AddFile(FileGuid(3), "other.jpg", "B0000000000000000000000000000009", true);
    CFilePtrList files;
    ASSERT_EQ(files.Create(), 1);
    CFetchFilesInPathGuidCmd fetch(m_pathGuid, &files);
    ASSERT_EQ(RunForResult(fetch), 1);
    // The cast gives null both for a missing name and for an entry of another type, so the
    // assertion below covers both.
    const auto* two = dynamic_cast<CT_FileInfo*>(files.Lookup("two.jpg"));
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->FileGUID.GetValue(), FileGuid(2));
    EXPECT_NE(files.Lookup("one.jpg"), nullptr);
    EXPECT_EQ(files.Lookup("other.jpg"), nullptr);

    // An empty path GUID is refused with result 0 instead of matching files that have no folder.
    CFetchFilesInPathGuidCmd noPath("", &files);
    EXPECT_EQ(RunForResult(noPath), 0);
}

} // namespace file_album_cmds_test
