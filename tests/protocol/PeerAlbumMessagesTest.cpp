/*
 * Checks the album and file messages that peers exchange, mostly by building a message, comparing
 * it with a golden file and inspecting the object read back. Small helpers append albums and files
 * to the owning lists, so a tree grows by passing a parent's own list to the next call. Further
 * tests read literal XML to pin down clamped numbers, absent optionals, duplicates and the limit
 * on nesting. The last test removes required elements one at a time and expects each to be named.
 */
#include "core/xml/XmlDocument.h"
#include "protocol/PeerAlbumMessages.h"
#include "tests/protocol/Fixture.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// The seven required items without the surrounding AlbumInfo tag, so that an album can be nested
// beside them.
const char kAlbum[] = "<AlbumGUID/><Name/><Description/><Rating/><Type/><FileCount/><ModifiedDate/>";
// The eleven required items, this time with their surrounding tag; the five optional ones are left
// out.
const char kFileInfo[] = "<FileInfo><FileGUID/><Name/><Size/><DateTime/><Type/><ResX/><ResY/><Rating/>"
                         "<ContentTypeFlag/><Rotation/><Description/></FileInfo>";

// Returns the new album so that children can be added to its AlbumInfos. The list stores pointers,
// so the reference survives later additions of siblings.
ccm::AlbumInfo& AddAlbum(std::vector<std::unique_ptr<ccm::AlbumInfo>>& list, const char* guid, const char* name,
                         const char* description, const char* rating, const char* type, std::int32_t count,
                         const char* date)
{
    ccm::AlbumInfo& album = Append(list);
    album.AlbumGUID = guid;
    album.Name = name;
    album.Description = description;
    album.Rating = rating;
    album.Type = type;
    album.FileCount = count;
    album.ModifiedDate = date;
    return album;
}

// Leaves the five optional members unset; a caller that needs one sets it through the returned
// reference.
ccm::FileInfo& AddFile(std::vector<std::unique_ptr<ccm::FileInfo>>& list, const char* guid, const char* name,
                       std::int64_t size, const char* date, const char* type, std::int32_t resX, std::int32_t resY,
                       const char* flag, std::int32_t rotation, const char* description)
{
    ccm::FileInfo& file = Append(list);
    file.FileGUID = guid;
    file.Name = name;
    file.Size = size;
    file.DateTime = date;
    file.Type = type;
    file.ResX = resX;
    file.ResY = resY;
    file.ContentTypeFlag = flag; // Rating stays empty, as this client sends it
    file.Rotation = rotation;
    file.Description = description;
    return file;
}

// The size is 2^32 - 1, the largest that fits in 32 unsigned bits; read as a signed 32-bit number
// it would be -1.
ccm::FileInfo& AddDog(std::vector<std::unique_ptr<ccm::FileInfo>>& list)
{
    return AddFile(list, "F0000000000000000000000000000002", "Dog.jpg", 4294967295LL, "20260102 13:00:00", "0001",
                   640, 480, "0001", 0, "");
}

// Albums nested `levels` deep, the innermost lacking nothing.
std::string AlbumChain(int levels)
{
    const std::string fields = "<AlbumGUID/><Name/><Description/><Rating/><Type/><FileCount/><ModifiedDate/>";
    std::string text;
    // Each album is opened inside the previous one, after that one's own fields. Two levels give
    // an AlbumInfo holding its seven fields and then a second AlbumInfo with the same seven.
    for (int i = 0; i < levels; ++i)
        text += "<AlbumInfo>" + fields;
    for (int i = 0; i < levels; ++i)
        text += "</AlbumInfo>";
    return "<message><response><GetAlbumInfoListResponse>" + text + "</GetAlbumInfoListResponse></response></message>";
}

// Counts levels along the longest branch: an empty list gives 0, which ends the recursion, and an
// album adds 1 to the depth of its children. Siblings do not add up, because the maximum is taken.
int TreeDepth(const std::vector<std::unique_ptr<ccm::AlbumInfo>>& list)
{
    int depth = 0;
    for (const auto& album : list)
        depth = std::max(depth, 1 + TreeDepth(album->AlbumInfos));
    return depth;
}

} // namespace

