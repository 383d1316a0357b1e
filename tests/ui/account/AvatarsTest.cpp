#include "core/crypto/Crypto.h"
#include "core/live/BaseCollection.h"
#include "core/live/LiveObject.h"
#include "core/text/TextFormat.h"
#include "database/albums/FileAlbumFrontEnd.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/dispatch/DbCall.h"
#include "database/sqlite/DBQuery.h"
#include "database/sqlite/DirectFileOps.h"
#include "database/tables/Tables.h"
#include "database/thumbnails/ThumbnailFrontEnd.h"
#include "fuzz/bodies/AvatarFuzzBody.h"
#include "netcore/requests/ContactHelpers.h"
#include "netcore/VadroNetCore.h"
#include "protocol/CsmMessage.h"
#include "protocol/ProfileMessages.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/ChangeRecorder.h"
#include "tests/support/CoreServerExchange.h"
#include "tests/support/FuzzCorpus.h"
#include "tests/support/HostileBudget.h"
#include "tests/support/WaitFor.h"
#include "tests/ui/account/ProfileServerFixture.h"
#include "ui/account/AvatarTransfers.h"
#include "ui/account/Avatars.h"
#include "ui/account/ProfileExchange.h"
#include "ui/people/ProfileFields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <latch>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

using namespace tulk::test;

namespace {

std::string Md5(const std::string& bytes)
{
    std::string md5;
    EXPECT_TRUE(ComputeMD5Hex(bytes.data(), bytes.size(), md5));
    return md5;
}

std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

PeerAvatars List(const std::vector<std::tuple<std::string, std::string, std::string>>& entries)
{
    PeerAvatars list;
    for (const auto& [id, md5, endpoint] : entries) {
        list.push_back(std::make_unique<csm::PeerAvatar>());
        list.back()->Id = id;
        list.back()->MD5 = md5;
        list.back()->Endpoint = endpoint;
    }
    return list;
}

class AvatarsTest : public ProfileServerFixture {
protected:
    CT_ContactBaseInfo* Contact(const std::string& guid)
    {
        m_holder.Attach(FindContactObject(guid.c_str()));
        return ContactRecord(m_holder.get());
    }
    static bool HasFileRow(const std::string& guid)
    {
        CT_FileInfo row;
        return !guid.empty() && DB_GetFileInfo(guid, &row) && row.FileGUID.GetValue() == guid;
    }
    static std::string StoredBytes(const std::string& guid)
    {
        std::vector<std::uint8_t> bytes;
        if (!DB_GetDBThumbFromFileGuid(guid, bytes))
            return {};
        return {bytes.begin(), bytes.end()};
    }
    // Serves the bytes at the path of the loopback server; its address.
    std::string Serve(const std::string& name, const std::string& bytes)
    {
        const auto file = m_home.path() / name;
        std::ofstream(file, std::ios::binary) << bytes;
        Command("route /transfer/" + name + " 200 - @" + file.string() + " noims");
        return s_server->HttpUrl("/transfer/" + name);
    }

    CLiveObjectPtr<CLiveObject> m_holder;
    CAvatarTransfers m_downloads;
    const std::string m_picture = FlatJpegBytes(96, 96, 80);
    const std::string m_other = FlatJpegBytes(64, 64, 200);
};

} // namespace

