/*
 * Turns a line typed to the test client into an inbox action and a one-line answer. One command
 * sends a generated comment, the other reads the first stored comment back with its length, so a
 * sent text can be checked by size. Any other line gives no value, which leaves it to the caller's
 * next command set.
 */
#include "tests/ui/people/client/CommentClient.h"

#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/GenericCmds.h"
#include "database/inbox/InboxFrontEnd.h"
#include "database/tables/Tables.h"
#include "ui/people/PeerInboxItems.h"

#include <cstdlib>
#include <sstream>

namespace tulk::test {

namespace {

std::string FirstComment()
{
    CT_InBox item;
    CSimpleSelectCmd read(&item, &item.TypeFlag, "0013");
    if (!RunDbCommandNow(read) || item.TypeFlag.GetValue() != "0013")
        return "error none";
    char* data = nullptr;
    int length = 0;
    (void)DB_GetInboxText(&item, &data, &length);
    // Only the length is reported, so the buffer is released at once; freeing a pointer that is
    // still null does nothing.
    std::free(data);
    return "ok " + item.SenderClientGUID.GetValue() + " " + item.SenderContentGUID.GetValue() + " "
           + item.SenderContentName.GetValue() + " " + std::to_string(length);
}

} // namespace

std::optional<std::string> CommentClient::Run(const std::string& line)
{
    std::istringstream words(line);
    std::string name;
    words >> name;
    if (name == "comment") {
        std::string peer;
        std::string file;
        std::size_t characters = 0;
        if (!(words >> peer >> file >> characters))
            return "error usage";
        const std::string text(characters, 'c');
        return SendComment(peer, "bob", "Bob", "Beach.jpg", file, text) ? "ok" : "error send";
    }
    if (name == "comment?")
        return FirstComment();
    return std::nullopt;
}

} // namespace tulk::test