// Builds three levels under Holidays and a second top-level album without children, so both
// nesting and sibling order are covered.
TEST(PeerAlbumMessages, AlbumTreeMatchesGoldenBytes)
{
    ccm::message msg;
    msg.response = std::make_unique<ccm::response>();
    ccm::AddSuccessAck(*msg.response);
    // A reference into the message itself, so albums added to it become part of what is written.
    auto& top = msg.response->Add<ccm::GetAlbumInfoListResponse>().AlbumInfos;
    ccm::AlbumInfo& holidays = AddAlbum(top, "A0000000000000000000000000000001", "Holidays", "All trips", "0001",
                                        "0001", 12, "20260101 10:00:00");
    // The ampersand has to be escaped in the XML and turned back into one character on reading,
    // which the Description check below confirms.
    ccm::AlbumInfo& summer = AddAlbum(holidays.AlbumInfos, "B0000000000000000000000000000002", "Summer",
                                      "Sun & sand", "0002", "0001", 7, "20260102 08:00:00");
    AddAlbum(summer.AlbumInfos, "C0000000000000000000000000000003", "Beach", "", "0001", "0001", 0,
             "20260103 09:30:00");
    AddAlbum(holidays.AlbumInfos, "D0000000000000000000000000000004", "Winter", "Snow", "0001", "0002", 3,
             "20260104 18:45:00");
    // FileCount takes the largest 32-bit value, 2147483647, to show that the top of the range
    // survives the round trip.
    AddAlbum(top, "E0000000000000000000000000000005", "Music", "", "0003", "0004",
             std::numeric_limits<std::int32_t>::max(), "20260105 23:59:59");

    const auto back = ExpectGolden(msg, "PeerAlbumList.xml");
    const auto& read = back->response->Get<ccm::GetAlbumInfoListResponse>()->AlbumInfos;
    // Each list size is asserted before its entries are indexed, since a missing album would
    // otherwise be read out of bounds.
    ASSERT_EQ(read.size(), 2u);
    ASSERT_EQ(read[0]->AlbumInfos.size(), 2u);
    EXPECT_EQ(read[0]->AlbumInfos[0]->Description, "Sun & sand");
    ASSERT_EQ(read[0]->AlbumInfos[0]->AlbumInfos.size(), 1u);
    EXPECT_EQ(read[0]->AlbumInfos[0]->AlbumInfos[0]->Name, "Beach");
    // Winter was added after Summer and has to come back at index 1.
    EXPECT_EQ(read[0]->AlbumInfos[1]->Name, "Winter");
    EXPECT_TRUE(read[1]->AlbumInfos.empty());
    EXPECT_EQ(read[1]->FileCount, std::numeric_limits<std::int32_t>::max());
}

TEST(PeerAlbumMessages, FileSizesAbove4GiBTravelUnchanged)
{
    ccm::message msg;
    msg.response = std::make_unique<ccm::response>();
    ccm::AddSuccessAck(*msg.response);
    ccm::GetAlbumFileInfoListResponse& list = msg.response->Add<ccm::GetAlbumFileInfoListResponse>();
    list.AlbumGUID = "A0000000000000000000000000000001";
    // The size is 6 * 2^30 + 1. Cut to 32 bits it would be 2147483649, or a negative number if
    // signed. The angle brackets in the description need escaping as well.
    ccm::FileInfo& movie = AddFile(list.FileInfos, "F0000000000000000000000000000001", "Trip.mov", 6442450945LL,
                                   "20260101 12:00:00", "0003", 1920, 1080, "0002", 90, "Long <cut>");
    // This file sets all five optional members, while the second one sets none, so one golden file
    // covers both forms.
    movie.CanDownload = true;
    movie.TransformationGUID = "70000000000000000000000000000007";
    movie.DecodeState = 2;
    movie.MediaDuration = 5400;
    // A negative value shows that the sign is kept and that -1 is not taken to mean absent.
    movie.MediaBitrate = -1;
    AddDog(list.FileInfos);

    const auto back = ExpectGolden(msg, "PeerAlbumFiles.xml");
    const auto& files = back->response->Get<ccm::GetAlbumFileInfoListResponse>()->FileInfos;
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0]->Size, 6442450945LL);
    // Comparing with a filled optional checks two things at once: that the element was present and
    // that its value is right.
    EXPECT_EQ(files[0]->CanDownload, std::optional<bool>(true));
    EXPECT_EQ(files[0]->MediaBitrate, std::optional<std::int32_t>(-1));
    EXPECT_EQ(files[1]->Size, 4294967295LL);
    // Only the eleven required elements: the optional five stay absent.
    EXPECT_FALSE(files[1]->CanDownload || files[1]->TransformationGUID || files[1]->DecodeState
                 || files[1]->MediaDuration || files[1]->MediaBitrate);

    // A size past 64 bits is clamped, not wrapped.
    ccm::FileInfo huge;
    LoadXmlFromString("<FileInfo><FileGUID/><Name/><Size>99999999999999999999</Size><DateTime/><Type/>"
                      "<ResX>-4294967296</ResX><ResY/><Rating/><ContentTypeFlag/><Rotation/><Description/></FileInfo>",
                      huge);
    EXPECT_EQ(huge.Size, std::numeric_limits<std::int64_t>::max());
    // The input is -2^32, whose low 32 bits are all zero. Wrapping would give 0, but the value is
    // held at the lowest 32-bit number instead.
    EXPECT_EQ(huge.ResX, std::numeric_limits<std::int32_t>::min());
}

