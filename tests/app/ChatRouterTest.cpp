#include "app/ChatRouter.h"
#include "netcore/shared/UiBridge.h"
#include "tests/support/windows/QtTestApp.h"

#include <QCoreApplication>
#include <QObject>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Without a window to show it in, a line waits, and the lines after it wait
// behind it; someone writing is only looked for, never kept.
TEST(ChatRouterTest, WritingOnlyFindsTheWindowAndLinesWithoutOneWait)
{
    (void)TestApp();
    QObject receiver;
    std::vector<std::pair<std::string, bool>> asked;
    const CChatRouter router(&receiver, [&asked](const std::string& contact, bool open) -> QWidget* {
        asked.emplace_back(contact, open);
        return nullptr;
    });
    const UiBridge bridge(router.Target());
    const std::string bob(32, 'B');
    bridge.PostChat(UiBridge::kChatWriting, bob, {});
    bridge.PostChat(UiBridge::kChatMessage, bob, "hi");
    bridge.PostChat(UiBridge::kChatInvite, bob, "<SendChatInvite/>");
    bridge.PostChat(UiBridge::kChatWriting, bob, {});
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, (std::vector<std::pair<std::string, bool>> {{bob, false}, {bob, true}}));
}

} // namespace
