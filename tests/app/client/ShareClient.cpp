/*
 * Runs a member's sharing commands, given as text lines, against the program's own sharing,
 * invitation and download code, and answers each with a line that starts with "ok" or "error". Run
 * splits the line at white space and picks the command; a share goes through a quick share
 * session, while the stored results are read back by SQL or from the hosted upload pool. Prompts
 * raised on the way collect in the view that the share and download commands have in common, and
 * their string ids are added to the answer.
 */
#include "tests/app/client/ShareClient.h"

#include "core/settings/LiveOption.h"
#include "core/settings/Prompt.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/dispatch/DbCall.h"
#include "database/sqlite/DBQuery.h"
#include "database/tables/LiveDB.h"
#include "transfers/ITransferManager.h"
#include "transfers/TransferManager.h"
#include "transfers/hosted/HostedUploadThreadPool.h"
#include "ui/controls/TreeListCtrl.h"
#include "ui/controls/TreeListTree.h"
#include "ui/people/FileDownloads.h"
#include "ui/people/QuickShareSession.h"
#include "ui/people/ShareRecipient.h"
#include "ui/people/windows/InviteHistTreeDlg.h"

#include <QCoreApplication>
#include <QTreeWidgetItemIterator>

#include <iterator>
#include <set>
#include <sstream>
#include <utility>