// One response carries a file, a successful acknowledgement and an error entry. The error's
// context ends in 9 and the file's GUID in 2, so they concern different files.
TEST(PeerAlbumMessages, RefusedFileIsAnErrorBesideASuccessfulAck)
{
    ccm::message msg;
    msg.response = std::make_unique<ccm::response>();
    // False is set explicitly, which differs from leaving the member empty: the element is then
    // written and must read back as present and false.
    AddDog(msg.response->Add<ccm::GetFileInfoResponse>().FileInfos).CanDownload = false;
    ccm::Error& error = ccm::AddSuccessAck(*msg.response).AddError();
    error.ErrorCode = 3;
    error.ErrorContext = "F0000000000000000000000000000009";

    const auto back = ExpectGolden(msg, "PeerFileInfo.xml");
    EXPECT_EQ(back->response->Get<ccm::GetFileInfoResponse>()->FileInfos.at(0)->CanDownload,
              std::optional<bool>(false));
    // Using at() turns an empty list into an exception that fails the test, where plain indexing
    // would read past the end.
    EXPECT_EQ(back->response->Get<ccm::ACK>()->Errors.at(0)->ErrorContext, "F0000000000000000000000000000009");
}

// Puts five kinds of request into one message, so the golden file also fixes how they sit side by
// side.
TEST(PeerAlbumMessages, RequestsMatchGoldenBytes)
{
    ccm::message msg;
    msg.request = std::make_unique<ccm::request>();
    ccm::request& request = *msg.request;
    ccm::RequestMediaStream& stream = request.Add<ccm::RequestMediaStream>();
    stream.FileGUID = "F0000000000000000000000000000001";
    stream.Token = "5EEDC0DE00000000000000000000000A";
    request.Add<ccm::GetAlbumFileInfoList>().AlbumGUID = "A0000000000000000000000000000001";
    request.Add<ccm::GetAlbumInfoList>().GetHierarchy = true;
    request.Add<ccm::GetFileInfo>().FileGUIDs = {"F0000000000000000000000000000001",
                                                 "F0000000000000000000000000000002",
                                                 "F0000000000000000000000000000003"};
    auto& images = request.Add<ccm::RequestImage>().RequestImageInfos;
    // Creates both entries first, each with its own token; the lines after the loop fill in the
    // rest by index.
    for (const char* token : {"T1", "T2"})
        Append(images).Token = token;
    images[0]->FileGUID = "F0000000000000000000000000000001";
    images[0]->TransformationGUID = "70000000000000000000000000000007";
    images[0]->ResX = 160;
    images[0]->ResY = 120;
    // No TransformationGUID here, unlike the first entry, so that the presence of an optional is
    // shown to be kept per entry.
    images[1]->FileGUID = "F0000000000000000000000000000002";
    images[1]->ResX = 800;
    images[1]->ResY = 600;

    const auto back = ExpectGolden(msg, "PeerAlbumRequests.xml");
    const ccm::request& read = *back->request;
    EXPECT_EQ(read.Get<ccm::GetFileInfo>()->FileGUIDs, request.Get<ccm::GetFileInfo>()->FileGUIDs);
    EXPECT_EQ(read.Get<ccm::GetAlbumInfoList>()->GetHierarchy, std::optional<bool>(true));
    const auto& infos = read.Get<ccm::RequestImage>()->RequestImageInfos;
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_TRUE(infos[0]->TransformationGUID);
    EXPECT_FALSE(infos[1]->TransformationGUID);
    EXPECT_EQ(infos[1]->Token, "T2");
    // Never assigned above, so it travels as its default of 0; the element itself is required on
    // reading.
    EXPECT_EQ(read.Get<ccm::RequestMediaStream>()->MaxAvgBitrate, 0);
}

