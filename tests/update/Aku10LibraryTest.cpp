/*
 * Checks the update library from outside, as a program that loads it would use it. A C host
 * process is given a list of steps, prints its results as lines and finishes with "end"; the tests
 * pick lines by their first words and compare them with what the served feed should give. Feeds,
 * installers and licences come from the fixture's loopback server, and stored settings are read
 * back from the registry once the host is gone. The session lock is also tried from this process.
 */
#include "tests/support/ChildProcess.h"
#include "tests/support/BuildPaths.h"
#include "tests/update/UpdateFeeds.h"
#include "tests/update/UpdateFixture.h"
#include "update/aku10.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace tulk::test;

// The library through its exports only: the C host opens the built library
// with dlopen, in a process of its own.
class Aku10LibraryTest : public UpdateFixture {
protected:
    static std::vector<std::string> HostCommand(const std::vector<std::string>& steps)
    {
        std::vector<std::string> argv{tulk::test::BuildPath("UPDATE_HOST"), tulk::test::BuildPath("AKU10")};
        argv.insert(argv.end(), steps.begin(), steps.end());
        return argv;
    }

    static std::vector<std::string> RunHost(const std::vector<std::string>& steps)
    {
        // Reading up to "end" comes before Stop, so the host is not stopped halfway through its
        // steps. Failures are recorded without ending the test, and the caller still gets whatever
        // was printed, the final "end" included.
        ChildProcess host(HostCommand(steps));
        const std::vector<std::string> lines = ReadUntil(host, "end");
        EXPECT_TRUE(host.Stop()) << "the host failed";
        EXPECT_FALSE(lines.empty() || lines.back() != "end") << "the host did not reach its end";
        return lines;
    }
};

TEST_F(Aku10LibraryTest, ExportsExactlyItsTwentyFiveFunctions)
{
    FILE* nm = popen((std::string("nm -D --defined-only ") + tulk::test::BuildPath("AKU10")).c_str(), "r");
    ASSERT_NE(nm, nullptr);
    std::set<std::string> names;
    char line[512];
    while (std::fgets(line, sizeof line, nm)) {
        std::string text(line);
        // nm puts the symbol's name last, as in "0000000000001139 T akuInit", so what follows the
        // last space is kept. Without a space npos + 1 wraps to 0 and the whole line is kept.
        const std::size_t space = text.find_last_of(' ');
        text = text.substr(space + 1);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        names.insert(text);
    }
    // pclose gives the exit status of nm, so a library that nm cannot read fails here as well as
    // in the count.
    EXPECT_EQ(pclose(nm), 0);
    EXPECT_EQ(names.size(), 25u);
    for (const std::string& name : names)
        EXPECT_EQ(name.rfind("aku", 0), 0u) << name;
    EXPECT_EQ(RunHost({"exports"}), (std::vector<std::string>{"exports 25", "end"}));
}

TEST_F(Aku10LibraryTest, OneSessionOnTheMachine)
{
    EXPECT_EQ(RunHost({"initnull"}), (std::vector<std::string>{"init 4", "end"}));
    // The host waits at "hold" until it is sent a line, and keeps its session open meanwhile.
    ChildProcess host(HostCommand({"init", "hold", "release"}));
    EXPECT_EQ(ReadUntil(host, "hold"), (std::vector<std::string>{"init 0", "hold"}));
    // Another process holds the session: 2, here and in a third process.
    void* handle = nullptr;
    EXPECT_EQ(akuInit(&handle, "Other"), AKU_SESSION_EXISTS);
    EXPECT_EQ(RunHost({"init"}), (std::vector<std::string>{"init 2", "end"}));
    ASSERT_TRUE(host.WriteLine("go"));
    EXPECT_EQ(ReadUntil(host, "end"), (std::vector<std::string>{"released", "end"}));
    EXPECT_TRUE(host.Stop());
    // With the first host gone the session is free again. It is released here so that it does not
    // stand in the way of later tests.
    ASSERT_EQ(akuInit(&handle, "Other"), AKU_OK);
    akuRelease(handle);
}

