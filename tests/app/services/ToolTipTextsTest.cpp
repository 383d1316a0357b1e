/*
 * Checks the markup that the tool tip builders return for files, search results, albums and
 * contacts, either whole or by the fragments that matter. A test fills a plain record, passes it
 * to a builder with a fake set of lookups and compares the string. The fake turns guids into
 * names, paths and albums from fixed values, so the record's own fields decide which text is
 * expected. Texts put into a tip must come out escaped, while the builder's own tags stay markup.
 */
#include "app/services/ToolTipTexts.h"

#include <gtest/gtest.h>
#include <map>

namespace {

// Knows a handful of guids and gives an empty answer for others. Only the albums can be altered by
// a test; the tests that need no change declare the object const.
class FakeLookUps : public IToolTipLookups {
public:
    // Two guids count as the user. Neither is known as a contact below, so a tip that names them
    // "myself" must have asked here.
    bool IsOwnIdentity(const std::string& guid) const override { return guid == "ME-CLIENT" || guid == "ME-LOCAL"; }
    std::string OwnUsername() const override { return "myself"; }
    // Echoes the record, so a test picks the owner through ownerClientGuid alone.
    std::string FileOwner(const ToolTipFile& file) const override { return file.ownerClientGuid; }
    std::optional<std::string> ContactDisplayName(const std::string& guid) const override
    {
        if (guid == "FRIEND")
            return "Friend";
        // Holds both tags and an ampersand, so an unescaped contact name would show up in the tip.
        if (guid == "MARKUP")
            return "<b>Bob</b> & Co";
        // No contact: GetUserDisplayName then gives "(Unknown Contact)", as the STRANGER case
        // expects.
        return std::nullopt;
    }
    std::vector<std::string> ContainingAlbumNames(const std::string& guid) const override
    {
        const auto found = albums.find(guid);
        return found == albums.end() ? std::vector<std::string>{} : found->second;
    }
    std::string LocalFilePath(const std::string& guid) const override
    {
        // The tip is expected to show only the folder, "/home/u/pics/", without the file name.
        return guid == "F1" ? "/home/u/pics/beach.jpg" : std::string();
    }
    std::map<std::string, std::vector<std::string>> albums{{"F1", {"first", "second"}}};
};

// Opens the title and leaves the font tag unclosed; the expected texts add the escaped name and
// the closing tag themselves.
const std::string kHead = "<font color=red style=b><al>";

// Sets no duration or bit rate, which is why the tests look only for the labels of those two.
ToolTipFile File(const std::string& type, bool local, const std::string& owner = "FRIEND")
{
    ToolTipFile file;
    file.fileGuid = "F1";
    file.ownerClientGuid = owner;
    file.name = "beach";
    file.contentTypeFlag = type;
    file.isLocalFile = local;
    file.resX = 640;
    file.resY = 480;
    file.description = "sunny";
    return file;
}

TEST(ToolTipTexts, FileTextsByKindAndOwnership)
{
    const FakeLookUps lookUps;
    const std::string local = GetFileToolTipText(File("0001", true), lookUps);
    // Searching backwards from position 0 can only match at the start, so this pins the beginning
    // of the tip and leaves the rest open. A local file has its location and albums there, and no
    // owner line.
    EXPECT_EQ(local.rfind(kHead + "beach</font><br><hr=100%><br><b>Location:</b> /home/u/pics/<br>"
                          "<b>Member of:</b> first, second<br>",
                          0),
              0U)
        << local;
    EXPECT_NE(local.find("<b>Dimensions:</b> 640 x 480"), std::string::npos);

    const std::string video = GetFileToolTipText(File("0003", false), lookUps);
    EXPECT_NE(video.find("<b>Owner:</b> Friend<br>"), std::string::npos) << video;
    EXPECT_NE(video.find("640 x 480<br><b>Bit Rate:</b> "), std::string::npos) << video;
    EXPECT_NE(GetFileToolTipText(File("0002", false), lookUps).find("<b>Duration:</b> "), std::string::npos);

    // These types have no tip at all, not even a title, although the file is local and has a path.
    for (const char* type : {"0000", "0004", ""})
        EXPECT_EQ(GetFileToolTipText(File(type, true), lookUps), "") << type;

    // A file in no album and with no known path: both values empty.
    ToolTipFile alone = File("0001", true);
    // The fake has neither path nor albums for F2; the labels must stay even so.
    alone.fileGuid = "F2";
    const std::string text = GetFileToolTipText(alone, lookUps);
    EXPECT_NE(text.find("<b>Location:</b> <br><b>Member of:</b> <br>"), std::string::npos) << text;
}

TEST(ToolTipTexts, OwnersAreTheUserContactsOrUnknown)
{
    const FakeLookUps lookUps;
    const std::pair<const char*, const char*> cases[] = {
        {"ME-CLIENT", "myself"}, {"ME-LOCAL", "myself"}, {"FRIEND", "Friend"}, {"STRANGER", "(Unknown Contact)"}};
    for (const auto& [guid, name] : cases)
        EXPECT_EQ(GetUserDisplayName(guid, lookUps), name) << guid;
}

TEST(ToolTipTexts, SearchResultRanking)
{
    const FakeLookUps lookUps;
    const std::string base = kHead + "beach</font><br><hr=100%><br><b>Owner:</b> Friend<br><b>Description:</b> sunny";
    // Lower scores rank better. 0 adds no ranking line, -1000 marks the query file itself, -999
    // and -5 are both Excellent, -4 and -3 Good, -2 and -0.5 Fair. A positive score such as 2
    // keeps the label with nothing after it.
    const std::pair<double, std::string> cases[] = {
        {0, ""},
        {-1000, "<br><b>Ranking:</b> <b>Perfect (query file)</b>"},
        {-999, "<br><b>Ranking:</b> Excellent"},
        {-5, "<br><b>Ranking:</b> Excellent"},
        {-4, "<br><b>Ranking:</b> Good"},
        {-3, "<br><b>Ranking:</b> Good"},
        {-2, "<br><b>Ranking:</b> Fair"},
        {-0.5, "<br><b>Ranking:</b> Fair"},
        {2, "<br><b>Ranking:</b> "},
    };
    for (const auto& [score, ranking] : cases)
        EXPECT_EQ(GetSearchResultToolTipText(File("0001", false), score, lookUps), base + ranking) << score;
}

// Names and descriptions from peers (and the disk) are shown as they are,
// never read as markup, in file tips of every kind and in search tips.
TEST(ToolTipTexts, FileAndSearchTextsEscapeWhatTheyShow)
{
    FakeLookUps lookUps;
    lookUps.albums["F1"] = {"<i>ours</i> & theirs"};
    ToolTipFile file = File("0001", false);
    file.name = "<b>beach</b> & sea";
    // The quotes are expected back unchanged; only the angle brackets and the ampersand are
    // replaced.
    file.description = "<a msg=\"x\">sun</a> & sand";
    const std::string title = kHead + "&lt;b&gt;beach&lt;/b&gt; &amp; sea</font>";
    const std::string album = "<b>Member of:</b> &lt;i&gt;ours&lt;/i&gt; &amp; theirs<br>";
    // Six tips in all, as local and remote files and the three types could each take the name and
    // albums along a different path.
    for (const bool local : {false, true})
        for (const char* type : {"0001", "0002", "0003"}) {
            file.isLocalFile = local;
            file.contentTypeFlag = type;
            const std::string text = GetFileToolTipText(file, lookUps);
            SCOPED_TRACE(text);
            EXPECT_EQ(text.rfind(title, 0), 0U);
            EXPECT_NE(text.find(album), std::string::npos);
            // Finding the escaped form is not enough: a raw copy elsewhere in the same tip would
            // still be read as markup.
            EXPECT_EQ(text.find("<b>beach"), std::string::npos);
            EXPECT_EQ(text.find("<i>"), std::string::npos);
        }
    // The loop ends with a local file of type 0003, so the type is set back before the search tip
    // is compared whole.
    file.contentTypeFlag = "0001";
    file.ownerClientGuid = "MARKUP";
    EXPECT_EQ(GetSearchResultToolTipText(file, 0, lookUps),
              title + "<br><hr=100%><br><b>Owner:</b> &lt;b&gt;Bob&lt;/b&gt; &amp; Co<br><b>Description:</b> "
                      "&lt;a msg=\"x\"&gt;sun&lt;/a&gt; &amp; sand");
    // The loop left the file local, and the owner line is looked for in a remote file's tip.
    file.isLocalFile = false;
    EXPECT_NE(GetFileToolTipText(file, lookUps).find("<b>Owner:</b> &lt;b&gt;Bob&lt;/b&gt; &amp; Co<br>"),
              std::string::npos);
}

TEST(ToolTipTexts, AlbumTextsByOwnerAndType)
{
    const FakeLookUps lookUps;
    // The fields are owner, type, rating, name, description and whether the album is local. Here
    // type 0002 reads as Public and rating 9999 as Adult.
    ToolTipAlbum album{"FRIEND", "0002", "9999", "Trip", "our trip", false};
    EXPECT_EQ(GetAlbumToolTipText(album, lookUps),
              kHead + "Trip</font><br><hr=100%><br><b>Owner:</b> Friend<br><b>Description:</b> our trip<br>"
                      "<b>Type:</b> Public<br><b>Rating:</b> Adult");
    const ToolTipAlbum named{"FRIEND", "0002", "0001", "<b>Trip</b>", "x & <y>", false};
    EXPECT_EQ(GetAlbumToolTipText(named, lookUps),
              kHead + "&lt;b&gt;Trip&lt;/b&gt;</font><br><hr=100%><br><b>Owner:</b> Friend<br>"
                      "<b>Description:</b> x &amp; &lt;y&gt;<br><b>Type:</b> Public<br><b>Rating:</b> General");
    // A local album loses its owner line, so the tails below follow the title directly.
    album.isLocal = true;
    // Type 0000 keeps its label without a value, 1001 drops type and rating, and 0007 and 0008
    // replace the album's own description with a fixed text.
    const std::pair<const char*, std::string> cases[] = {
        {"0003", "<b>Description:</b> our trip<br><b>Type:</b> Private<br><b>Rating:</b> Adult"},
        {"0000", "<b>Description:</b> our trip<br><b>Type:</b> <br><b>Rating:</b> Adult"},
        {"1001", "<b>Description:</b> our trip"},
        {"0007", "<b>Description:</b> Private media downloaded from other users"},
        {"0008", "<b>Description:</b> Public media downloaded from other users"},
    };
    for (const auto& [type, tail] : cases) {
        album.typeFlag = type;
        EXPECT_EQ(GetAlbumToolTipText(album, lookUps), kHead + "Trip</font><br><hr=100%><br>" + tail) << type;
    }
    // This type gets no tip, yet GetAlbumTypeText still has a name for it, so an empty type text
    // is not what suppresses a tip.
    album.typeFlag = "0010";
    EXPECT_EQ(GetAlbumToolTipText(album, lookUps), "");
    EXPECT_EQ(GetAlbumTypeText("0010"), "Public");
    EXPECT_EQ(GetAlbumTypeText("0009"), "Private");
    EXPECT_EQ(GetRatingText("0001"), "General");
    EXPECT_EQ(GetRatingText("0002"), "");
}

TEST(ToolTipTexts, OwnAlbumNamesAreShownAsTyped)
{
    const FakeLookUps lookUps;
    // A folder's name or the member's own text, whatever the album's type.
    const std::pair<const char*, std::string> cases[] = {
        {"0002", "<b>Description:</b> x &amp; &lt;y&gt;<br><b>Type:</b> Public<br><b>Rating:</b> General"},
        {"1001", "<b>Description:</b> x &amp; &lt;y&gt;"},
        {"0008", "<b>Description:</b> Public media downloaded from other users"},
    };
    // The title is escaped for each type, also for 0008, where the typed description is not shown.
    for (const auto& [type, tail] : cases) {
        const ToolTipAlbum album{"ME-CLIENT", type, "0001", "R&D <b>2020</b>", "x & <y>", true};
        EXPECT_EQ(GetAlbumToolTipText(album, lookUps),
                  kHead + "R&amp;D &lt;b&gt;2020&lt;/b&gt;</font><br><hr=100%><br>" + tail)
            << type;
    }
}

TEST(ToolTipTexts, ContactTitleAliasAndStatus)
{
    // The icon tag belongs to the builder's own text and must survive the escaping applied to the
    // names.
    const std::string chat = "Click the  <icon idres=6128 width=16 height=16>  icon to chat with this person.";
    EXPECT_EQ(GetContactToolTipText({"bob", "", "", "0000", 4, 1}),
              "<font color=red style=b><al>bob<br></font><hr=100%><br><b>Username:</b> bob<br>"
              "<b>Alias:</b> (not specified)<br><br><b>Status:</b> Not Online<br><br>" + chat);
    // The 4 and the 1 give 3 available connections, 4 - 1. The line appears for status 0001 and is
    // absent for 0000 with the same numbers.
    EXPECT_EQ(GetContactToolTipText({"bob", "Bobby", "", "0001", 4, 1}),
              "<font color=red style=b><al>Bobby<br></font><hr=100%><br><b>Username:</b> bob<br>"
              "<b>Alias:</b> Bobby<br><br><b>Status:</b> Online<br><br><b>Available Connections:</b> 3<br><br>" + chat);
    // The title takes the third field first, then the alias, then the user name: Uncle here, Bobby
    // and bob in the two cases above.
    EXPECT_NE(GetContactToolTipText({"bob", "Bobby", "Uncle", "0001", 4, 1}).find("Uncle<br></font>"),
              std::string::npos);
    // A member's own names never become markup.
    const std::string tip = GetContactToolTipText({"<b>eve</b>", "<a msg=\"x\">A & B</a>", "", "0000", 4, 1});
    // Searches for the tag together with the name, since the tip has bold tags of its own around
    // its labels.
    EXPECT_EQ(tip.find("<b>eve"), std::string::npos);
    EXPECT_EQ(tip.find("<a msg"), std::string::npos);
    EXPECT_NE(tip.find("<b>Username:</b> &lt;b&gt;eve&lt;/b&gt;<br>"), std::string::npos);
    // With the third field empty the alias is the title, so it must be escaped there as well as in
    // its own line.
    EXPECT_NE(tip.find("<al>&lt;a msg=\"x\"&gt;A &amp; B&lt;/a&gt;<br>"), std::string::npos);
}

} // namespace
