/*
 * Exercises the server messages by writing them to XML and reading them back. The helpers put one
 * payload into a request or a response; the tests fill it in and pass the message to the fixture
 * functions or to the save and load calls. Golden tests pin the written form and then inspect the
 * copy read back, while others feed hand-written or altered XML to the reader to pin clamping,
 * exact element names and skipped elements. The table at the end builds one message per row,
 * checks its round trip and removes the listed elements one at a time.
 */
#include "core/XmlDocument.h"
#include "protocol/AccountMessages.h"
#include "protocol/CsmMessage.h"
#include "protocol/PeerLookupMessages.h"
#include "protocol/ProfileMessages.h"
#include "protocol/PublicShareMessages.h"
#include "protocol/RosterMessages.h"
#include "protocol/UploadCapacityMessages.h"
#include "protocol/UploadSessionMessages.h"
#include "tests/protocol/Fixture.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// A message holding one fresh payload of kind T in its container.
template <class T>
std::unique_ptr<csm::message> MessageWith(T*& payload)
{
    // The caller receives the message as its owner and payload as a plain pointer into it, so that
    // pointer is good only while the returned message lives.
    auto msg = std::make_unique<csm::message>();
    // The kind itself names its container, so a caller cannot put it on the wrong side. A kind
    // whose Container is not csm::request takes the response branch, and the branch not taken is
    // discarded at compile time, so Add is not instantiated for the other container.
    if constexpr (std::is_same_v<typename T::Container, csm::request>) {
        msg->request = std::make_unique<csm::request>();
        payload = &msg->request->Add<T>();
    } else {
        msg->response = std::make_unique<csm::response>();
        payload = &msg->response->Add<T>();
    }
    return msg;
}

// T has to be named by the caller because nothing in the arguments reveals it, while Fill is
// deduced from the callable. The callable gets the payload by reference when it already sits in
// its container, so its changes show in the returned message.
template <class T, class Fill>
std::unique_ptr<csm::message> Make(Fill fill)
{
    T* payload = nullptr;
    // T is deduced here from the type of the pointer, which is why the pointer is declared before
    // the call and not with auto.
    auto msg = MessageWith(payload);
    fill(*payload);
    return msg;
}

// Passing a callable that does nothing selects the overload with a parameter, so this does not
// call itself. The payload keeps its default values, which suits the table rows that need no
// nested documents.
template <class T>
std::unique_ptr<csm::message> Make()
{
    return Make<T>([](T&) {});
}

// A successful reply carries an ACK with code 0 after its payload.
void AddAck(csm::message& msg)
{
    // Needs response to be set, which MessageWith does for response kinds. A message built from a
    // request kind has none, and the call would go through a null pointer.
    msg.response->Add<csm::ACK>();
}

} // namespace

// The comparison with the golden file covers the order of the elements. The checks after it cover
// reading, on a few values picked from the copy.
TEST(ServerMessages, ClientLoginWritesEveryFieldInOrder)
{
    csm::ClientLogin* login = nullptr;
    auto msg = MessageWith(login);
    login->ClientGUID = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";
    login->MachineGUID = "8c2f4e6a1b3d5f7092e4c6a8b0d2f416";
    login->Version = "2.0.1.17";
    login->Username = "marta.r";
    // XML text cannot hold a raw ampersand or less-than sign, so the value has to be escaped on
    // writing and restored on reading. The check below expects the same ten characters back.
    login->Password = "pa&ss<w>rd";
    login->InternalIPAddress = "127.0.0.1";
    login->InternalPort = 5270;
    login->ExternalPort = 5271;
    login->PublicKey = "MIGJAoGBAMx3vQ==";
    login->Speed = "0003";
    login->ISOLanguage = "de";
    login->ISOCountry = "AT";
    login->ProductCodeORGUID = "{5E2A9C1B-0D7F-4E3A-9B6C-2F1D8E4A7C30}";
    // The nested document is held by pointer and has to be created before anything can be appended
    // to its list.
    login->ComponentStats = std::make_unique<csm::ComponentStats>();
    csm::ComponentValue& os = Append(login->ComponentStats->Values);
    os.Field = "OSVersion";
    os.Value = "12.4";
    csm::ComponentValue& screen = Append(login->ComponentStats->Values);
    screen.Field = "ScreenSize";
    screen.Value = "1920x1080";

    const auto back = ExpectGolden(*msg, "ClientLogin.xml");
    ASSERT_TRUE(back->request);
    const csm::ClientLogin* read = back->request->Get<csm::ClientLogin>();
    // Pointer and size checks use ASSERT because the lines after them dereference or index; EXPECT
    // would report the failure and carry on into a null pointer. The same split runs through the
    // other tests.
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Password, "pa&ss<w>rd");
    EXPECT_EQ(read->InternalPort, 5270);
    EXPECT_EQ(read->ExternalPort, 5271);
    // Not set above, yet required, as the ClientLogin row of the table below shows. It is
    // therefore still written, and comes back with the value it started with.
    EXPECT_EQ(read->SubNetworkID, "");
    ASSERT_TRUE(read->ComponentStats);
    ASSERT_EQ(read->ComponentStats->Values.size(), 2u);
    EXPECT_EQ(read->ComponentStats->Values[1]->Value, "1920x1080");
    // Starts at a value that the check would reject, so a call that returns true without setting
    // the number is still caught.
    int id = 0;
    EXPECT_TRUE(GetServerMessageID(*back, id));
    EXPECT_EQ(id, 2);
}