// The demonstration: the C host runs a whole session against the loopback
// server and its output and the registry values go to <build>/aku10-demo.txt.
TEST_F(Aku10LibraryTest, Demonstration)
{
    // An empty AND list has no condition to fail, so the free and the premium list both match on
    // every machine.
    const std::string always = "<AutoUpdateMatrixReqORList name=\"free\"><AutoUpdateMatrixReqANDList/>"
                               "</AutoUpdateMatrixReqORList><AutoUpdateMatrixReqORList name=\"premium\">"
                               "<AutoUpdateMatrixReqANDList/></AutoUpdateMatrixReqORList>";
    const std::string installer(40000, 'i');
    const std::string signedUrl = ServeSigned("photo-2.1.exe", installer);
    const std::string unsignedUrl = Serve("music-3.0.exe", std::string(20000, 'm'));
    const std::string license = Serve("license.txt", "You may install this product.");
    // minFreeUpgradeVersion 2.0 decides which description is chosen: kGuidA is given to the host
    // as 2.0 and gets the free one, kGuidB as 1.5 and gets the premium one.
    const auto offer = [&](const std::string& locale, const std::string& version, const std::string& title,
                           const std::string& url, std::size_t size) {
        return "<AutoUpdateInfo locale=\"" + locale + "\" version=\"" + version +
               "\" minFreeUpgradeVersion=\"2.0\"><title>" + title + "</title><description name=\"free\">" + title +
               ", free for owners of 2.x</description><description name=\"premium\">" + title +
               ", as a paid upgrade</description><license href=\"" + license + "\"/><download href=\"" + url +
               "\" size=\"" + std::to_string(size) + "\"/></AutoUpdateInfo>";
    };
    // kGuidB is offered in English only, so a request for "de" falls back to "en" for it, while
    // kGuidA gets "Foto 2.1".
    const std::string feed =
        Feed(Product(kGuidA, "1", always,
                     offer("en", "2.1", "Photo 2.1", signedUrl, installer.size()) +
                         offer("de", "2.1", "Foto 2.1", signedUrl, installer.size())) +
             Product(kGuidB, "1", always, offer("en", "3.0", "Music 3.0", unsignedUrl, 20000)));
    ConfigureSession("Demo", Serve("feed.xml", feed, 1600000000));
    SetMachineDword(std::string("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{") + kGuidA + "}",
                    "RebootFlag", 1);
    Route("stall.exe", "stall", 100000);

    // Two sessions in one host process. The second names no products and still gets both offers,
    // and its sync reports 3 after the first one's 1 and 2: both carry over under the name Demo.
    const std::vector<std::string> lines = RunHost(
        {"session", "Demo", "product", kGuidA, "1", "1", "2.0", "product", kGuidB, "1", "1", "1.5", "init", "sync",
         "sync", "available", "en", "updates", "en", "language", "1", "updates", "de", "license", "download",
         "install", "/opt/demo/photo", "reboot", "prefs", "7", "0", "1", "release", "session", "Demo", "init",
         "updates", "en", "sync", "updates", "en", "download", "install", "release"});
    // Written before the checks, so the file is there to look at even when one of them fails.
    std::ofstream out(std::string(tulk::test::BuildPath("BINARY_DIR")) + "/aku10-demo.txt");
    for (const std::string& line : lines)
        out << line << "\n";
    out << "registry Software\\ZepaNetworks\\AutoUpdate\\Demo\n";
    for (const char* name : {"waitToUpdatePreference", "alwaysCheckForNewVersionOnStartup", "upgradeLanguagePreference",
                             "versionUrl", "xmlPath", "lastModifiedDate"})
        out << "  " << name << " = " << RegistryValue("AutoUpdate\\Demo", name) << "\n";
    out << "opened:\n";
    for (const std::string& file : Opened())
        out << "  " << file << "\n";

    EXPECT_EQ(LinesStartingWith(lines, "sync"), (std::vector<std::string>{"sync 0 1", "sync 0 2", "sync 0 3"}));
    EXPECT_EQ(LinesStartingWith(lines, "available"), std::vector<std::string>{"available 0 1"});
    EXPECT_EQ(LinesStartingWith(lines, "offer"),
              (std::vector<std::string>{
                  "offer " + std::string(kGuidA) + " en 2.1 free Photo 2.1 | Photo 2.1, free for owners of 2.x",
                  "offer " + std::string(kGuidB) + " en 3.0 premium Music 3.0 | Music 3.0, as a paid upgrade",
                  "offer " + std::string(kGuidA) + " de 2.1 free Foto 2.1 | Foto 2.1, free for owners of 2.x",
                  "offer " + std::string(kGuidB) + " en 3.0 premium Music 3.0 | Music 3.0, as a paid upgrade",
                  "offer " + std::string(kGuidA) + " en 2.1 free Photo 2.1 | Photo 2.1, free for owners of 2.x",
                  "offer " + std::string(kGuidB) + " en 3.0 premium Music 3.0 | Music 3.0, as a paid upgrade"}));
    // Both products point to the same licence, so its text comes twice, each time followed by two
    // line breaks that the host prints as \n.
    EXPECT_EQ(LinesStartingWith(lines, "license"),
              std::vector<std::string>{
                  "license 0 You may install this product.\\n\\nYou may install this product.\\n\\n"});
    // The total covers both installers: 40000 + 20000 = 60000 bytes. Each session has one start
    // and one finish.
    EXPECT_EQ(LinesStartingWith(lines, "download 0"), (std::vector<std::string>{"download 0 0 60000", "download 0 0 60000"}));
    EXPECT_EQ(LinesStartingWith(lines, "download 2"),
              (std::vector<std::string>{"download 2 60000 60000", "download 2 60000 60000"}));
    // The second and third numbers are the product's index and the number of products. Titles
    // follow the list last asked for: German in the first session, English in the second. Music
    // 3.0, served unsigned, reports 3 both times and is not among the opened files.
    EXPECT_EQ(LinesStartingWith(lines, "install"),
              (std::vector<std::string>{"install 0 0 2 Foto 2.1", "install 1 0 2 Foto 2.1",
                                        "install 1 1 2 Music 3.0", "install 3 1 2 Music 3.0",
                                        "install 2 1 2 Music 3.0", "install 0 0 2 Photo 2.1",
                                        "install 1 0 2 Photo 2.1", "install 1 1 2 Music 3.0",
                                        "install 3 1 2 Music 3.0", "install 2 1 2 Music 3.0"}));
    EXPECT_EQ(LinesStartingWith(lines, "reboot"), std::vector<std::string>{"reboot 1"});
    EXPECT_EQ(Opened().size(), 3u); // the signed installer twice, and the program afterwards once
    EXPECT_EQ(RegistryValue("AutoUpdate\\Demo", "upgradeLanguagePreference"), "1");
    EXPECT_EQ(RegistryValue("AutoUpdate\\Demo", "alwaysCheckForNewVersionOnStartup"), "0");
    EXPECT_EQ(RegistryValue("AutoUpdate\\Demo", "lastModifiedDate"), "1600000000");
}

