/*
 * Drives a session of the update API against the loopback server and checks its result codes, the
 * versions it offers and the registry values it leaves. A synchronise fetches the feed, or reads
 * the cache file again when the server has nothing newer, then has FillInstalled mark what is
 * installed; the queries afterwards work on that table. Sessions opened here are released in the
 * same test, since the release both stores the settings and frees the session name for the next
 * akuInit. The registry checks therefore mostly come after akuRelease.
 */
#include "tests/update/UpdateFeeds.h"
#include "tests/update/UpdateFixture.h"
#include "update/aku10.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace update_session_test {

using namespace tulk::test;

// The registry checks spell this name out as "AutoUpdate\\TestSession", so the two must change
// together.
constexpr const char* kSession = "TestSession";

// Every installed product as one row: GUID A installed in state 1 at 1.0.
void FillInstalled(AKQProductVersionList* list, void* context)
{
    // The context is the m_calls vector that Synchronize passes along; the thread ids in it show
    // how often and on which thread the callback ran.
    auto* calls = static_cast<std::vector<std::thread::id>*>(context);
    calls->push_back(std::this_thread::get_id());
    // A node without an entry ends the list, and a null list is skipped.
    for (; list && list->entry; list = list->next) {
        if (std::string(list->entry->guid) == kGuidA) {
            list->entry->installed = 1;
            // String literals live as long as the program, so these pointers stay valid after the
            // callback returns.
            list->entry->state = "1";
            list->entry->version = "1.0";
        }
    }
}

// Ties the installed state, product A at 1.0, to feeds with a single offer, so a test controls the
// outcome through the offered version alone: 1.0 yields no update, 1.1 yields one.
class UpdateSessionTest : public UpdateFixture {
protected:
    // EXPECT and not ASSERT, because ASSERT_EQ can't be used in a function that returns a value;
    // after a failed init the test runs on with the handle it got.
    void* Open()
    {
        void* handle = nullptr;
        EXPECT_EQ(akuInit(&handle, kSession), AKU_OK);
        return handle;
    }

    // Hands the result code back unchecked, so that tests can expect failures as well.
    int Synchronize(void* handle)
    {
        return akuSynchronizeServerConfiguration(handle, &FillInstalled, &m_calls);
    }

    // Copies the version texts into strings before the list that owns the records is freed. The
    // walk stops at the node without a record.
    std::vector<std::string> Versions(void* handle, const char* language = "en")
    {
        ProductUpdateList* list = nullptr;
        EXPECT_EQ(akuGetAvailableUpdates(handle, &list, nullptr, language), AKU_OK);
        std::vector<std::string> versions;
        for (const ProductUpdateList* node = list; node && node->record; node = node->next)
            versions.push_back(node->record->version);
        akuDeallocateProductUpdateList(list);
        return versions;
    }

    // The requirement list is empty and the offer is for "en" only, so asking in another language
    // finds nothing.
    static std::string OneOffer(const std::string& version)
    {
        return Feed(Product(kGuidA, "1",
                            "<AutoUpdateMatrixReqORList name=\"free\"><AutoUpdateMatrixReqANDList/>"
                            "</AutoUpdateMatrixReqORList>",
                            Offer("en", version)));
    }

    // Grows by one for each run of the callback; GoogleTest builds a new fixture object per test,
    // so it starts empty.
    std::vector<std::thread::id> m_calls;
};