// Numbers outside the 32-bit range must not fail the load and must not wrap; they are pinned to
// the nearest limit.
TEST(ServerMessages, SignInNumbersThatDoNotFitAreClamped)
{
    csm::message msg;
    // HomeProxyPort is 2^32 + 443. Cut to its low 32 bits it would pass as the believable port
    // 443, so this input tells clamping from wrapping: the result has to be 2147483647. In the
    // same way the AdMaxRunningTime of -99999999999 has to become -2147483648.
    LoadXmlFromString("<message><response><ClientLoginResponse><ClientGUID>c</ClientGUID>"
                      "<IsFirewalled>True</IsFirewalled><AdMaxRunningTime>-99999999999</AdMaxRunningTime>"
                      "<HomeProxyNodeID/><HomeProxyHostname/><HomeProxyPort>4294967739</HomeProxyPort>"
                      "</ClientLoginResponse></response></message>",
                      msg);
    const csm::ClientLoginResponse* login = msg.response->Get<csm::ClientLoginResponse>();
    ASSERT_NE(login, nullptr);
    // The input says True with a capital letter, which is expected to read as false without
    // failing the load.
    EXPECT_FALSE(login->IsFirewalled);
    EXPECT_EQ(login->AdMaxRunningTime, std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(login->HomeProxyPort, std::numeric_limits<std::int32_t>::max());
    // The input has no Action element. A list without entries reads as empty and is not reported
    // as a missing element.
    EXPECT_TRUE(login->Actions.empty());

    // The byte total of the whole network is read in full.
    csm::message stats;
    // 5000000000 is above 4294967295, the largest unsigned 32-bit number, so this total needs a
    // 64-bit field and must escape the clamping checked above.
    LoadXmlFromString("<message><response><GetServerStatsResponse><NumberOfClients>3</NumberOfClients>"
                      "<TotalFilesSharedPublicly>7</TotalFilesSharedPublicly>"
                      "<TotalBytesSharedPublicly>5000000000</TotalBytesSharedPublicly>"
                      "<PingDateTime>p</PingDateTime><PongDateTime>q</PongDateTime>"
                      "</GetServerStatsResponse></response></message>",
                      stats);
    ASSERT_NE(stats.response->Get<csm::GetServerStatsResponse>(), nullptr);
    EXPECT_EQ(stats.response->Get<csm::GetServerStatsResponse>()->TotalBytesSharedPublicly, 5000000000LL);
}

// One identity has NetworkInfo and the other does not, so the optional nested document is seen
// present and absent within the same list.
TEST(ServerMessages, PeerIdentitiesMatchGoldenBytes)
{
    csm::GetPeerNetworkIdentityResponse* reply = nullptr;
    auto msg = MessageWith(reply);
    csm::PeerNetworkIdentity& marta = Append(reply->Identities);
    marta.PeerGUID = "a1b2c3d4e5f60718293a4b5c6d7e8f90";
    marta.Version = "2.0.1.17";
    marta.Alias = "Marta R.";
    marta.Username = "marta.r";
    marta.PublicKey = "MIGJAoGBAMx3vQ==";
    marta.Speed = "0003";
    marta.Status = "0001";
    marta.ISOLanguage = "de";
    marta.ISOCountry = "AT";
    marta.NetworkInfo = std::make_unique<csm::NetworkInfo>();
    csm::NetworkInfo& net = *marta.NetworkInfo;
    net.MachineGUID = "8c2f4e6a1b3d5f7092e4c6a8b0d2f416";
    net.IsFirewalled = true;
    net.ExternalIPAddress = "198.51.100.7";
    net.ExternalPort = 40123;
    net.InternalIPAddress = "127.0.0.1";
    net.InternalPort = 5270;
    net.HomeProxyNodeID = "node-17";
    net.HomeProxyHostname = "relay17.example.net";
    net.HomeProxyPort = 443;
    // This identity sets neither PublicKey nor NetworkInfo. PublicKey is a required element
    // according to the table below, so it is written all the same, whereas the null NetworkInfo is
    // left out and must read back as null.
    csm::PeerNetworkIdentity& jo = Append(reply->Identities);
    jo.PeerGUID = "00ff00ff00ff00ff00ff00ff00ff00ff";
    jo.Version = "1.5";
    jo.Alias = "Jo";
    jo.Username = "jo";
    jo.Speed = "0001";
    jo.Status = "0000";
    jo.ISOLanguage = "en";
    jo.ISOCountry = "GB";
    jo.AcceptsAdultMaterial = true;
    AddAck(*msg);

    const auto back = ExpectGolden(*msg, "GetPeerNetworkIdentityResponse.xml");
    const auto* read = back->response->Get<csm::GetPeerNetworkIdentityResponse>();
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->Identities.size(), 2u);
    ASSERT_TRUE(read->Identities[0]->NetworkInfo);
    EXPECT_TRUE(read->Identities[0]->NetworkInfo->IsFirewalled);
    EXPECT_EQ(read->Identities[0]->NetworkInfo->HomeProxyPort, 443);
    EXPECT_FALSE(read->Identities[1]->NetworkInfo);
    EXPECT_TRUE(read->Identities[1]->AcceptsAdultMaterial);
    // The ACK lies beside the payload in the same response, so Get has to find each of the two by
    // its type.
    EXPECT_NE(back->response->Get<csm::ACK>(), nullptr);
}

// A whole peer document is carried as text inside the outer one. It must neither become part of
// the outer XML nor lose its own escapes on the way.
TEST(ServerMessages, RelayedPeerDocumentTravelsEscapedAndComesBackUnchanged)
{
    // The text already contains escapes of its own. Writing escapes them once more, so &amp;
    // becomes &amp;amp;, and reading must undo just that one level. Undoing two would leave a bare
    // ampersand and a bare less-than sign, and the inner document could no longer be parsed.
    const std::string inner = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><message><request><Chat>"
                              "a &amp; b &lt; c</Chat></request></message>";
    csm::ClientRelay* relay = nullptr;
    auto msg = MessageWith(relay);
    relay->PeerGUID = "a1b2c3d4e5f60718293a4b5c6d7e8f90";
    relay->Data = inner;
    const std::string xml = SaveDocument(*msg);
    // A literal Chat start tag in the output would mean that the inner element had become an
    // element of the outer document instead of text.
    EXPECT_EQ(xml.find("<Chat>"), std::string::npos);
    // An optional field that is unset leaves no trace, not even an empty element, which is how the
    // reader below can report it as absent.
    EXPECT_EQ(xml.find("PeerMachineGUID"), std::string::npos);

    csm::message back;
    LoadXmlFromString(xml, back);
    const csm::ClientRelay* read = back.request->Get<csm::ClientRelay>();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Data, inner);
    EXPECT_FALSE(read->PeerMachineGUID);
    int id = 0;
    EXPECT_TRUE(GetServerMessageID(back, id));
    EXPECT_EQ(id, 8);
}

