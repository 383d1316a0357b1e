#pragma once

#include "ui/controls/VadroDlg.h"

#include <QIcon>
#include <QImage>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CT_InBox;
struct InboxSenderState;
class CVadroListCtrl;
class IInboxDlgHost;
class QTreeWidgetItem;
namespace platform {
class QtMessageTarget;
}

// "Inbox": one row per inbox item, newest first, the selected item's text
// and a hint of what a double click does; Mark as Read, Ignore Sender,
// Options, Clear Inbox. While it is open the inbox-open flag is set, so new
// items come as rows ("INBOX_UPDATE_NOTIFICATION") instead of a sound.
class CNewInboxDlg : public CVadroDlg {
public:
    static constexpr int kTemplateId = 5126;
    static constexpr int kList = 4114;
    static constexpr int kText = 4077;
    static constexpr int kCommentText = 4078;
    static constexpr int kPicture = 4096;
    static constexpr int kSeparator = 12160;
    static constexpr int kHint = 12166;
    static constexpr int kMarkRead = 12146;
    static constexpr int kIgnoreSender = 2041;
    static constexpr int kOptions = 2067;
    static constexpr int kClear = 10041;

    CNewInboxDlg(IInboxDlgHost& host, QWidget* parent = nullptr);
    ~CNewInboxDlg() override;

    CVadroListCtrl& List() const { return *m_list; }
    QString HintText() const;
    // The row's record; null for an index out of range.
    CT_InBox* RecordAt(int row) const;

    // The handlers of the double click and the buttons.
    void ActivateInboxItem(int row);
    void MarkSelectedRead();
    void IgnoreSelectedSender();
    void ClearInbox();
    void ShowOptions();

    void done(int result) override;

protected:
    bool OnInitDialog() override;
    QWidget* CreateDlgItem(const DlgItemTemplate& item) override;

private:
    void LoadInbox();
    // The record's row, filled; null for a hidden item (the record is dropped).
    QTreeWidgetItem* MakeRow(std::unique_ptr<CT_InBox> record);
    void FillRow(QTreeWidgetItem& row, const InboxSenderState& sender, bool fresh);
    // The row alone selected; nothing for an index out of range.
    void SelectRow(int row);
    void UpdateInboxButtons();
    void OnSelectionChanged();
    void ShowInboxItemHint(const CT_InBox& item);
    // The commented file's thumbnail, when the program has previews; it
    // shows when it comes.
    void ShowCommentPicture(const CT_InBox& item);
    void SetCommentPicture(std::optional<QImage> thumbnail);
    void RefreshInboxRowImage(int row);
    void OnMessage(std::uint32_t message);
    void OnInboxUpdate(const std::string& uniGuid);
    void OnContactStatusChange(const std::string& contact, bool cameOnline);
    void Unsubscribe();

    IInboxDlgHost& m_host;
    CVadroListCtrl* m_list = nullptr;
    std::vector<std::unique_ptr<CT_InBox>> m_records;
    bool m_loading = false;
    std::array<QIcon, 8> m_icons;
    std::optional<QImage> m_commentPicture;
    // The file the comment picture shows.
    std::string m_commentFile;
    std::shared_ptr<platform::QtMessageTarget> m_target;
};