TEST_F(AvatarsTest, TheOwnAvatarIsAPseudoFileThatIsReplacedAndRemovedWhole)
{
    SetOwnAvatar(m_settings, m_picture);
    const std::string first = Text("AvatarFileGUID");
    ASSERT_EQ(first.size(), 32u);
    EXPECT_EQ(Text("AvatarMD5"), Md5(m_picture));
    CT_FileInfo row;
    ASSERT_TRUE(DB_GetFileInfo(first, &row));
    EXPECT_EQ(row.Name.GetValue(), "(AvatarEntry)");
    EXPECT_EQ(row.PathGUID.GetValue(), first);
    EXPECT_EQ(row.ResX.GetValue(), 96);
    std::string bytes;
    ASSERT_TRUE(GetOwnAvatarThumbnail(m_settings, bytes));
    EXPECT_EQ(bytes, m_picture);

    SetOwnAvatar(m_settings, m_other);
    const std::string second = Text("AvatarFileGUID");
    EXPECT_NE(second, first);
    EXPECT_FALSE(HasFileRow(first)) << "the old pseudo-file goes";
    EXPECT_EQ(StoredBytes(first), "");
    EXPECT_EQ(StoredBytes(second), m_other);

    SetOwnAvatar(m_settings, {});
    EXPECT_EQ(Text("AvatarFileGUID"), "");
    EXPECT_EQ(Text("AvatarMD5"), "");
    EXPECT_FALSE(HasFileRow(second));
    EXPECT_FALSE(GetOwnAvatarThumbnail(m_settings, bytes));
}

TEST_F(AvatarsTest, AContactsAvatarIsStoredInItsRowAndReported)
{
    AddContact(kAnn, "ann", "Ann");
    ChangeRecorder changes(*m_contacts);
    SetContactAvatar(m_picture, *Contact(kAnn));
    const std::string guid = StoredContact(kAnn)->AvatarFileGUID.GetValue();
    ASSERT_EQ(guid, Contact(kAnn)->AvatarFileGUID.GetValue());
    EXPECT_EQ(StoredBytes(guid), m_picture);
    EXPECT_FALSE(changes.Take().empty());

    // An empty list takes the picture away again.
    ReconcileAvatarList(m_settings, kAnn, List({}), m_downloads);
    EXPECT_EQ(StoredContact(kAnn)->AvatarFileGUID.GetValue(), "");
    EXPECT_FALSE(HasFileRow(guid));
    EXPECT_FALSE(changes.Take().empty());
}

// What a list asks: a download only when the first entry with Id "0" names
// another picture (its MD5 in any case), a removal when there is none.
TEST_F(AvatarsTest, TheListIsComparedWithThePictureKept)
{
    using Action = AvatarPlan::Action;
    AddContact(kAnn, "ann", "Ann");
    SetContactAvatar(m_picture, *Contact(kAnn));
    SetOwnAvatar(m_settings, m_other);
    const std::string own = Md5(m_other);
    const std::string anns = Md5(m_picture);
    const std::string stranger = "0A000000000000000000000000000009";
    struct Case {
        const char* what;
        std::string owner;
        std::vector<std::tuple<std::string, std::string, std::string>> list;
        Action action;
        std::string address;
    };
    const std::vector<Case> cases{
        {"own, same MD5 in upper case", kOwn, {{"0", Upper(own), "http://a/own"}}, Action::Keep, ""},
        {"own, another picture", kOwn, {{"0", anns, "http://a/new"}}, Action::Download, "http://a/new"},
        {"own, empty list", kOwn, {}, Action::Remove, ""},
        {"contact, same MD5", kAnn, {{"0", Upper(anns), "http://a/ann"}}, Action::Keep, ""},
        {"contact, other Ids first", kAnn, {{"1", own, "http://a/1"}, {"0", own, "http://a/0"}}, Action::Download,
         "http://a/0"},
        {"contact, only other Ids", kAnn, {{"2", own, "http://a/2"}}, Action::Remove, ""},
        {"stranger", stranger, {{"0", own, "http://a/s"}}, Action::Keep, ""},
    };
    for (const Case& c : cases) {
        const AvatarPlan plan = PlanAvatarReconcile(m_settings, c.owner, List(c.list));
        EXPECT_EQ(plan.action, c.action) << c.what;
        EXPECT_EQ(plan.download.address, c.address) << c.what;
        if (c.action == Action::Download) {
            EXPECT_EQ(plan.download.ownerGuid, c.owner) << c.what;
        }
    }

    // "AvatarMD5" still names the picture, but its pseudo-file is gone.
    ASSERT_TRUE(DB_Call([file = Text("AvatarFileGUID")](CLiveDB& database) {
        DB_DeleteFileRecordsNow(database, file);
        return true;
    }));
    const AvatarPlan again = PlanAvatarReconcile(m_settings, kOwn, List({{"0", own, "http://a/own"}}));
    EXPECT_EQ(again.action, Action::Download);

    // A contact without a picture and a list without one: nothing to do.
    SetContactAvatar({}, *Contact(kAnn));
    EXPECT_EQ(PlanAvatarReconcile(m_settings, kAnn, List({})).action, Action::Keep);
}