namespace tulk::test {

namespace {

// The hosted upload's share of the album's files.
constexpr int kAllowedImagesPerAlbum = 20;

// The rows of a query with one bound text, their first `columns` columns
// joined by spaces.
std::string Rows(const std::string& sql, const std::string& value, int columns)
{
    // Each value is preceded by a space, so callers can append the result straight after "ok". A
    // failed call, query or row reads as " error" within the answer.
    return DB_Call([&sql, &value, columns](CLiveDB& database) {
               std::string rows;
               const std::unique_ptr<CDBQuery> query = database.NewQuery();
               if (!query || !query->OpenCursorWith(sql, {value}))
                   return std::string(" error");
               bool failed = false;
               // The loop ends both at the last row and on a failure; only the flag tells them
               // apart, and rows read before a failure are dropped.
               while (query->NextRow(&failed)) {
                   for (int column = 0; column < columns; ++column)
                       rows += " " + query->CursorText(column);
               }
               return failed ? std::string(" error") : rows;
           })
        .value_or(" error");
}

// Reads "email:<address>" or "contact:<id>:<name>"; null for other kinds or a contact without its
// second colon. "contact:G1:Ann" gives G1 and Ann. Only the first two colons split, so a name may
// hold more.
std::optional<ShareRecipient> Recipient(const std::string& word)
{
    const auto colon = word.find(':');
    const std::string kind = word.substr(0, colon);
    const std::string rest = colon == std::string::npos ? std::string() : word.substr(colon + 1);
    if (kind == "email")
        return ShareRecipient{ShareRecipientKind::Email, "", rest, rest};
    const auto name = rest.find(':');
    if (kind == "contact" && name != std::string::npos)
        return ShareRecipient{ShareRecipientKind::Contact, rest.substr(0, name), "", rest.substr(name + 1)};
    return std::nullopt;
}

} // namespace

ShareClient::ShareClient(CLiveOption& settings) : m_settings(settings), m_prompter(m_view, &settings)
{
    // The share's options at the program's defaults; the member has given
    // his birthday, so the profile check passes.
    for (const char* name : {"UploadPublicCheck", "UploadPrivateCheck", "UploadPrivateCheckSub",
                             "SharingEmptyAlbumWarning", "UploadProfileCheck", "UserBirthdaySet"})
        m_settings.RegisterDWORD(name, "Application", 1, false);
    m_settings.RegisterDWORD("KeepShareMessage", "Application", 0, false);
    m_settings.RegisterString("LastSelectedAlbumGuid", "Application", "", false);
}

// Null means the line is not one of these commands, which includes a known name with the wrong
// number of words.
std::optional<std::string> ShareClient::Run(const std::string& line)
{
    std::istringstream stream(line);
    const std::vector<std::string> words{std::istream_iterator<std::string>(stream),
                                         std::istream_iterator<std::string>()};
    if (words.empty())
        return std::nullopt;
    const std::string& name = words[0];
    // The message is a single word, since the line was split at white space; at least one
    // recipient must follow it.
    if (name == "share" && words.size() >= 4)
        return Share(words[1], words[2], {words.begin() + 3, words.end()});
    // The batches come before the bar and their recipients after it: "ok 2 1 | 0 G1" is one batch
    // with status 2 and type 1, and one recipient of type 0. Joining UserGUID and Email prints
    // whichever is filled, provided the other is empty and not NULL.
    if (name == "invites" && words.size() == 2)
        return "ok" + Rows("SELECT BatchStatus, InviteType FROM InviteBatch WHERE AlbumGUID = ?", words[1], 2) +
               " |" +
               Rows("SELECT r.Type, r.UserGUID || r.Email FROM InviteRecord r JOIN InviteBatch b ON b.BatchGUID = "
                    "r.BatchGUID WHERE b.AlbumGUID = ? ORDER BY r.rowid",
                    words[1], 2);
    if (name == "history")
        return History();
    if (name == "permits" && words.size() == 2)
        return "ok" + Rows("SELECT PermitGUID FROM APermit WHERE AlbumGUID = ? ORDER BY rowid", words[1], 1);
    if (name == "hosted") {
        std::set<std::string> jobs;
        HostedUploadThreadPool::GetInstance().ListFinishedJobs(jobs);
        std::string answer = "ok";
        // The set orders the states by job name, not by when the jobs finished.
        for (const std::string& job : jobs) {
            HostedUploadJobStatus status;
            if (HostedUploadThreadPool::GetInstance().GetFinishedJob(job, status))
                answer += " " + std::to_string(status.state);
        }
        return answer;
    }
    if (name == "getfiles")
        return GetFiles({words.begin() + 1, words.end()});
    return std::nullopt;
}

std::string ShareClient::Share(const std::string& album, const std::string& message,
                               const std::vector<std::string>& recipients)
{
    // A new session for each command keeps recipients from carrying over. An unreadable recipient
    // returns before anything is shared.
    CQuickShareSession session(*this, m_uploads, &m_settings);
    session.SetAlbum(album);
    for (const std::string& word : recipients) {
        const std::optional<ShareRecipient> row = Recipient(word);
        if (!row)
            return "error recipient " + word;
        (void)session.AddRecipient(*row);
    }
    // The member confirms the share when asked.
    m_view.Script({kPromptYes});
    const bool shared = session.Share(message, false, kAllowedImagesPerAlbum) == CQuickShareSession::Result::Shared;
    return Prompts(shared ? "ok shared" : "ok stopped");
}

std::string ShareClient::GetFiles(const std::vector<std::string>& files)
{
    // The queue is made on the first call and then reused without looking up the transfer manager
    // again. After "error session" nothing is kept, so a later call tries afresh.
    if (!m_downloads) {
        auto* const transfers = dynamic_cast<CTransferManager*>(CurrentInstance<ITransferManager>::Get());
        if (transfers == nullptr)
            return "error session";
        m_downloads = std::make_unique<CTransferDownloadQueue>(*transfers);
        m_downloadsScope.emplace(*m_downloads);
    }
    return Prompts(DownloadFiles(files) ? "ok 1" : "ok 0");
}

std::string ShareClient::Prompts(std::string answer)
{
    for (const Prompt& prompt : m_view.shown)
        answer += " " + std::to_string(prompt.stringId);
    // Cleared so that the next answer lists only its own prompts.
    m_view.shown.clear();
    return answer;
}

std::string ShareClient::History()
{
    // The invitations window as the member opens it, and the rows it shows.
    CInviteHistTreeDlg dialog(nullptr);
    dialog.InitDialog();
    dialog.show();
    QCoreApplication::processEvents();
    CTreeListTree& tree = dialog.Tree()->GetTree();
    int shown = 0;
    // The iterator also visits children, but a row under a collapsed parent has an empty rectangle
    // and is not counted. Two top rows, one expanded over three children, give "ok 2 5".
    for (QTreeWidgetItemIterator row(&tree); *row != nullptr; ++row) {
        if (!tree.visualItemRect(*row).isEmpty())
            ++shown;
    }
    return "ok " + std::to_string(tree.topLevelItemCount()) + " " + std::to_string(shown);
}

} // namespace tulk::test