TEST_F(Aku10LibraryTest, CancelThroughTheHost)
{
    // The stalling route keeps the download from finishing, so it is still under way when it is
    // cancelled.
    const std::string feed = Feed(Product(
        kGuidA, "1",
        "<AutoUpdateMatrixReqORList name=\"free\"><AutoUpdateMatrixReqANDList/></AutoUpdateMatrixReqORList>",
        "<AutoUpdateInfo version=\"2\"><title>T</title><description>D</description><license/><download href=\"" +
            Route("stall.exe", "stall", 100000) + "\" size=\"100000\"/></AutoUpdateInfo>"));
    ConfigureSession("Cancel", Serve("feed.xml", feed, 1600000000));
    const std::vector<std::string> lines = RunHost({"session", "Cancel", "product", kGuidA, "1", "1", "1", "init",
                                                    "sync", "updates", "en", "cancel", "release"});
    // Without a "cancelled" line the checks for absent lines below would also pass for a run that
    // never began a download.
    ASSERT_FALSE(LinesStartingWith(lines, "cancelled").empty());
    EXPECT_TRUE(LinesStartingWith(lines, "download 2").empty());
    EXPECT_TRUE(LinesStartingWith(lines, "download 3").empty());
    EXPECT_TRUE(TempFiles().empty());
}

} // namespace