// The first action carries PeerGUID and Data and the second sets neither, so both optional fields
// are checked present and absent in one reply.
TEST(ServerMessages, PendingActionsMatchGoldenBytes)
{
    csm::GetPendingActionsResponse* reply = nullptr;
    auto msg = MessageWith(reply);
    csm::Action& relayed = Append(reply->Actions);
    relayed.ID = "act-301";
    relayed.PeerGUID = "a1b2c3d4e5f60718293a4b5c6d7e8f90";
    // The copy is expected to hold 3, so the number behind this constant is pinned along with the
    // layout; changing it changes what goes over the wire.
    relayed.ActionType = csm::Action::kRelayedPeerMessage;
    relayed.Length = 69;
    relayed.Data = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><message><request/></message>";
    csm::Action& unknown = Append(reply->Actions);
    unknown.ID = "act-302";
    // ActionType accepts a number that has no named constant here, and such an action has to be
    // written and read like the others.
    unknown.ActionType = 7;
    AddAck(*msg);

    const auto back = ExpectGolden(*msg, "GetPendingActionsResponse.xml");
    const auto* read = back->response->Get<csm::GetPendingActionsResponse>();
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->Actions.size(), 2u);
    EXPECT_EQ(read->Actions[0]->ActionType, 3);
    // The reference relayed is still in use after a second Append to the same list. The elements
    // are reached through pointers, so growth of the list moves the pointers and not the actions
    // themselves.
    EXPECT_EQ(read->Actions[0]->Data, relayed.Data);
    EXPECT_FALSE(read->Actions[1]->PeerGUID);
    EXPECT_FALSE(read->Actions[1]->Data);

    // The relayed text is itself a document.
    csm::message inner;
    // The text starts with an XML declaration, which is legal only at the very start of a
    // document. It can be loaded on its own like this, but could not have been embedded as raw
    // XML.
    LoadXmlFromString(*read->Actions[0]->Data, inner);
    EXPECT_TRUE(inner.request);
}

TEST(ServerMessages, PublicSearchResultMatchesGoldenBytes)
{
    csm::PublicSearchResponse* reply = nullptr;
    auto msg = MessageWith(reply);
    reply->SearchVersion = "0001";
    csm::SearchResult& hit = Append(reply->Results);
    hit.PeerGUID = "a1b2c3d4e5f60718293a4b5c6d7e8f90";
    hit.Version = "2.0.1.17";
    hit.Username = "marta.r";
    hit.Alias = "Marta R.";
    hit.PeerMachineGUID = "8c2f4e6a1b3d5f7092e4c6a8b0d2f416";
    hit.ExternalIPAddress = "198.51.100.7";
    hit.ExternalPort = 40123;
    hit.InternalIPAddress = "127.0.0.1";
    hit.InternalPort = 5270;
    hit.HomeProxyNodeID = "node-17";
    hit.HomeProxyHostname = "relay17.example.net";
    hit.HomeProxyPort = 443;
    // A repeated plain value and not a list of nested documents. The comparison of the whole
    // vector below checks both the number of entries and their order.
    hit.AlbumDescriptions = {"Alps 2026", "Summer"};
    hit.FileGUID = "33445566778899aabbccddeeff001122";
    hit.Name = "lake.jpg";
    hit.ContentTypeFlag = "0001";
    hit.RatingFlag = "0001";
    hit.FileDescription = "Lake at dawn";
    hit.CanDownload = true;
    // 0.5 is exact in binary and short in decimal, so the written text is unambiguous and the
    // value read back can be compared for equality.
    hit.Ranking = 0.5;
    AddAck(*msg);

    const auto back = ExpectGolden(*msg, "PublicSearchResponse.xml");
    const auto* read = back->response->Get<csm::PublicSearchResponse>();
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->Results.size(), 1u);
    // The member is called Version, but its element is written as version in lower case; the next
    // test pins that spelling.
    EXPECT_EQ(read->Results[0]->Version, "2.0.1.17");
    EXPECT_EQ(read->Results[0]->Ranking, std::optional<double>(0.5));
    EXPECT_EQ(read->Results[0]->AlbumDescriptions, hit.AlbumDescriptions);
    EXPECT_TRUE(read->Results[0]->CanDownload);
}

// Takes a golden file, changes the case of one element name and expects the reader to report the
// lower-case name as missing. An element that differs only in case thus counts as a different
// element.
TEST(ServerMessages, LowerCaseElementNamesAreExact)
{
    // Each case replaces from with to in the named fixture, and missing is the name that the
    // failure has to give. As from includes the value, it must be kept in step with the fixture's
    // contents; otherwise the search below finds nothing and the test stops there.
    const struct {
        std::string from;
        std::string to;
        std::string fixture;
        std::string missing;
    } cases[] = {
        {"<version>2.0.1.17</version>", "<Version>2.0.1.17</Version>", "PublicSearchResponse.xml", "version"},
        {"<x>96</x>", "<X>96</X>", "GetUploadCapacityResponse.xml", "x"},
    };
    for (const auto& c : cases) {
        std::string xml = ReadFixture(c.fixture);
        const std::size_t at = xml.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.fixture;
        // Start and end tag are renamed together, so the XML stays well formed and the failure
        // comes from the name alone. Only the first match is replaced: an x of 96 belongs to both
        // the image and the video thumb, and one incomplete Size is enough to make reading fail.
        xml.replace(at, c.from.size(), c.to);
        ExpectMissingNode(ReadAs<csm::message>, xml, c.missing);
    }
}

