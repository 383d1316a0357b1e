#include "protocol/PublicShareMessages.h"
#include "tests/ui/account/search/SearchProfile.h"
#include "tests/ui/account/search/ShareHostRecorder.h"
#include "ui/account/search/PublicShareRun.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace tulk::test;

namespace {

constexpr const char* kDate = "20261201 10:00:00";
constexpr const char* kBeach = "A0000000000000000000000000000001";
constexpr const char* kParty = "A0000000000000000000000000000002";
constexpr const char* kPrivate = "A0000000000000000000000000000003";

PublicShareIdentity Identity(int maxUpload = 2000)
{
    return {SearchProfile::kClient, SearchProfile::kMachine, maxUpload, SearchProfile::kLocalClient};
}

std::vector<PublicShareFile> NumberedFiles(std::size_t count)
{
    std::vector<PublicShareFile> files(count);
    for (std::size_t i = 0; i < count; ++i) {
        files[i].fileGuid = std::to_string(i);
        files[i].name = "file" + std::to_string(i);
        files[i].rating = "0001";
    }
    return files;
}

std::vector<std::size_t> ListSizes(const ShareHostRecorder& host)
{
    std::vector<std::size_t> sizes;
    for (const auto* list : host.Lists())
        sizes.push_back(list ? list->Files.size() : 0);
    return sizes;
}

} // namespace

// Two public albums (one adult) and a private one: each eligible file once,
// with the descriptions of its public albums, its strictest rating and its
// signature; media still in preparation and undecodable pictures stay out.
TEST(PublicShareRun, AnnouncesEachPublicFileOnceWithItsAlbums)
{
    const SearchProfile profile;
    ASSERT_TRUE(profile.IsOpen());
    profile.AddAlbum(kBeach, "0002", "0001", "Beach", "summer 2026");
    profile.AddAlbum(kParty, "0002", "9999", "Party", "");
    profile.AddAlbum(kPrivate, "0003", "0001", "Family", "");

    WritePatternJpeg(profile.Folder() / "both.jpg", 1, 320, 240);
    const std::string both = profile.AddFile({}, "both.jpg", "0001", 2, kDate, profile.Folder() / "both.jpg");
    const std::string beachOnly = profile.AddFile("F0000000000000000000000000000002", "sea.jpg", "0001", 0, kDate);
    const std::string broken = profile.AddFile("F0000000000000000000000000000003", "bad.jpg", "0001", 4, kDate);
    const std::string preparing = profile.AddFile("F0000000000000000000000000000004", "clip.mov", "0003", 1, kDate);
    const std::string ready = profile.AddFile("F0000000000000000000000000000005", "song.mp3", "0002", 3, kDate);
    const std::string secret = profile.AddFile("F0000000000000000000000000000006", "home.jpg", "0001", 2, kDate);
    for (const std::string& file : {both, beachOnly, broken, preparing})
        profile.Link(kBeach, file);
    profile.Link(kParty, both);
    profile.Link(kParty, ready);
    profile.Link(kPrivate, secret);

    ShareHostRecorder host;
    CPublicShareRun run(host);
    ASSERT_TRUE(run.Start(Identity()));
    ASSERT_TRUE(run.WaitStopped(std::chrono::seconds(90)));

    const auto lists = host.Lists();
    ASSERT_EQ(lists.size(), 1u);
    ASSERT_NE(lists[0], nullptr);
    EXPECT_EQ(lists[0]->ShareInfoVersion, "0001");
    EXPECT_EQ(lists[0]->ClientGUID, SearchProfile::kClient);
    EXPECT_EQ(lists[0]->MachineGUID, SearchProfile::kMachine);
    std::vector<std::string> guids;
    for (const auto& file : lists[0]->Files) {
        guids.push_back(file->FileGUID);
        EXPECT_EQ(file->UpdateType, "0001");
        EXPECT_FALSE(file->CanDownload.has_value());
        if (file->FileGUID == both) {
            EXPECT_EQ(file->AlbumDescriptions, (std::vector<std::string>{"Beach (summer 2026)", "Party"}));
            EXPECT_EQ(file->RatingFlag, "9999");
            EXPECT_EQ(file->Name, "both.jpg");
            EXPECT_EQ(file->FileDescription, "about both.jpg");
            ASSERT_EQ(file->Signatures.size(), 1u);
            EXPECT_EQ(file->Signatures[0]->TypeFlag, "0001");
            EXPECT_EQ(file->Signatures[0]->Data.size(), 176u);
        } else if (file->FileGUID == beachOnly) {
            EXPECT_EQ(file->RatingFlag, "0001");
            EXPECT_TRUE(file->Signatures.empty()); // no picture to sign
        } else if (file->FileGUID == ready) {
            EXPECT_EQ(file->RatingFlag, "9999");
            EXPECT_EQ(file->ContentTypeFlag, "0002");
        }
    }
    std::sort(guids.begin(), guids.end());
    std::vector<std::string> expected{both, beachOnly, ready};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(guids, expected);

    const auto status = host.StatusTexts();
    ASSERT_GE(status.size(), 2u);
    EXPECT_EQ(status.front(), "Preparing files for public search... (1 of 3)");
    EXPECT_EQ(status.back(), "");
}