TEST_F(UpdateSessionTest, FetchesTheFeedOnlyWhenItChanged)
{
    const std::string url = Serve("feed.xml", OneOffer("2.0"), 1600000000);
    ConfigureSession(kSession, url);
    void* handle = Open();
    ProductUpdateList* list = nullptr;
    // The handle is valid here, but no synchronise has filled a table yet, and that is reported
    // with the same code as a null handle.
    EXPECT_EQ(akuGetAvailableUpdates(handle, &list, nullptr, "en"), AKU_NULL_HANDLE);
    AKQProductVersionList* products = nullptr;
    EXPECT_EQ(akuGetProductList(handle, &products), AKU_NULL_HANDLE);

    // No cache file: the first request asks with time 10.
    ASSERT_EQ(Synchronize(handle), AKU_OK);
    EXPECT_EQ(Versions(handle), std::vector<std::string>{"2.0"});
    // The callback ran once, on this thread.
    EXPECT_EQ(m_calls, std::vector<std::thread::id>{std::this_thread::get_id()});
    ASSERT_EQ(akuGetProductList(handle, &products), AKU_OK);
    EXPECT_STREQ(products->entry->guid, kGuidA);

    // Unchanged on the server: 304, the cache is read again.
    ASSERT_EQ(Synchronize(handle), AKU_OK);
    EXPECT_EQ(Versions(handle), std::vector<std::string>{"2.0"});
    // The list handed out earlier stays valid beside the new one.
    EXPECT_STREQ(products->entry->guid, kGuidA);
    // The conditional times are the seconds since 1970: 10 gives 00:00:10, and the served file
    // time 1600000000 gives 13 Sep 2020 12:26:40.
    EXPECT_EQ(Requests("/transfer/feed.xml"),
              (std::vector<std::string>{"GET Thu, 01 Jan 1970 00:00:10 GMT", "GET Sun, 13 Sep 2020 12:26:40 GMT"}));

    // An emptied cache file is fetched unconditionally again.
    WriteFile(FeedPath(), "");
    // The file time stays the same on purpose: a request still carrying 1600000000 would be
    // answered with 304, so seeing 3.0 shows that the emptied cache reset the time to 10.
    Serve("feed.xml", OneOffer("3.0"), 1600000000);
    ASSERT_EQ(Synchronize(handle), AKU_OK);
    EXPECT_EQ(Versions(handle), std::vector<std::string>{"3.0"});
    EXPECT_EQ(Requests("/transfer/feed.xml").back(), "GET Thu, 01 Jan 1970 00:00:10 GMT");
    akuRelease(handle);
    EXPECT_EQ(RegistryValue("AutoUpdate\\TestSession", "lastModifiedDate"), "1600000000");
}

TEST_F(UpdateSessionTest, FailuresKeepTheTableBefore)
{
    const std::string url = Serve("feed.xml", OneOffer("2.0"), 1600000000);
    ConfigureSession(kSession, url);
    void* handle = Open();
    ASSERT_EQ(Synchronize(handle), AKU_OK);

    // A failed download: 1.
    Route("feed.xml", "500");
    // With the cache emptied, the 2.0 seen below can only come from the table kept in memory.
    WriteFile(FeedPath(), "");
    EXPECT_EQ(Synchronize(handle), AKU_DOWNLOAD_FAILED);
    EXPECT_EQ(Versions(handle), std::vector<std::string>{"2.0"});

    // A cache file that cannot be written: 5.
    Serve("feed.xml", OneOffer("3.0"), 1700000000);
    std::filesystem::remove(FeedPath());
    // A directory in the file's place makes opening it for writing fail even for root, which
    // changed permissions would not.
    std::filesystem::create_directory(FeedPath());
    EXPECT_EQ(Synchronize(handle), AKU_INIT_FAILED);
    EXPECT_EQ(Versions(handle), std::vector<std::string>{"2.0"});
    // Removes the empty directory so that the feeds below can be cached again.
    std::filesystem::remove(FeedPath());

    // A feed that is no XML: 6 and nothing printed; one the reader refuses: 6 and its text.
    Serve("feed.xml", "<AutoUpdate><open></AutoUpdate>", 1700000001);
    // One capture spans both synchronises, so the single line expected at the end also proves that
    // the malformed feed printed nothing.
    testing::internal::CaptureStdout();
    EXPECT_EQ(Synchronize(handle), AKU_FAILED);
    Serve("feed.xml", "<Other/>", 1700000002);
    EXPECT_EQ(Synchronize(handle), AKU_FAILED);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "AutoUpdateXML : AutoUpdate node not found\n");
    EXPECT_EQ(Versions(handle), std::vector<std::string>{"2.0"});
    // Only the first synchronise reached the callback; the four failures ended before it.
    EXPECT_EQ(m_calls.size(), 1u);
    akuRelease(handle);
}

TEST_F(UpdateSessionTest, HttpsChecksTheServersCertificate)
{
    Serve("feed.xml", OneOffer("2.0"), 1600000000);
    ConfigureSession(kSession, Server().HttpsUrl("/transfer/feed.xml"));
    void* handle = Open();
    // OpenSSL takes its trusted certificates from this variable. It belongs to the whole process,
    // so it is unset below, and the checks in between are EXPECTs so that a failure can't skip
    // that.
    setenv("SSL_CERT_FILE", Server().OtherCaPath().c_str(), 1);
    EXPECT_EQ(Synchronize(handle), AKU_DOWNLOAD_FAILED);
    EXPECT_FALSE(std::filesystem::exists(FeedPath()));
    setenv("SSL_CERT_FILE", Server().CaPath().c_str(), 1);
    // The same handle succeeds once the right authority is set, so the earlier refusal does not
    // stick to the session.
    EXPECT_EQ(Synchronize(handle), AKU_OK);
    unsetenv("SSL_CERT_FILE");
    EXPECT_EQ(Versions(handle), std::vector<std::string>{"2.0"});
    akuRelease(handle);
}