// The server's address is outside input: only web addresses, at most
// kMaxAvatarBytes, the listed MD5 and a picture that decodes are stored;
// anything else keeps the old picture.
TEST_F(AvatarsTest, ADownloadIsStoredOnlyWhenItIsTheListedPicture)
{
    AddContact(kAnn, "ann", "Ann");
    SetContactAvatar(m_other, *Contact(kAnn));
    const std::string kept = Contact(kAnn)->AvatarFileGUID.GetValue();
    const std::string good = Serve("good.jpg", m_picture);
    const std::string text = "not a picture at all";
    const std::string notPicture = Serve("text.jpg", text);
    Command("route /transfer/big.jpg 200 - " + std::to_string(kMaxAvatarBytes + 1) + " noims");
    const std::string big = s_server->HttpUrl("/transfer/big.jpg");
    struct Case {
        const char* what;
        AvatarDownload job;
        AvatarFetch outcome;
    };
    const std::vector<Case> cases{
        {"wrong MD5", {kAnn, good, Md5(m_other)}, AvatarFetch::WrongDigest},
        {"too large", {kAnn, big, Md5(m_picture)}, AvatarFetch::TooLarge},
        {"not a web address", {kAnn, "file:///etc/passwd", Md5(m_picture)}, AvatarFetch::BadAddress},
        {"no scheme", {kAnn, "127.0.0.1/x", Md5(m_picture)}, AvatarFetch::BadAddress},
        {"not a picture", {kAnn, notPicture, Md5(text)}, AvatarFetch::NotAPicture},
        {"nothing there", {kAnn, s_server->HttpUrl("/transfer/missing"), Md5(m_picture)}, AvatarFetch::Failed},
        {"no such member", {"0A000000000000000000000000000009", good, Md5(m_picture)}, AvatarFetch::NoOwner},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DownloadAvatar(m_settings, c.job), c.outcome) << c.what;
        EXPECT_EQ(StoredContact(kAnn)->AvatarFileGUID.GetValue(), kept) << c.what;
    }
    EXPECT_EQ(StoredBytes(kept), m_other);

    ASSERT_EQ(DownloadAvatar(m_settings, {kAnn, good, Upper(Md5(m_picture))}), AvatarFetch::Stored);
    const std::string stored = StoredContact(kAnn)->AvatarFileGUID.GetValue();
    EXPECT_NE(stored, kept);
    EXPECT_EQ(StoredBytes(stored), m_picture);
    ASSERT_EQ(DownloadAvatar(m_settings, {kOwn, s_server->HttpsUrl("/transfer/good.jpg"), Md5(m_picture)}),
              AvatarFetch::Stored);
    EXPECT_EQ(Text("AvatarMD5"), Md5(m_picture));
}

// The list from the server starts the download on a thread of its own.
TEST_F(AvatarsTest, AListNamingAnotherPictureFetchesItInTheBackground)
{
    AddContact(kAnn, "ann", "Ann");
    const std::string good = Serve("ann.jpg", m_picture);
    ReconcileAvatarList(m_settings, kAnn, List({{"1", "00", "http://127.0.0.1:9/never"}, {"0", Md5(m_picture), good}}),
                        m_downloads);
    EXPECT_TRUE(WaitFor([&] { return !StoredContact(kAnn)->AvatarFileGUID.GetValue().empty(); }));
    m_downloads.Stop();
    EXPECT_EQ(StoredBytes(StoredContact(kAnn)->AvatarFileGUID.GetValue()), m_picture);
}