TEST(PeerAlbumMessages, AbsentOptionalsAndEmptyListsWriteNothing)
{
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    ccm::GetAlbumInfoList flat;
    LoadXmlFromString("<GetAlbumInfoList/>", flat);
    // Absent and false are kept apart: here the optional is empty, while the explicit false below
    // fills it.
    EXPECT_FALSE(flat.GetHierarchy);
    EXPECT_EQ(SaveDocument(flat), declaration + "<GetAlbumInfoList/>");
    ccm::GetAlbumInfoList no;
    LoadXmlFromString("<GetAlbumInfoList><GetHierarchy>false</GetHierarchy></GetAlbumInfoList>", no);
    EXPECT_EQ(no.GetHierarchy, std::optional<bool>(false));

    ccm::GetFileInfo empty;
    // Element names are case sensitive, so fileGUID is an unknown element. It is skipped without
    // an error and the list stays empty.
    LoadXmlFromString("<GetFileInfo><fileGUID>x</fileGUID></GetFileInfo>", empty);
    EXPECT_TRUE(empty.FileGUIDs.empty());
    EXPECT_EQ(SaveDocument(empty), declaration + "<GetFileInfo/>");
}

TEST(PeerAlbumMessages, FirstOfDuplicatesWinsAndUnknownIsIgnored)
{
    ccm::FileInfo file;
    // FileGUID, Size and CanDownload each occur twice with different values, so the checks can
    // tell which one was taken. Thumb and Extra are unknown and must not disturb the fields around
    // them.
    LoadXmlFromString("<FileInfo><Thumb>x</Thumb><FileGUID>one</FileGUID><FileGUID>two</FileGUID><Name/>"
                      "<Size>5</Size><Size>6</Size><DateTime/><Type/><ResX/><ResY/><Rating/><ContentTypeFlag/>"
                      "<Rotation/><Description/><CanDownload>true</CanDownload><CanDownload>false</CanDownload>"
                      "<Extra><MediaBitrate>1</MediaBitrate></Extra></FileInfo>",
                      file);
    EXPECT_EQ(file.FileGUID, "one");
    EXPECT_EQ(file.Size, 5);
    EXPECT_EQ(file.CanDownload, std::optional<bool>(true));
    EXPECT_FALSE(file.MediaBitrate); // a grandchild is not a field
}

TEST(PeerAlbumMessages, AlbumTreesFromPeersAreBoundedInDepth)
{
    ccm::message deepest;
    // The limit is inclusive: a chain of exactly kMaxDepth albums reads in full.
    LoadXmlFromString(AlbumChain(ccm::AlbumInfo::kMaxDepth), deepest);
    EXPECT_EQ(TreeDepth(deepest.response->Get<ccm::GetAlbumInfoListResponse>()->AlbumInfos),
              ccm::AlbumInfo::kMaxDepth);

    // One level past the limit finds an off-by-one error, and 250 shows that much deeper input
    // gets the same refusal.
    for (int levels : {ccm::AlbumInfo::kMaxDepth + 1, 250}) {
        ccm::message msg;
        try {
            LoadXmlFromString(AlbumChain(levels), msg);
            ADD_FAILURE() << "no exception at " << levels << " levels";
        } catch (const XMLBindingException& e) {
            EXPECT_EQ(std::string(e.what()), "Document nests AlbumInfo deeper than 64 levels");
        }
    }

    // A refusal leaves no count behind: the next tree reads in full, and so
    // do several deep trees side by side.
    std::string wide = AlbumChain(ccm::AlbumInfo::kMaxDepth);
    const std::string list = "<GetAlbumInfoListResponse>";
    // Everything after the list's opening tag, taken as a copy so that the insertion below does
    // not alter its own source.
    const std::string inner = wide.substr(wide.find(list) + list.size());
    // Cuts the copy at the closing list tag, which leaves one whole chain, and puts it in front of
    // the existing one. The list then holds two full-depth chains as siblings.
    wide.insert(wide.find(list) + list.size(), inner.substr(0, inner.find("</GetAlbumInfoListResponse>")));
    ccm::message twice;
    LoadXmlFromString(wide, twice);
    const auto& trees = twice.response->Get<ccm::GetAlbumInfoListResponse>()->AlbumInfos;
    ASSERT_EQ(trees.size(), 2u);
    // The chains together hold twice kMaxDepth albums, yet both are accepted, so the limit applies
    // to nesting and not to the number of albums.
    EXPECT_EQ(TreeDepth(trees), ccm::AlbumInfo::kMaxDepth);
}