TEST_F(UpdateSessionTest, AnEmptyAddressFailsTheFetch)
{
    void* handle = Open();
    EXPECT_EQ(Synchronize(handle), AKU_DOWNLOAD_FAILED);
    // Starts at 7 so that the 0 below is known to be written by the failing call; with a null
    // handle the flag is left alone instead.
    uint8_t available = 7;
    EXPECT_EQ(akuAreUpdatesAvailable(handle, &available, nullptr, "en"), AKU_NULL_HANDLE);
    EXPECT_EQ(available, 0);
    akuRelease(handle);
    // Defaults, stored at release, with one cache file made for the session.
    const std::string key = "AutoUpdate\\TestSession";
    EXPECT_EQ(RegistryValue(key, "waitToUpdatePreference"), "0");
    EXPECT_EQ(RegistryValue(key, "alwaysCheckForNewVersionOnStartup"), "1");
    EXPECT_EQ(RegistryValue(key, "upgradeLanguagePreference"), "0");
    EXPECT_EQ(RegistryValue(key, "versionUrl"), "");
    EXPECT_EQ(RegistryValue(key, "lastModifiedDate"), "0");
    const std::string xmlPath = RegistryValue(key, "xmlPath");
    EXPECT_EQ(xmlPath.rfind((TempFolder() / "aax").string(), 0), 0u) << xmlPath;
    EXPECT_EQ(TempFiles().size(), 1u);
    // A second load keeps the named file and makes no other.
    handle = Open();
    akuRelease(handle);
    EXPECT_EQ(RegistryValue(key, "xmlPath"), xmlPath);
    EXPECT_EQ(TempFiles().size(), 1u);
}

TEST_F(UpdateSessionTest, AvailabilityNeedsAnOffer)
{
    ConfigureSession(kSession, Serve("feed.xml", OneOffer("1.0"), 1600000000));
    void* handle = Open();
    ASSERT_EQ(Synchronize(handle), AKU_OK);
    uint8_t available = 7;
    // Installed 1.0 and offered 1.0: an empty list is no update.
    EXPECT_EQ(akuAreUpdatesAvailable(handle, &available, nullptr, "en"), AKU_OK);
    EXPECT_EQ(available, 0);
    // One second newer than the cached feed, so the conditional request gets the new content and
    // not a 304.
    Serve("feed.xml", OneOffer("1.1"), 1600000001);
    ASSERT_EQ(Synchronize(handle), AKU_OK);
    EXPECT_EQ(akuAreUpdatesAvailable(handle, &available, nullptr, "en"), AKU_OK);
    EXPECT_EQ(available, 1);
    EXPECT_EQ(akuAreUpdatesAvailable(handle, &available, nullptr, "de"), AKU_OK);
    EXPECT_EQ(available, 0);
    akuRelease(handle);
}

