#pragma once

#include "ui/controls/SizeableVadroDlg.h"

#include <QPixmap>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CLiveOption;
class CMediaStreamMgr;
class CSizerBar;
class CTransferManager;
class CTreeListCtrl;
class HostedUploadThreadPool;
class QTimer;
class QTreeWidgetItem;
namespace platform {
class QtCallQueue;
}

// "Manage Transfers": every whole-file download and upload, media stream and
// hosted upload of the member, refreshed twice a second, with cancelling one
// row or a whole group, clearing finished rows and blocking the member at
// the other end. The transfers belong to their managers; the window keeps
// only its rows. It never waits for the database: the names of streamed
// files and the blocking are asked for and answered later.
class CManageTrafficDlg : public CSizeableVadroDlg {
public:
    // Where the rows come from; a missing manager shows an empty group.
    struct Sources {
        CTransferManager* transfers = nullptr;
        CMediaStreamMgr* streams = nullptr;
        HostedUploadThreadPool* invites = nullptr;
        // Keeps the answers of the cancel-all questions.
        CLiveOption* settings = nullptr;
    };

    // The five groups: the first two in the download list, the rest below.
    enum Group { Downloads, DownStreams, Invites, Uploads, UpStreams, kGroupCount };

    static constexpr int kTemplateId = 16035;
    static constexpr int kDownloadList = 12492;
    static constexpr int kUploadList = 12493;
    static constexpr int kBlockDownloadUser = 12455;
    static constexpr int kClearDownloads = 12456;
    static constexpr int kCancelDownload = 12457;
    static constexpr int kBlockUploadUser = 12458;
    static constexpr int kClearUploads = 12459;
    static constexpr int kCancelUpload = 12460;
    static constexpr int kSizerBar = 59728;
    static constexpr int kRefreshTimer = 1234;
    // The first cell's value of a group's "No current ..." row.
    static constexpr std::int64_t kPlaceholderRowTag = 0x504844;
    static constexpr int kSpeedColumn = 2;

    CManageTrafficDlg(const Sources& sources, QWidget* parent);
    ~CManageTrafficDlg() override;

    // The time left at the rate, rounded to the nearest second, as
    // "hours:minutes:seconds" with the hours counted past a day; empty
    // without a rate.
    static std::string TimeRemainingText(double rate, std::int64_t remaining);

    // The refresh timer's tick: all five groups.
    void OnTimer(int id);
    void Refresh(Group group);

    CTreeListCtrl* GetList(Group group) const;
    QTreeWidgetItem* GetGroupRow(Group group) const { return m_groups[group]; }
    // The transfer id a row shows; empty for a row of no transfer.
    std::string IdOfItem(Group group, QTreeWidgetItem* item) const;
    // Whether the row's values came from a finished list.
    static bool IsFinishedRow(const QTreeWidgetItem* item);
    bool IsPlaceholder(QTreeWidgetItem* item) const;

    // The buttons' commands, on the selected row of the list.
    void CancelSelected(bool downloadList);
    void ClearCompletedDownloads();
    void ClearCompletedUploads();
    void BlockUser(bool downloadList);
    // Cancels every active transfer and stream whose peer is the user.
    void CancelTransfersOfUser(const std::string& userGuid);

    bool OnWinMgr(int id, LayoutNotify& notify) override;

protected:
    bool OnInitDialog() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Row {
        QTreeWidgetItem* item = nullptr;
        // Cleared once a finished value was written: the row stays as it is.
        bool live = true;
    };
    using RowMap = std::map<std::string, Row>;
    struct RowValues;

    void InitList(CTreeListCtrl& list, int id, const std::array<unsigned, 5>& titles, const std::array<Group, 3>& groups,
                  int groupCount);
    bool IsDownloadGroup(Group group) const { return group == Downloads || group == DownStreams; }
    RowMap& MapOf(Group group) { return IsDownloadGroup(group) ? m_downloadRows : m_uploadRows; }
    const RowMap& MapOf(Group group) const { return IsDownloadGroup(group) ? m_downloadRows : m_uploadRows; }
    // The ids of the group's transfers that are under way.
    std::set<std::string> ActiveIds(Group group) const;
    // The ids the group shows now, active and finished.
    std::set<std::string> CollectIds(Group group) const;
    // Copies one transfer's values from its manager; false when it is
    // neither active nor finished.
    bool ReadValues(Group group, const std::string& id, RowValues& values) const;
    void AddRow(Group group, const std::string& id, const RowValues& values);
    void WriteCells(Group group, const std::string& id, QTreeWidgetItem* item, const RowValues& values);
    void UpdatePlaceholder(Group group);
    // The selected row's group, or nothing (kGroupCount) for no selection.
    Group SelectedGroup(bool downloadList, QTreeWidgetItem*& item) const;
    void CancelGroup(Group group);
    void CancelOne(Group group, const std::string& id);
    // The peer at the other end of a transfer row of the group; empty when
    // it has none.
    std::string PeerOf(Group group, const std::string& id) const;
    void ClearFinished(Group group, const std::vector<std::string>& ids);
    // The name of a streamed file: known, or asked of the database once.
    std::string StreamFileName(const std::string& fileGuid);
    void OnStreamFileName(const std::string& fileGuid, const std::string& name);
    void UpdateCommandState();
    // The download list's height, kept across resizes once it was laid out.
    void RememberDownloadHeight();

    Sources m_sources;
    CSizerBar* m_sizerBar = nullptr;
    std::vector<QPixmap> m_images;
    CTreeListCtrl* m_downloadList = nullptr;
    CTreeListCtrl* m_uploadList = nullptr;
    std::array<QTreeWidgetItem*, kGroupCount> m_groups{};
    std::array<bool, kGroupCount> m_expanded{};
    RowMap m_downloadRows;
    RowMap m_uploadRows;
    // The file each stream row shows (by the stream's key), for the names
    // that come back later.
    std::map<std::string, std::string> m_streamFiles;
    std::map<std::string, std::string> m_fileNames;
    std::set<std::string> m_namesAsked;
    int m_downloadHeight = -1;
    QTimer* m_timer = nullptr;
    std::unique_ptr<platform::QtCallQueue> m_calls;
};