// Fills the image, video and audio branches of the reply, with one preview left without a Size so
// that the optional part is seen both ways.
TEST(ServerMessages, UploadCapacityMatchesGoldenBytes)
{
    csm::GetUploadCapacityResponse* reply = nullptr;
    auto msg = MessageWith(reply);
    reply->PrivateAlbumsUsed = 2;
    reply->PrivateAlbumsRemaining = 8;
    reply->PublicAlbumsUsed = 1;
    reply->PublicAlbumsRemaining = 4;
    reply->AllowedMediaPerAlbum = 100;
    reply->NumDaysHosted = 30;
    // Makes a new Size at each call, because each preview owns its Size through a unique_ptr and
    // two of them cannot share one.
    const auto size = [](std::int32_t x, std::int32_t y) {
        auto s = std::make_unique<csm::Size>();
        s->x = x;
        s->y = y;
        return s;
    };
    // Assigning to a unique_ptr yields that same pointer, so one statement creates the object,
    // stores it in the reply and binds a reference to it. The reply stays the owner. The lines
    // below use the same form to create a preview and set its Size at once.
    auto& image = *(reply->ImageUploadCapacity = std::make_unique<csm::ImageUploadCapacity>());
    (image.ImageThumb = std::make_unique<csm::ImageThumb>())->Size = size(96, 72);
    (image.ImageSmallPreview = std::make_unique<csm::ImageSmallPreview>())->Size = size(320, 240);
    (image.ImageLargePreview = std::make_unique<csm::ImageLargePreview>())->Size = size(800, 600);
    auto& video = *(reply->VideoUploadCapacity = std::make_unique<csm::VideoUploadCapacity>());
    (video.VideoThumb = std::make_unique<csm::VideoThumb>())->Size = size(96, 72);
    // Gets no Size. The preview must still be written, so that the copy has a preview whose Size
    // is null; the checks below tell this apart from a missing preview.
    video.VideoMultiFramePreview = std::make_unique<csm::VideoMultiFramePreview>();
    video.VideoClip = std::make_unique<csm::VideoClip>();
    video.VideoClip->Bitrate = 256000;
    video.VideoClip->MaxRunningTime = 60;
    auto& audio = *(reply->AudioUploadCapacity = std::make_unique<csm::AudioUploadCapacity>());
    (audio.AudioThumb = std::make_unique<csm::AudioThumb>())->Size = size(64, 64);
    audio.AudioClip = std::make_unique<csm::AudioClip>();
    audio.AudioClip->Bitrate = 64000;
    audio.AudioClip->MaxRunningTime = 30;
    AddAck(*msg);

    const auto back = ExpectGolden(*msg, "GetUploadCapacityResponse.xml");
    const auto* read = back->response->Get<csm::GetUploadCapacityResponse>();
    ASSERT_NE(read, nullptr);
    // The && stops at the first null pointer, so the inner member is not touched when the outer
    // one is missing, and ASSERT ends the test before the deeper accesses below.
    ASSERT_TRUE(read->ImageUploadCapacity && read->ImageUploadCapacity->ImageLargePreview);
    ASSERT_TRUE(read->ImageUploadCapacity->ImageLargePreview->Size);
    EXPECT_EQ(read->ImageUploadCapacity->ImageLargePreview->Size->x, 800);
    ASSERT_TRUE(read->VideoUploadCapacity && read->VideoUploadCapacity->VideoMultiFramePreview);
    EXPECT_FALSE(read->VideoUploadCapacity->VideoMultiFramePreview->Size);
    ASSERT_TRUE(read->AudioUploadCapacity && read->AudioUploadCapacity->AudioClip);
    EXPECT_EQ(read->AudioUploadCapacity->AudioClip->Bitrate, 64000);
}

// Covers lists within lists: the request holds receivers and contents, and a content holds its own
// previews.
TEST(ServerMessages, InviteUploadMatchesGoldenBytes)
{
    csm::InviteUpload* invite = nullptr;
    auto msg = MessageWith(invite);
    // The reference from Append serves for one field, and the rest is set by index. The first
    // receiver has a PeerGUID and no Email, the second an Email and no PeerGUID, so each leaves
    // one optional field out.
    Append(invite->Receivers).PeerGUID = "a1b2c3d4e5f60718293a4b5c6d7e8f90";
    invite->Receivers[0]->Coupon = "CPN-1";
    Append(invite->Receivers).Email = "jo@example.org";
    invite->Receivers[1]->Coupon = "CPN-2";
    // Double quotes in XML text may stand as they are or be escaped, and both read the same. Only
    // the comparison with the golden file fixes which form is written.
    invite->PersonalMessage = "Pictures from the \"Alps\" trip";
    invite->InviteType = "0002";
    invite->InviteCoupon = "CPN-0";
    auto& album = *(invite->InviteContentContainer = std::make_unique<csm::InviteContentContainer>());
    album.GUID = "1234567890abcdef1234567890abcdef";
    album.Name = "Alps 2026";
    album.Description = "Two weeks";
    album.Rating = "0001";
    album.NumMedia = 1;
    csm::InviteContentList& lake = Append(invite->Contents);
    lake.GUID = "33445566778899aabbccddeeff001122";
    lake.Name = "lake.jpg";
    lake.Description = "Lake at dawn";
    // The code is translated from a local flag and not copied. 0001 happens to map to itself, but
    // 0002 and 0003 trade places, as the next test shows.
    lake.MediaType = csm::InviteContentList::MediaTypeOfContentType("0001");
    lake.Metadata = "w=4000;h=3000";
    csm::MediaDetails& thumb = Append(lake.UploadMediaDetails);
    thumb.PreviewDescriptor = "thumb-96";
    thumb.Type = "0001";
    thumb.Token = "tok-a";
    // This preview gets no Token, so the two entries show the optional field set and unset.
    csm::MediaDetails& large = Append(lake.UploadMediaDetails);
    large.PreviewDescriptor = "large-800";
    large.Type = "0003";

    const auto back = ExpectGolden(*msg, "InviteUpload.xml");
    const csm::InviteUpload* read = back->request->Get<csm::InviteUpload>();
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->Receivers.size(), 2u);
    EXPECT_FALSE(read->Receivers[1]->PeerGUID);
    ASSERT_EQ(read->Contents.size(), 1u);
    ASSERT_EQ(read->Contents[0]->UploadMediaDetails.size(), 2u);
    EXPECT_EQ(read->Contents[0]->UploadMediaDetails[0]->Token, std::optional<std::string>("tok-a"));
    EXPECT_FALSE(read->Contents[0]->UploadMediaDetails[1]->Token);
    int id = 0;
    EXPECT_TRUE(GetServerMessageID(*back, id));
    EXPECT_EQ(id, 22);

    // Standing alone a preview writes its own name.
    std::string alone;
    // thumb refers to an object owned by msg, which is still alive here. Inside the list the same
    // object is written under the name UploadMediaDetails, so the name there comes from the list
    // and not from the type. The search also requires PreviewDescriptor to follow the start tag
    // directly.
    SaveXmlToString(thumb, alone);
    EXPECT_NE(alone.find("<MediaDetails><PreviewDescriptor>"), std::string::npos);
}

