#include "core/runtime/CurrentInstance.h"
#include "core/settings/Prompter.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/tables/Tables.h"
#include "tests/support/DispatchFixture.h"
#include "tests/support/ScriptedPromptView.h"
#include "transfers/ShowDecodeFailedMessage.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace tulk::test;

namespace {

const std::string kFile = "F11E0000000000000000000000000001";
const std::string kPathGuid = "9A7B0000000000000000000000000001";

class DecodeFailedMessageTest : public DispatchFixture {};

// A picture that cannot be decoded is named to the member when it is a
// stored file of ours; another (a contact's, or none) gets the short notice.
TEST_F(DecodeFailedMessageTest, NamesTheStoredFileOrSaysItShort)
{
    const std::string folder = std::filesystem::path(MainPath()).parent_path().string() + "/";
    CT_LocalPaths path;
    path.PathGUID.SetValue(kPathGuid);
    path.PathName.SetValue(folder);
    ASSERT_EQ(DB_AddRecord(&path), 1);
    CT_LocalFiles local;
    local.PathGUID.SetValue(kPathGuid);
    local.Filename.SetValue("broken.jpg");
    local.FileGUID.SetValue(kFile);
    ASSERT_EQ(DB_AddRecord(&local), 1);
    ASSERT_TRUE(WaitForDatabaseIdle());

    ScriptedPromptView view;
    CPrompter prompter(view, nullptr);
    const CurrentInstance<CPrompter>::Scope current(prompter);
    ShowDecodeFailedMessage(kFile);
    ShowDecodeFailedMessage("F11E0000000000000000000000000009");
    ShowDecodeFailedMessage("");
    ASSERT_EQ(view.shown.size(), 3u);
    EXPECT_EQ(view.shown[0].Text(), "Failed to decode file:\n\n" + folder +
                                        "broken.jpg\n\nThe file may be damaged or is not a valid media file.");
    EXPECT_EQ(view.shown[1].Text(), "Failed to decode file.");
    EXPECT_EQ(view.shown[2].Text(), "Failed to decode file.");
    for (const Prompt& prompt : view.shown) {
        EXPECT_EQ(prompt.kind, PromptKind::Notice);
        EXPECT_TRUE(prompt.key.empty()) << "always shown";
    }
}

} // namespace