TEST_F(UpdateSessionTest, PreferencesReachTheRegistryAtRelease)
{
    const std::string key = "AutoUpdate\\TestSession";
    void* handle = Open();
    // Read before the call, and the clock is read again after it: the stored time must lie between
    // the two plus 86400 seconds, one day, however slowly the test runs.
    const auto now = static_cast<std::int64_t>(std::time(nullptr));
    akuSetWaitToUpdatePreference(handle, 1);
    // Taken as unsigned so that a time above 0x7FFFFFFF does not turn negative in the comparison.
    const std::int64_t stored = static_cast<std::uint32_t>(akuGetWaitToUpdatePreference(handle));
    EXPECT_GE(stored, now + 86400);
    EXPECT_LE(stored, static_cast<std::int64_t>(std::time(nullptr)) + 86400);
    EXPECT_EQ(akuIsItTimeToUpdate(handle), 0);
    akuSetWaitToUpdatePreference(handle, 0);
    EXPECT_EQ(akuGetWaitToUpdatePreference(handle), 0);
    EXPECT_EQ(akuIsItTimeToUpdate(handle), 1);
    // Past what 32 bits hold: the latest time there is, not a wrapped one.
    akuSetWaitToUpdatePreference(handle, 100000);
    // 100000 days are 8640000000 seconds, more than the 4294967295 that 32 bits hold, so the value
    // stops at the top; -100000 days stops at 0 in the same way.
    EXPECT_EQ(static_cast<std::uint32_t>(akuGetWaitToUpdatePreference(handle)), 0xFFFFFFFFu);
    EXPECT_EQ(akuIsItTimeToUpdate(handle), 0);
    akuSetWaitToUpdatePreference(handle, -100000);
    EXPECT_EQ(akuGetWaitToUpdatePreference(handle), 0);
    akuSetWaitToUpdatePreference(handle, 3);
    akuSetAlwaysCheckForNewVersionOnStartup(handle, 0);
    akuSetUpgradeLanguagePreference(handle, 1);
    EXPECT_EQ(akuGetAlwaysCheckForNewVersionOnStartup(handle), 0);
    EXPECT_EQ(akuGetUpgradeLanguagePreference(handle), 1);
    // Nothing is written before the release.
    EXPECT_EQ(RegistryValue(key, "upgradeLanguagePreference"), "");
    // Has to be read while the handle is still open, for comparison with what the release stores.
    const std::string wait = std::to_string(static_cast<std::uint32_t>(akuGetWaitToUpdatePreference(handle)));
    akuRelease(handle);
    EXPECT_EQ(RegistryValue(key, "waitToUpdatePreference"), wait);
    EXPECT_EQ(RegistryValue(key, "alwaysCheckForNewVersionOnStartup"), "0");
    EXPECT_EQ(RegistryValue(key, "upgradeLanguagePreference"), "1");
    handle = Open();
    EXPECT_EQ(akuGetUpgradeLanguagePreference(handle), 1);
    EXPECT_EQ(akuGetAlwaysCheckForNewVersionOnStartup(handle), 0);
    akuRelease(handle);
}

TEST_F(UpdateSessionTest, OneSessionAtATime)
{
    void* first = nullptr;
    EXPECT_EQ(akuInit(nullptr, kSession), AKU_NULL_HANDLE);
    ASSERT_EQ(akuInit(&first, kSession), AKU_OK);
    void* second = nullptr;
    EXPECT_EQ(akuInit(&second, kSession), AKU_SESSION_EXISTS);
    // A refused init leaves no handle behind, so there is nothing to release for it.
    EXPECT_EQ(second, nullptr);
    akuRelease(first);
    ASSERT_EQ(akuInit(&second, kSession), AKU_OK);
    akuRelease(second);
}

TEST_F(UpdateSessionTest, NullHandles)
{
    ProductUpdateList* list = nullptr;
    AKQProductVersionList* products = nullptr;
    uint8_t flag = 7;
    EXPECT_EQ(akuSynchronizeServerConfiguration(nullptr, nullptr, nullptr), AKU_NULL_HANDLE);
    EXPECT_EQ(akuGetProductList(nullptr, &products), AKU_NULL_HANDLE);
    EXPECT_EQ(akuGetAvailableUpdates(nullptr, &list, nullptr, "en"), AKU_NULL_HANDLE);
    EXPECT_EQ(akuAreUpdatesAvailable(nullptr, &flag, nullptr, "en"), AKU_NULL_HANDLE);
    EXPECT_EQ(flag, 7);
    EXPECT_EQ(akuIsRebootRequired(nullptr), 0);
    akuRelease(nullptr);
    akuCancelDownload(nullptr);
    akuDownloadProducts(nullptr, nullptr, nullptr, nullptr);
    std::vector<int> calls;
    // The install call reports even without a handle: one status 3 with zero index and count and
    // no title, already recorded when the call returns.
    akuInstallProducts(
        nullptr, nullptr,
        [](int32_t status, int32_t index, int32_t count, const AkuWideChar* title, void* context) {
            auto* seen = static_cast<std::vector<int>*>(context);
            seen->insert(seen->end(), {status, index, count, title ? 1 : 0});
        },
        &calls, nullptr);
    EXPECT_EQ(calls, (std::vector<int>{3, 0, 0, 0}));
    EXPECT_EQ(akuCountUpdatesAvailable(nullptr), 0);
    EXPECT_EQ(akuGetTotalInstallationBytes(nullptr), 0);
    AkuWideChar before[] = u"x";
    // Points at real text first, so the null below shows that the failing call cleared it.
    AkuWideChar* text = before;
    EXPECT_EQ(akuGetGlobalLicenseAgreement(nullptr, &text), AKU_LICENSE_FAILED);
    EXPECT_EQ(text, nullptr);
}

} // namespace update_session_test