// The input holds two entries of the same shape under different element names, and only one of
// those names belongs to the list. The document is loaded without the message envelope around it.
TEST(ServerMessages, ContentListReadsOnlyUploadMediaDetails)
{
    csm::InviteContentList content;
    LoadXmlFromString("<InviteContentList><GUID/><Name/><Description/><MediaType/><Metadata/>"
                      "<MediaDetails><PreviewDescriptor>p0</PreviewDescriptor><Type>0001</Type></MediaDetails>"
                      "<UploadMediaDetails><PreviewDescriptor>p1</PreviewDescriptor><Type>0002</Type></UploadMediaDetails>"
                      "</InviteContentList>",
                      content);
    // A single entry with p1 shows that the MediaDetails element was passed over: it was neither
    // added to the list nor treated as an error.
    ASSERT_EQ(content.UploadMediaDetails.size(), 1u);
    EXPECT_EQ(content.UploadMediaDetails[0]->PreviewDescriptor, "p1");

    // Audio and video swap places between local flags and upload codes.
    const std::pair<std::string_view, std::string_view> codes[] = {
        {"0001", "0001"}, {"0002", "0003"}, {"0003", "0002"}, {"0000", "0000"}, {"0004", "0000"}, {"", "0000"},
    };
    // A flag without a code of its own, such as 0004, gives 0000 instead of failing. The flag is
    // added to the failure text because the loop checks all pairs on the same line.
    for (const auto& [flag, code] : codes)
        EXPECT_EQ(csm::InviteContentList::MediaTypeOfContentType(flag), code) << flag;
}

// Checks both forms of the reply: one with a filled package, compared with its golden file, and
// one that only says there is no advertisement.
TEST(ServerMessages, AdPackageMatchesGoldenBytes)
{
    csm::GetAdPackageResponse* reply = nullptr;
    auto msg = MessageWith(reply);
    auto& ad = *(reply->AdPackage = std::make_unique<csm::AdPackage>());
    ad.AdMediaGUID = "feedfacefeedfacefeedfacefeedface";
    ad.AdMediaType = "0002";
    // The ampersand in the query has to be escaped in the document and must come back as a single
    // plain character.
    ad.AdContentURL = "https://ads.example.com/m/1.wmv?a=1&b=2";
    ad.AdDuration = 15;
    ad.AdMediaPreferredSize = std::make_unique<csm::AdMediaPreferredSize>();
    ad.AdMediaPreferredSize->Size = std::make_unique<csm::Size>();
    ad.AdMediaPreferredSize->Size->x = 320;
    ad.AdMediaPreferredSize->Size->y = 240;
    ad.AdSponsorURL = "https://sponsor.example.com/";
    ad.AdSponsorText = "Brought to you by Example";
    AddAck(*msg);

    const auto back = ExpectGolden(*msg, "GetAdPackageResponse.xml");
    const auto* read = back->response->Get<csm::GetAdPackageResponse>();
    ASSERT_NE(read, nullptr);
    EXPECT_FALSE(read->NoAd);
    ASSERT_TRUE(read->AdPackage);
    EXPECT_EQ(read->AdPackage->AdContentURL, "https://ads.example.com/m/1.wmv?a=1&b=2");
    ASSERT_TRUE(read->AdPackage->AdMediaPreferredSize && read->AdPackage->AdMediaPreferredSize->Size);
    EXPECT_EQ(read->AdPackage->AdMediaPreferredSize->Size->y, 240);

    csm::message none;
    // NoAd is an empty element whose presence is the whole information: it reads as a non-null
    // pointer. The load must also succeed without an AdPackage beside it.
    LoadXmlFromString("<message><response><GetAdPackageResponse><NoAd/></GetAdPackageResponse></response></message>",
                      none);
    ASSERT_NE(none.response->Get<csm::GetAdPackageResponse>(), nullptr);
    EXPECT_TRUE(none.response->Get<csm::GetAdPackageResponse>()->NoAd);
    EXPECT_FALSE(none.response->Get<csm::GetAdPackageResponse>()->AdPackage);
}