TEST(RequiredFields, PeerAlbumItemsAreNamedWhenMissing)
{
    // Each listed name is removed at its first occurrence and the error must name it. The search
    // uses the whole tag, so Type does not match ContentTypeFlag. Rows with an empty list have
    // nothing to remove and just check that the bare element reads.
    ExpectRequiredItemsNamed({
        {"GetAlbumInfoList", ReadAs<ccm::GetAlbumInfoList>, "<GetAlbumInfoList/>", {}},
        // The inner album comes first in the text, so it is the one that loses the item.
        {"GetAlbumInfoListResponse", ReadAs<ccm::GetAlbumInfoListResponse>,
         std::string("<GetAlbumInfoListResponse><AlbumInfo><AlbumInfo>") + kAlbum + "</AlbumInfo>" + kAlbum
             + "</AlbumInfo></GetAlbumInfoListResponse>",
         {"AlbumGUID", "Name", "Description", "Rating", "Type", "FileCount", "ModifiedDate"}},
        {"AlbumInfo", ReadAs<ccm::AlbumInfo>, std::string("<AlbumInfo>") + kAlbum + "</AlbumInfo>",
         {"AlbumGUID", "Name", "Description", "Rating", "Type", "FileCount", "ModifiedDate"}},
        {"GetAlbumFileInfoList", ReadAs<ccm::GetAlbumFileInfoList>,
         "<GetAlbumFileInfoList><AlbumGUID/></GetAlbumFileInfoList>", {"AlbumGUID"}},
        {"GetAlbumFileInfoListResponse", ReadAs<ccm::GetAlbumFileInfoListResponse>,
         std::string("<GetAlbumFileInfoListResponse>") + kFileInfo + "<AlbumGUID/></GetAlbumFileInfoListResponse>",
         {"FileGUID", "Name", "Size", "DateTime", "Type", "ResX", "ResY", "Rating", "ContentTypeFlag", "Rotation",
          "Description", "AlbumGUID"}},
        {"GetFileInfo", ReadAs<ccm::GetFileInfo>, "<GetFileInfo/>", {}},
        {"GetFileInfoResponse", ReadAs<ccm::GetFileInfoResponse>,
         std::string("<GetFileInfoResponse>") + kFileInfo + "</GetFileInfoResponse>",
         {"FileGUID", "Name", "Size", "DateTime", "Type", "ResX", "ResY", "Rating", "ContentTypeFlag", "Rotation",
          "Description"}},
        {"FileInfo", ReadAs<ccm::FileInfo>, kFileInfo,
         {"FileGUID", "Name", "Size", "DateTime", "Type", "ResX", "ResY", "Rating", "ContentTypeFlag", "Rotation",
          "Description"}},
        {"RequestImage", ReadAs<ccm::RequestImage>,
         "<RequestImage><RequestImageInfo><FileGUID/><ResX/><ResY/><StartOffset/><EndOffset/><Token/>"
         "</RequestImageInfo></RequestImage>",
         {"FileGUID", "ResX", "ResY", "StartOffset", "EndOffset", "Token"}},
        {"RequestMediaStream", ReadAs<ccm::RequestMediaStream>,
         "<RequestMediaStream><FileGUID/><Token/><MaxAvgBitrate/></RequestMediaStream>",
         {"FileGUID", "Token", "MaxAvgBitrate"}},
    });
}
