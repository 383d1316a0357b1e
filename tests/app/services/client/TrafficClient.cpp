/*
 * Answers three commands over the running session. The two upload commands go through the one
 * hosted-upload pool, and the job name that the first returns is what the second takes. The window
 * command builds a temporary dialog over the session's managers, waits for its rows to fill, saves
 * its picture and reads the status column back. Any other line gives nothing, which leaves it to
 * the sign-in client.
 */
#include "tests/app/services/client/TrafficClient.h"

#include "core/runtime/CurrentInstance.h"
#include "media/MediaStreamMgr.h"
#include "tests/support/WaitFor.h"
#include "transfers/ITransferManager.h"
#include "transfers/TransferManager.h"
#include "transfers/hosted/HostedUploadRequest.h"
#include "transfers/hosted/HostedUploadThreadPool.h"
#include "transfers/windows/ManageTrafficDlg.h"
#include "ui/controls/TreeListCtrl.h"
#include "ui/controls/UiTheme.h"

#include <QApplication>
#include <QString>
#include <QTreeWidgetItem>

#include <algorithm>
#include <cstddef>
#include <sstream>
#include <vector>

namespace tulk::test {

namespace {

constexpr int kStatusColumn = 3;
// This is also the order of the fields in the traffic answer, so moving an entry changes what a
// reader of the answer sees.
constexpr CManageTrafficDlg::Group kGroups[] = {CManageTrafficDlg::Downloads, CManageTrafficDlg::DownStreams,
                                                CManageTrafficDlg::Invites, CManageTrafficDlg::Uploads,
                                                CManageTrafficDlg::UpStreams};

// The group's rows of transfers (the placeholder is none).
std::vector<QTreeWidgetItem*> TransferRows(const CManageTrafficDlg& dialog, CManageTrafficDlg::Group group)
{
    std::vector<QTreeWidgetItem*> rows;
    QTreeWidgetItem* const parent = dialog.GetGroupRow(group);
    for (int i = 0; i < parent->childCount(); ++i) {
        if (!dialog.IsPlaceholder(parent->child(i)))
            rows.push_back(parent->child(i));
    }
    return rows;
}

} // namespace

std::optional<std::string> TrafficClient::Run(const std::string& line)
{
    // Words split at white space, so a path or album name with a space in it is cut there; a
    // missing word stays empty.
    std::istringstream words(line);
    std::string name;
    std::string argument;
    words >> name >> argument;
    if (name == "invite") {
        std::string albumName;
        words >> albumName;
        return Invite(argument, albumName);
    }
    if (name == "invited")
        return Invited(argument);
    if (name == "traffic")
        return Traffic(argument);
    return std::nullopt;
}

std::string TrafficClient::Invite(const std::string& file, const std::string& albumName)
{
    HostedUploadRequest request;
    request.albumName = albumName;
    return "ok " + HostedUploadThreadPool::GetInstance().StartUpload({file}, request);
}

std::string TrafficClient::Invited(const std::string& job)
{
    HostedUploadJobStatus status;
    // A state is told only for an ended job; the second lookup merely chooses between the two
    // errors.
    if (HostedUploadThreadPool::GetInstance().GetFinishedJob(job, status))
        return "ok " + std::to_string(status.state);
    return HostedUploadThreadPool::GetInstance().GetActiveJob(job, status) ? "error active" : "error unknown";
}

std::string TrafficClient::Traffic(const std::string& path)
{
    // The window over what the program's frame hands it.
    CManageTrafficDlg::Sources sources;
    // The cast gives null both when no manager is current and when the current one is of another
    // class, so one test below covers both.
    sources.transfers = dynamic_cast<CTransferManager*>(CurrentInstance<ITransferManager>::Get());
    sources.streams = GetMediaStreamMgr();
    sources.invites = &HostedUploadThreadPool::GetInstance();
    sources.settings = &m_settings;
    if (sources.transfers == nullptr)
        return "error session";
    GetUiTheme().Init();
    CManageTrafficDlg dialog(sources, nullptr);
    dialog.InitDialog();
    dialog.show();
    dialog.resize(720, 560);
    // The streamed files' names are answered by the database a moment later.
    const bool named = WaitFor([&] {
        // Nothing else runs the event loop during the wait, so each check handles the pending
        // events itself; groups without rows pass at once.
        QApplication::processEvents();
        for (const auto group : {CManageTrafficDlg::DownStreams, CManageTrafficDlg::UpStreams}) {
            for (QTreeWidgetItem* row : TransferRows(dialog, group)) {
                if (dialog.GetList(group)->GetItemData(row)->GetCellText(0).empty())
                    return false;
            }
        }
        return true;
    });
    if (!named)
        return "error names";
    if (!dialog.grab().save(QString::fromStdString(path)))
        return "error save";
    std::string answer = "ok ";
    for (const auto group : kGroups) {
        if (group != kGroups[0])
            answer += "|";
        std::vector<std::string> cells;
        for (QTreeWidgetItem* row : TransferRows(dialog, group))
            cells.push_back(dialog.GetList(group)->GetItemData(row)->GetCellText(kStatusColumn));
        // Sorting keeps the answer independent of the order of the rows. Cells "b" and "a" in the
        // first group, with the others empty, give "ok a,b||||".
        std::sort(cells.begin(), cells.end());
        for (std::size_t i = 0; i < cells.size(); ++i)
            answer += (i == 0 ? "" : ",") + cells[i];
    }
    return answer;
}

} // namespace tulk::test