// Every payload kind, built with the nested documents that carry its required
// items, goes through the envelope and back unchanged (so each is read from
// its slot); without the named element reading fails and names it.
TEST(ServerMessages, EveryKindNamesItsMissingRequiredElement)
{
    using Build = std::unique_ptr<csm::message> (*)();
    // Each row gives a label for failure messages, a builder and the elements to remove. The
    // builder is a plain function pointer, so the lambdas cannot capture anything and have to
    // create all they need. A row with an empty required list still goes through the round trip.
    const struct {
        const char* kind;
        Build build;
        std::vector<std::string> required; // of the kind the row adds, each cut out in turn
    } rows[] = {
        // Envelope
        {"GeneralErrorResponse/ACK", [] { return Make<csm::ACK>([](auto& p) {
             // The ACK needs an error entry as well, because ErrorCode and ErrorContext have to be
             // in the text before they can be cut from it.
             p.ACKCode = 1;
             p.AddError().ErrorDescription = "d";
         }); }, {"ACKCode", "ErrorCode", "ErrorContext"}},
        // Account and sign-in
        {"CreateAccount", [] { return Make<csm::CreateAccount>(); }, {"Username", "Password", "Email", "Alias"}},
        {"CreateAccount/EmailOptIn", [] { return Make<csm::CreateAccount>([](auto& p) {
             // CreateAccount has an Email of its own. The cut takes the last one in the text,
             // which is that of EmailOptIn; taking the first would only repeat the check of the
             // row above.
             p.EmailOptIn = std::make_unique<csm::EmailOptIn>();
             p.EmailOptIn->OptInCodes = {"Updates"};
         }); }, {"Email"}},
        {"CreateAccountResponse", [] { return Make<csm::CreateAccountResponse>(); }, {}},
        {"ValidateAccount", [] { return Make<csm::ValidateAccount>(); }, {"Username", "Password"}},
        {"ValidateAccountResponse", [] { return Make<csm::ValidateAccountResponse>(); }, {"ClientGUID"}},
        {"ClientLogin", [] { return Make<csm::ClientLogin>(); }, {"MachineGUID", "Version", "Username", "Password", "InternalIPAddress", "InternalPort", "ExternalPort", "PublicKey", "Speed", "ISOLanguage", "ISOCountry", "SubNetworkID", "ProductCodeORGUID"}},
        {"ClientLogin/ComponentValue", [] { return Make<csm::ClientLogin>([](auto& p) {
             p.ComponentStats = std::make_unique<csm::ComponentStats>();
             // The appended entry keeps its default values. Required elements are written even so,
             // which gives the loop a Field and a Value to remove.
             Append(p.ComponentStats->Values);
         }); }, {"Field", "Value"}},
        {"ClientLoginResponse", [] { return Make<csm::ClientLoginResponse>(); }, {"ClientGUID", "IsFirewalled", "AdMaxRunningTime", "HomeProxyNodeID", "HomeProxyHostname", "HomeProxyPort"}},
        {"ClientLoginResponse/Action", [] { return Make<csm::ClientLoginResponse>([](auto& p) {
             Append(p.Actions);
         }); }, {"ID", "ActionType", "Length"}},
        {"ClientLogoff", [] { return Make<csm::ClientLogoff>(); }, {}},
        {"ClientLogoffResponse", [] { return Make<csm::ClientLogoffResponse>(); }, {}},
        // Peer search, network identity and relay
        {"FindPeer", [] { return Make<csm::FindPeer>(); }, {"SearchText", "SearchCode", "OnlineOnly", "PublicOnly"}},
        {"FindPeerResponse/Peer", [] { return Make<csm::FindPeerResponse>([](auto& p) {
             // Name is not among the elements cut for this kind; giving it a value makes it take
             // part in the round trip.
             Append(p.Peers).Name = "n";
         }); }, {"GUID", "Username", "Alias", "Status", "AcceptsAdultMaterial"}},
        {"GetPeerNetworkIdentity", [] { return Make<csm::GetPeerNetworkIdentity>([](auto& p) {
             // Nothing is cut here. The row is about the repeated value: all three entries must
             // survive in the same order for the second text to equal the first.
             p.PeerGUIDs = {"a", "b", "c"};
         }); }, {}},
        {"GetPeerNetworkIdentityResponse/PeerNetworkIdentity", [] {
             return Make<csm::GetPeerNetworkIdentityResponse>([](auto& p) { Append(p.Identities); });
         }, {"PeerGUID", "Version", "Alias", "Username", "PublicKey", "Speed", "Status", "ISOLanguage", "ISOCountry", "AcceptsAdultMaterial"}},
        {"GetPeerNetworkIdentityResponse/NetworkInfo", [] {
             return Make<csm::GetPeerNetworkIdentityResponse>([](auto& p) {
                 // An identity may lack NetworkInfo altogether, but once it is there its listed
                 // elements are required. A gap inside it must fail the read and not make the
                 // whole part count as absent.
                 Append(p.Identities).NetworkInfo = std::make_unique<csm::NetworkInfo>();
             });
         }, {"MachineGUID", "IsFirewalled", "ExternalIPAddress", "ExternalPort", "InternalIPAddress", "InternalPort", "HomeProxyNodeID", "HomeProxyHostname", "HomeProxyPort"}},
        {"UpdateNetworkIdentity", [] { return Make<csm::UpdateNetworkIdentity>(); }, {"Version", "Alias", "Email", "Password", "IPAddress", "PublicKey", "Speed", "ISOLanguage", "ISOCountry", "AcceptsAdultMaterial", "ExternalPort", "InternalPort"}},
        {"UpdateNetworkIdentityResponse", [] { return Make<csm::UpdateNetworkIdentityResponse>(); }, {}},
        {"ClientRelay", [] { return Make<csm::ClientRelay>(); }, {"PeerGUID", "Data"}},
        {"ClientRelayResponse", [] { return Make<csm::ClientRelayResponse>(); }, {}},
        // Roster and pending actions
        {"GetPrePopulatedRoster", [] { return Make<csm::GetPrePopulatedRoster>(); }, {"ISOLanguage"}},
        {"GetPrePopulatedRosterResponse/RosterItem", [] {
             return Make<csm::GetPrePopulatedRosterResponse>([](auto& p) { Append(p.Items); });
         }, {"Name"}},
        {"GetPrePopulatedRosterResponse/RosterSubItem", [] {
             // The inner Append adds an item and the outer one a sub item to it. Both have a Name,
             // and the one of the sub item comes last in the text, so that is the one removed.
             return Make<csm::GetPrePopulatedRosterResponse>([](auto& p) { Append(Append(p.Items).SubItems); });
         }, {"Name", "IsDefault", "ImageType", "ImageData"}},
        {"GetPendingActions", [] { return Make<csm::GetPendingActions>(); }, {}},
        {"GetPendingActionsResponse/Action", [] {
             return Make<csm::GetPendingActionsResponse>([](auto& p) { Append(p.Actions); });
         }, {"ID", "ActionType", "Length"}},
        {"PurgeActions", [] { return Make<csm::PurgeActions>(); }, {}},
        {"PurgeActionsResponse", [] { return Make<csm::PurgeActionsResponse>(); }, {}},
        // Public sharing, search and statistics
        {"PublicShareFileNotify", [] { return Make<csm::PublicShareFileNotify>(); }, {"ShareInfoVersion", "ClientGUID", "MachineGUID"}},
        {"PublicShareFileNotify/SharedFile", [] {
             return Make<csm::PublicShareFileNotify>([](auto& p) { Append(p.Files); });
         }, {"UpdateType", "FileGUID"}},
        {"PublicShareFileNotify/TwinspotSignature", [] {
             // A signature can only exist inside a file, so a file is added first. The file's own
             // required elements keep their defaults and are covered by the row above.
             return Make<csm::PublicShareFileNotify>([](auto& p) { Append(Append(p.Files).Signatures); });
         }, {"TypeFlag", "Data"}},
        {"PublicShareFileNotifyResponse", [] { return Make<csm::PublicShareFileNotifyResponse>(); }, {}},
        {"PublicSearch", [] { return Make<csm::PublicSearch>(); }, {"SearchVersion", "IsFirewalled", "RatingFlag"}},
        {"PublicSearch/TextSearch", [] { return Make<csm::PublicSearch>([](auto& p) {
             p.TextSearch = std::make_unique<csm::TextSearch>();
         }); }, {"Text", "ContentType"}},
        {"PublicSearchResponse", [] { return Make<csm::PublicSearchResponse>(); }, {"SearchVersion"}},
        {"PublicSearchResponse/SearchResult", [] {
             // The list below gives version in lower case because it names elements of the XML,
             // not members of the type.
             return Make<csm::PublicSearchResponse>([](auto& p) { Append(p.Results); });
         }, {"PeerGUID", "version", "Username", "Alias", "PeerMachineGUID", "ExternalIPAddress", "ExternalPort", "InternalIPAddress", "InternalPort", "HomeProxyNodeID", "HomeProxyHostname", "HomeProxyPort", "IsFirewalled", "FileGUID", "Name", "ContentTypeFlag", "RatingFlag", "FileDescription", "CanDownload"}},
        {"GetServerStats", [] { return Make<csm::GetServerStats>(); }, {"PingDateTime"}},
        {"GetServerStatsResponse", [] { return Make<csm::GetServerStatsResponse>(); }, {"NumberOfClients", "TotalFilesSharedPublicly", "TotalBytesSharedPublicly", "PingDateTime", "PongDateTime"}},
        // Upload capacity, inquiry and coupons
        {"GetUploadCapacity", [] { return Make<csm::GetUploadCapacity>(); }, {}},
        {"GetUploadCapacityResponse", [] { return Make<csm::GetUploadCapacityResponse>(); }, {"PrivateAlbumsUsed", "PrivateAlbumsRemaining", "PublicAlbumsUsed", "PublicAlbumsRemaining", "AllowedMediaPerAlbum", "NumDaysHosted"}},
        {"GetUploadCapacityResponse/Size", [] { return Make<csm::GetUploadCapacityResponse>([](auto& p) {
             p.ImageUploadCapacity = std::make_unique<csm::ImageUploadCapacity>();
             p.ImageUploadCapacity->ImageThumb = std::make_unique<csm::ImageThumb>();
             // A single Size is created, so the x and y found by the search can only be the ones
             // of this thumb.
             p.ImageUploadCapacity->ImageThumb->Size = std::make_unique<csm::Size>();
         }); }, {"x", "y"}},
        {"GetUploadCapacityResponse/VideoClip", [] { return Make<csm::GetUploadCapacityResponse>([](auto& p) {
             p.VideoUploadCapacity = std::make_unique<csm::VideoUploadCapacity>();
             p.VideoUploadCapacity->VideoClip = std::make_unique<csm::VideoClip>();
         }); }, {"Bitrate", "MaxRunningTime"}},
        {"GetUploadCapacityResponse/AudioClip", [] { return Make<csm::GetUploadCapacityResponse>([](auto& p) {
             p.AudioUploadCapacity = std::make_unique<csm::AudioUploadCapacity>();
             p.AudioUploadCapacity->AudioClip = std::make_unique<csm::AudioClip>();
         }); }, {"Bitrate", "MaxRunningTime"}},
        {"UploadInquiryRequest/UploadInquiryFile", [] {
             return Make<csm::UploadInquiryRequest>([](auto& p) { Append(p.Files); });
         }, {"ID", "FileGUID", "PreviewDescriptor"}},
        {"UploadInquiryResponse", [] { return Make<csm::UploadInquiryResponse>([](auto& p) {
             // The container is present but has no entries. Saving the copy must give the same
             // text, so an empty container may not be dropped as if it were absent.
             p.RequiredFiles = std::make_unique<csm::RequiredFiles>();
         }); }, {}},
        {"ClaimCoupon", [] { return Make<csm::ClaimCoupon>(); }, {"Coupon"}},
        {"ClaimCouponResponse", [] { return Make<csm::ClaimCouponResponse>(); }, {}},
        // Invitation upload and upload sessions
        {"InviteUpload", [] { return Make<csm::InviteUpload>(); }, {"PersonalMessage", "InviteType", "InviteCoupon"}},
        {"InviteUpload/InviteReceiverList", [] {
             // The search text includes the angle brackets, so looking for Coupon does not hit the
             // InviteCoupon of the surrounding invitation.
             return Make<csm::InviteUpload>([](auto& p) { Append(p.Receivers).Email = "e"; });
         }, {"Coupon"}},
        {"InviteUpload/InviteContentContainer", [] { return Make<csm::InviteUpload>([](auto& p) {
             p.InviteContentContainer = std::make_unique<csm::InviteContentContainer>();
         }); }, {"GUID", "Name", "Description", "Rating", "NumMedia"}},
        {"InviteUpload/InviteContentList", [] {
             return Make<csm::InviteUpload>([](auto& p) { Append(p.Contents); });
         }, {"GUID", "Name", "Description", "MediaType", "Metadata"}},
        {"InviteUpload/UploadMediaDetails", [] {
             return Make<csm::InviteUpload>([](auto& p) { Append(Append(p.Contents).UploadMediaDetails); });
         }, {"PreviewDescriptor", "Type"}},
        {"InviteUploadResponse", [] { return Make<csm::InviteUploadResponse>(); }, {"UploadSessionTicket"}},
        {"UploadSessionStart", [] { return Make<csm::UploadSessionStart>(); }, {}},
        {"UploadSessionStartResponse", [] { return Make<csm::UploadSessionStartResponse>(); }, {"Endpoint"}},
        {"UploadSessionEnd", [] { return Make<csm::UploadSessionEnd>(); }, {"SessionToken", "CompletionCode"}},
        {"UploadSessionEndResponse", [] { return Make<csm::UploadSessionEndResponse>(); }, {}},
        // Profile, avatar and advertisement
        {"GetPeerProfile", [] { return Make<csm::GetPeerProfile>([](auto& p) {
             // Adds an empty field list, so the optional part takes part in the round trip while
             // PeerGUID is the element that is cut.
             p.FieldList = std::make_unique<csm::FieldList>();
         }); }, {"PeerGUID"}},
        {"GetPeerProfileResponse/ProfileValue", [] {
             return Make<csm::GetPeerProfileResponse>([](auto& p) { Append(p.Values); });
         }, {"Field", "Value"}},
        {"SetProfile/SetProfileValue", [] {
             return Make<csm::SetProfile>([](auto& p) { Append(p.Values); });
         }, {"Field"}},
        {"SetProfileResponse", [] { return Make<csm::SetProfileResponse>(); }, {}},
        {"GetPeerAvatarList", [] { return Make<csm::GetPeerAvatarList>(); }, {"PeerGUID"}},
        {"GetPeerAvatarListResponse/PeerAvatar", [] {
             return Make<csm::GetPeerAvatarListResponse>([](auto& p) { Append(p.Avatars); });
         }, {"Id", "MD5", "Endpoint"}},
        {"SetAvatar/AvatarUploadInfo", [] {
             return Make<csm::SetAvatar>([](auto& p) { Append(p.Pictures).UploadToken = "0"; });
         }, {"Id"}},
        {"SetAvatarResponse", [] { return Make<csm::SetAvatarResponse>(); }, {}},
        {"GetAdPackage", [] { return Make<csm::GetAdPackage>(); }, {}},
        {"GetAdPackageResponse/AdPackage", [] { return Make<csm::GetAdPackageResponse>([](auto& p) {
             p.AdPackage = std::make_unique<csm::AdPackage>();
         }); }, {"AdMediaGUID", "AdMediaType", "AdContentURL", "AdDuration", "AdSponsorURL", "AdSponsorText"}},
        {"GetAdPackageResponse/AdMediaPreferredSize", [] { return Make<csm::GetAdPackageResponse>([](auto& p) {
             // Sets NoAd and AdPackage together. The round trip has to return both, so the reader
             // must not treat them as excluding each other.
             p.NoAd = std::make_unique<csm::NoAd>();
             p.AdPackage = std::make_unique<csm::AdPackage>();
             p.AdPackage->AdMediaPreferredSize = std::make_unique<csm::AdMediaPreferredSize>();
             p.AdPackage->AdMediaPreferredSize->Size = std::make_unique<csm::Size>();
         }); }, {"x", "y"}},
    };

    // Saving, loading and saving again compares two texts, which covers whatever a kind writes
    // without code for its type. The full text is loaded before anything is cut, so a later
    // failure to read can be put down to the cut.
    for (const auto& row : rows) {
        // Adds the label to failures raised during this pass, including those from the fixture
        // functions; without it, failures from all rows would look alike.
        SCOPED_TRACE(row.kind);
        const std::string xml = SaveDocument(*row.build());
        csm::message whole;
        LoadXmlFromString(xml, whole);
        EXPECT_EQ(SaveDocument(whole), xml);
        for (const std::string& name : row.required) {
            // The kind a row adds is written after the elements of the same
            // name that its container has, so the last one is cut.
            std::string cut = xml;
            // The brackets make this match a whole tag, so Name is not found inside Username. The
            // search needs a separate start and end tag even when the value is empty; an element
            // in the short self-closing form would not be found, and the ASSERT would end the test
            // with the remaining rows unchecked.
            const std::size_t start = cut.rfind("<" + name + ">");
            ASSERT_NE(start, std::string::npos) << name;
            const std::size_t end = cut.find("</" + name + ">", start);
            ASSERT_NE(end, std::string::npos) << name;
            // end is the position of the closing tag, whose length is the name plus three
            // characters for the brackets and the slash. For x with the value 0 and start at 10,
            // end is 14, and 14 + 1 + 3 - 10 = 8 characters go, which is the whole element.
            cut.erase(start, end + name.size() + 3 - start);
            // cut is copied afresh from xml for each name, so one element is missing at a time and
            // the error has to name exactly that one.
            ExpectMissingNode(ReadAs<csm::message>, cut, name);
        }
    }
}