// More files than "MaxPublicUpload": a window starting at a uniform pick
// in 0..count - max, ended at the first fifth index with the maximum listed
// (or the end of the list), sent in lists of 500 and the rest.
TEST(PublicShareRun, LargeShareSendsARandomWindowInListsOf500)
{
    const struct {
        std::size_t start;
        std::size_t listed;
    } cases[] = {{0, 2001}, {37, 2004}, {100, 2000}, {1000, 2000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        ShareHostRecorder host;
        host.m_start = c.start;
        CPublicShareRun run(host);
        EXPECT_EQ(run.IssuePublicShareList(NumberedFiles(2100), Identity()), c.listed);
        EXPECT_EQ(host.m_highestAsked, 100u);
        const auto lists = host.Lists();
        std::vector<std::size_t> sizes{500, 500, 500, 500};
        if (c.listed > 2000)
            sizes.push_back(c.listed - 2000);
        ASSERT_EQ(ListSizes(host), sizes);
        const std::size_t first = std::min<std::size_t>(c.start, 100);
        EXPECT_EQ(lists[0]->Files.front()->FileGUID, std::to_string(first));
        EXPECT_EQ(lists.back()->Files.back()->FileGUID, std::to_string(first + c.listed - 1));
    }

    // Within the limit everything goes, from the first file.
    ShareHostRecorder host;
    host.m_start = 50;
    CPublicShareRun run(host);
    EXPECT_EQ(run.IssuePublicShareList(NumberedFiles(1200), Identity()), 1200u);
    EXPECT_EQ(ListSizes(host), (std::vector<std::size_t>{500, 500, 200}));
    EXPECT_EQ(host.Lists()[0]->Files.front()->FileGUID, "0");
}

// Signed out while the run is under way: it ends at the next fifth index
// and the files gathered since the last list are not sent.
TEST(PublicShareRun, SignOutStopsAtNextFifthIndexAndDropsTheRest)
{
    ShareHostRecorder host;
    host.m_afterSend = [&host] { host.m_signedIn = false; };
    CPublicShareRun run(host);
    EXPECT_EQ(run.IssuePublicShareList(NumberedFiles(1200), Identity()), 501u);
    EXPECT_EQ(ListSizes(host), (std::vector<std::size_t>{500}));
    EXPECT_EQ(host.StatusTexts().back(), "");
}

// A run on its thread, below its starter's priority: a second start does
// nothing while it is under way; the session's stop ends it within its
// bound, before the databases close.
TEST(PublicShareRun, StopEndsARunningRunBeforeTheProfileCloses)
{
    ShareHostRecorder host;
    host.m_holdFirstStatus = true;
    {
        const SearchProfile profile;
        ASSERT_TRUE(profile.IsOpen());
        profile.AddAlbum(kBeach, "0002", "0001", "Beach", "");
        for (int i = 0; i < 40; ++i) {
            char guid[33];
            std::snprintf(guid, sizeof guid, "F%031d", i);
            profile.Link(kBeach, profile.AddFile(guid, "f.jpg", "0001", 2, kDate));
        }
        CPublicShareRun run(host);
        ASSERT_TRUE(run.Start(Identity()));
        host.WaitHeld();
        EXPECT_TRUE(run.IsRunning());
        const int own = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
        EXPECT_EQ(host.m_statusNiceness, std::min(own + CPublicShareRun::kNicenessStep, 19));
        EXPECT_FALSE(run.Start(Identity()));

        run.RequestStop();
        host.Release();
        EXPECT_TRUE(run.WaitStopped(std::chrono::seconds(90)));
        EXPECT_FALSE(run.IsRunning());
    }
    EXPECT_TRUE(host.Lists().empty());
    const auto status = host.StatusTexts();
    EXPECT_EQ(status.size(), 2u); // the first file's text, then cleared
}

// While signed in, files that became public since the index are announced
// alone; one asked for while a run is under way follows that run.
TEST(PublicShareRun, NewPublicFilesAreAnnouncedAloneAfterTheIndex)
{
    ShareHostRecorder host;
    const SearchProfile profile;
    ASSERT_TRUE(profile.IsOpen());
    profile.AddAlbum(kBeach, "0002", "0001", "Beach", "");
    const auto addFile = [&profile](const char* guid) {
        profile.Link(kBeach, profile.AddFile(guid, "f.jpg", "0001", 2, kDate));
    };
    addFile("F0000000000000000000000000000001");
    addFile("F0000000000000000000000000000002");
    const auto lastList = [&host] {
        std::vector<std::string> guids;
        for (const auto& file : host.Lists().back()->Files)
            guids.push_back(file->FileGUID);
        return guids;
    };

    CPublicShareRun run(host);
    run.Index(Identity());
    addFile("F0000000000000000000000000000003");
    run.StartNewFiles(Identity());
    ASSERT_TRUE(run.WaitStopped(std::chrono::seconds(90)));
    ASSERT_EQ(host.Lists().size(), 1u);
    EXPECT_EQ(lastList(), std::vector<std::string>{"F0000000000000000000000000000003"});
    run.StartNewFiles(Identity());
    ASSERT_TRUE(run.WaitStopped(std::chrono::seconds(90)));
    EXPECT_EQ(host.Lists().size(), 1u) << "nothing new: nothing sent";

    host.m_holdFirstStatus = true;
    ASSERT_TRUE(run.Start(Identity()));
    host.WaitHeld();
    addFile("F0000000000000000000000000000004");
    run.StartNewFiles(Identity());
    host.Release();
    ASSERT_TRUE(run.WaitStopped(std::chrono::seconds(90)));
    ASSERT_EQ(host.Lists().size(), 3u);
    EXPECT_EQ(lastList(), std::vector<std::string>{"F0000000000000000000000000000004"});
}

// The sign-in's run of every file, asked for while a run of new files is
// under way, follows that run: the index taken meanwhile holds files that
// only it would announce.
TEST(PublicShareRun, AWholeRunAskedForDuringANewFilesRunFollowsIt)
{
    ShareHostRecorder host;
    const SearchProfile profile;
    ASSERT_TRUE(profile.IsOpen());
    profile.AddAlbum(kBeach, "0002", "0001", "Beach", "");
    const auto addFile = [&profile](const char* guid) {
        profile.Link(kBeach, profile.AddFile(guid, "f.jpg", "0001", 2, kDate));
    };
    addFile("F0000000000000000000000000000001");

    CPublicShareRun run(host);
    host.m_holdFirstStatus = true;
    run.StartNewFiles(Identity());
    host.WaitHeld();
    addFile("F0000000000000000000000000000002");
    run.Index(Identity()); // as the sign-in's indexer does before its run
    EXPECT_FALSE(run.Start(Identity()));
    host.Release();
    ASSERT_TRUE(run.WaitStopped(std::chrono::seconds(90)));

    std::vector<std::string> announced;
    for (const auto* list : host.Lists())
        for (const auto& file : list->Files)
            announced.push_back(file->FileGUID);
    EXPECT_NE(std::find(announced.begin(), announced.end(), "F0000000000000000000000000000002"), announced.end());
    EXPECT_EQ(host.Lists().size(), 2u);
}