namespace {

// The address space the process holds, in KiB.
long VirtualKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0)
            return std::stol(line.substr(7));
    return 0;
}

} // namespace

// A member whose listed picture never comes is asked for again and again in
// a long session; the finished fetches must not keep their threads' stacks.
TEST_F(AvatarsTest, FetchesThatEndedHoldNothingInALongSession)
{
    AddContact(kAnn, "ann", "Ann");
    const auto again = [&] {
        ReconcileAvatarList(m_settings, kAnn, List({{"0", "00", "file:///nothing"}}), m_downloads);
    };
    again();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const long before = VirtualKiB();
    for (int round = 0; round < 300; ++round) {
        again();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    again();
    // Kept stacks would be 300 of 8 MiB; the allocator may reserve an arena
    // of 64 MiB for each thread that runs at once on a loaded machine.
    EXPECT_LT(VirtualKiB() - before, 512 * 1024) << "300 ended fetches";
    m_downloads.Stop();
}

// A fetch that stalls ends when the session stops its downloads, and nothing
// is stored; a later list downloads again.
TEST_F(AvatarsTest, StoppingTheDownloadsEndsAStalledFetch)
{
    AddContact(kAnn, "ann", "Ann");
    Command("route /transfer/stalled.jpg stall - 4096 noims");
    ReconcileAvatarList(m_settings, kAnn, List({{"0", Md5(m_picture), s_server->HttpUrl("/transfer/stalled.jpg")}}),
                        m_downloads);
    // The fetch is under way once the server saw it.
    const auto asked = [] {
        const int count = std::stoi(s_server->Command("count"));
        for (int index = 0; index < count; ++index)
            if (s_server->Recorded(index, "path") == "/transfer/stalled.jpg")
                return true;
        return false;
    };
    ASSERT_TRUE(WaitFor(asked));
    const auto start = std::chrono::steady_clock::now();
    m_downloads.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << "not the stall limit";
    EXPECT_TRUE(StoredContact(kAnn)->AvatarFileGUID.GetValue().empty());

    const std::string good = Serve("ann.jpg", m_picture);
    ReconcileAvatarList(m_settings, kAnn, List({{"0", Md5(m_picture), good}}), m_downloads);
    EXPECT_TRUE(WaitFor([&] { return !StoredContact(kAnn)->AvatarFileGUID.GetValue().empty(); }));
    m_downloads.Stop();
    EXPECT_EQ(StoredBytes(StoredContact(kAnn)->AvatarFileGUID.GetValue()), m_picture);
}

TEST_F(AvatarsTest, TheUploadTellsTheServerAndPutsTheOwnPicture)
{
    CoreServerExchange exchange(Core());
    EXPECT_TRUE(UploadOwnAvatar(m_settings, exchange)) << "no avatar: the request alone";
    EXPECT_EQ(Recorded("SetAvatar", "token"), "none");
    EXPECT_EQ(Recorded("UploadSessionStart", "element"), "none");

    SetOwnAvatar(m_settings, m_picture);
    EXPECT_TRUE(UploadOwnAvatar(m_settings, exchange));
    EXPECT_EQ(Recorded("SetAvatar", "token"), "0");
    EXPECT_EQ(Recorded("UploadSessionEnd", "completion"), "0000");
    const int count = std::stoi(s_server->Command("count"));
    bool put = false;
    for (int index = 0; index < count; ++index) {
        if (s_server->Recorded(index, "method") == "PUT") {
            put = true;
            EXPECT_EQ(s_server->Recorded(index, "digest"), Md5(m_picture));
            EXPECT_EQ(s_server->Recorded(index, "header:x-vadro-item-token"), "0");
        }
    }
    EXPECT_TRUE(put);

    Command("profile_refuse SetAvatar");
    EXPECT_FALSE(UploadOwnAvatar(m_settings, exchange));
}

// The answers for one contact handled twice at once, as when the profile is
// asked from two windows: each thread applies the profile and reconciles the
// avatar list, and both lists name a picture the member does not have yet.
// The member ends with the last profile whole and one stored picture, the
// listed one, with no second copy left beside it.
TEST_F(AvatarsTest, TwoReconcilesOfOneMemberAtOnceLeaveOneProfileAndOnePicture)
{
    AddContact(kAnn, "ann", "Ann");
    const auto avatarRows = [] {
        const auto rows = DB_Call([](CLiveDB& database) {
            return database.NewQuery()->QueryInt("SELECT COUNT(*) FROM FileInfo WHERE Name = '(AvatarEntry)'");
        });
        return rows.value_or(-1);
    };
    const std::vector<std::string> pictures{m_picture, m_other, FlatJpegBytes(80, 80, 30)};
    for (std::size_t round = 0; round < pictures.size(); ++round) {
        const std::string name = "round" + std::to_string(round) + ".jpg";
        const std::string md5 = Md5(pictures[round]);
        Command(FormatString("profile_set %s Name Ann %zu", kAnn, round));
        Command(FormatString("profile_set %s City City %zu", kAnn, round));
        Command(FormatString("avatar_list %s none", kAnn));
        Command(FormatString("avatar_list %s 0 %s %s", kAnn, md5.c_str(), Serve(name, pictures[round]).c_str()));
        csm::message askProfile;
        askProfile.request = std::make_unique<csm::request>();
        askProfile.request->Add<csm::GetPeerProfile>().PeerGUID = kAnn;
        csm::message askAvatars;
        askAvatars.request = std::make_unique<csm::request>();
        askAvatars.request->Add<csm::GetPeerAvatarList>().PeerGUID = kAnn;
        const auto profileReply = Exchange(askProfile);
        const auto avatarReply = Exchange(askAvatars);
        ASSERT_TRUE(profileReply->response && avatarReply->response);
        const auto* profile = profileReply->response->Get<csm::GetPeerProfileResponse>();
        const auto* avatars = avatarReply->response->Get<csm::GetPeerAvatarListResponse>();
        ASSERT_TRUE(profile && avatars);

        // Each thread carries out its plan itself, so that both downloads
        // have stored (or failed) when the threads end.
        std::latch start(2);
        const auto reconcile = [&] {
            start.arrive_and_wait();
            ApplyReceivedProfile(m_settings, kAnn, profile->Values);
            const AvatarPlan plan = PlanAvatarReconcile(m_settings, kAnn, avatars->Avatars);
            if (plan.action == AvatarPlan::Action::Download) {
                EXPECT_EQ(DownloadAvatar(m_settings, plan.download), AvatarFetch::Stored) << round;
            }
        };
        std::thread first(reconcile);
        std::thread second(reconcile);
        first.join();
        second.join();

        const auto contact = StoredContact(kAnn);
        EXPECT_TRUE(StoredBytes(contact->AvatarFileGUID.GetValue()) == pictures[round]) << round;
        EXPECT_EQ(contact->FullName.GetValue(), "Ann " + std::to_string(round));
        EXPECT_EQ(contact->City.GetValue(), "City " + std::to_string(round));
        EXPECT_EQ(Contact(kAnn)->AvatarFileGUID.GetValue(), contact->AvatarFileGUID.GetValue()) << round;
        EXPECT_EQ(avatarRows(), 1) << round;
    }
}

// The avatar download fuzzer's seeds pass its check in the normal test run.
TEST(AvatarFuzzCorpus, EveryInputPassesTheCheck)
{
    ExpectFuzzCorpusPasses(BuildPath("FUZZ_CORPUS"), "avatar_download", &FuzzAvatarDownload);
}

// Every hostile picture as a member's avatar, in a process of its own within
// the budget.
TEST(HostileFiles, StayWithinTheBudgetAsAvatars)
{
    ExpectHostileFilesWithinBudget({HostileRoad{"avatar", "", kHostilePictures, &FuzzAvatarDownload}});
}
