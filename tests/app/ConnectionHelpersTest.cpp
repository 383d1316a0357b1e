/*
 * Checks how the connection settings choose an encoder profile, when the connection type counts as
 * set, and when an interface sound plays. The helpers read their input from a CLiveOption, so each
 * test writes values there and looks at the result. The fixture registers the defaults afresh for
 * each test, and those defaults are what the "is it set" check compares against.
 */
#include "app/ConnectionHelpers.h"
#include "core/settings/LiveOption.h"
#include "media/graphs/EncoderProfile.h"
#include "media/graphs/StreamProfile.h"
#include "platform/Registry.h"
#include "tests/support/TempHome.h"
#include "ui/controls/UiTheme.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class RecordingPlayer : public IUiSoundPlayer {
public:
    void Play(const std::string& path) override { played.push_back(path); }
    std::vector<std::string> played;
};

class ConnectionHelpersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The registry outlives a single test, so it is emptied on both sides; otherwise values
        // stored by one test would replace the defaults registered below.
        platform::RegistryReset();
        ASSERT_TRUE(m_settings.Open("Software\\Test\\Connection", nullptr));
        m_settings.RegisterDWORD("HasAskedForConnectionType", "Network", 0, true);
        m_settings.RegisterDWORD("ConnectionType", "Network", 1, true);
        m_settings.RegisterDWORD("TotalSlots", "Network", 1, true);
        m_settings.RegisterDWORD("PlaySounds", "Application", 1, true);
    }
    void TearDown() override
    {
        // The settings are closed before the registry beneath them is emptied.
        m_settings.Close();
        platform::RegistryReset();
    }

    tulk::test::TempHome m_home;
    CLiveOption m_settings;
};

TEST_F(ConnectionHelpersTest, ProfileChosenByConnectionTypeAndSlots)
{
    struct Case {
        std::uint32_t type;
        std::uint32_t slotCount;
        int index;
    };
    // Type 1 with one slot gives profile 1. Type 2 gives profile 3 with one slot but 2 with six.
    // Types 0 and 3, and type 1 without slots, give -1 and no profile.
    for (const Case& c : {Case {0, 1, -1}, Case {1, 1, 1}, Case {2, 1, 3}, Case {2, 6, 2}, Case {1, 0, -1},
                          Case {3, 1, -1}}) {
        m_settings.SetDWORD("ConnectionType", c.type, true);
        m_settings.SetDWORD("TotalSlots", c.slotCount, true);
        // Starts at 7, which no case expects, so the comparison shows that the index is written
        // even when no profile is found.
        int index = 7;
        const EncoderProfile* profile = SelectEncoderProfileForConnection(m_settings, index);
        EXPECT_EQ(index, c.index) << c.type << " " << c.slotCount;
        EXPECT_EQ(profile, c.index < 0 ? nullptr : GetEncoderProfile(static_cast<unsigned>(c.index)));
        int writerIndex = 7;
        EXPECT_EQ(ChooseStreamProfile(m_settings, writerIndex), profile);
        EXPECT_EQ(writerIndex, index);
    }
    EXPECT_EQ(GetSuggestedSlotCount(0), 0u);
    EXPECT_EQ(GetSuggestedSlotCount(1), 2u);
    EXPECT_EQ(GetSuggestedSlotCount(2), 10u);
    EXPECT_EQ(GetSuggestedSlotCount(3), 0u);
    EXPECT_EQ(GetSuggestedSlotCount(-1), 0u);
    EXPECT_EQ(GetEncoderProfile(5), nullptr);
}

TEST_F(ConnectionHelpersTest, ConnectionTypeIsSetOnceAnyValueLeftItsDefault)
{
    EXPECT_FALSE(IsConnectionTypeSet(m_settings));
    for (const char* name : {"HasAskedForConnectionType", "ConnectionType", "TotalSlots"}) {
        // 2 differs from all three defaults, which are 0, 1 and 1. Each value is put back before
        // the next name, so one changed setting at a time has to be enough.
        m_settings.SetDWORD(name, 2, true);
        EXPECT_TRUE(IsConnectionTypeSet(m_settings)) << name;
        m_settings.SetDWORD(name, std::string(name) == "HasAskedForConnectionType" ? 0 : 1, true);
    }
}

TEST_F(ConnectionHelpersTest, SoundsPlayFromTheProgramsFolderWhenOn)
{
    // QApplication keeps references to argc and argv, so they are declared first and outlive it.
    int argc = 1;
    char name[] = "app_tests";
    char* argv[] = {name, nullptr};
    QApplication qt(argc, argv);
    GetUiTheme().Init();
    RecordingPlayer player;
    EXPECT_EQ(PlayUiSound(GetUiTheme(), 1, m_settings, player, "/opt/tulk/"), 1u);
    m_settings.SetDWORD("PlaySounds", 0, true);
    EXPECT_EQ(PlayUiSound(GetUiTheme(), 0, m_settings, player, "/opt/tulk/"), 0u);
    // The second call returned 0 and left no entry, so the one path here is from the call made
    // while sounds were on.
    EXPECT_EQ(player.played, std::vector<std::string> {"/opt/tulk/Sounds/InboxItem.wav"});
}

} // namespace
