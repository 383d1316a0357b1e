#pragma once

#include "ui/controls/VadroDlg.h"
#include "ui/people/InviteHistorySession.h"

#include <QPixmap>

#include <map>
#include <memory>
#include <string>
#include <vector>

class CStaticThumbPreview;
class CTreeListCtrl;
class QPlainTextEdit;
class QTreeWidgetItem;

namespace platform {
class MessageTarget;
struct Message;
} // namespace platform

// "History": the album invitations the member sent, a row per batch with a
// row per recipient below it, following the invitation notices live. The
// records and texts are the invitation history session's.
class CInviteHistTreeDlg : public CVadroDlg {
public:
    explicit CInviteHistTreeDlg(QWidget* parent);
    ~CInviteHistTreeDlg() override;

    static constexpr int kTemplateId = 14146;
    static constexpr int IDC_TREE = 4181;
    static constexpr int IDC_MESSAGE = 4070;
    static constexpr int IDC_CLEAR_HISTORY = 2038;
    static constexpr int IDC_CLEAR_SELECTED = 2040;
    static constexpr int IDC_PREVIEW = 15018;

    CTreeListCtrl* Tree() const { return m_tree; }
    // The selected batch's album; null when the program has no previews.
    CStaticThumbPreview* Preview() const;
    // The row of a batch (BatchGUID) or a recipient (InviteGUID); null when
    // it has none.
    QTreeWidgetItem* RowOf(const std::string& guid) const;
    // A click on the status cell of a row, as the control reports it.
    void OnCellClicked(int column, QTreeWidgetItem* item);

protected:
    bool OnInitDialog() override;
    QWidget* CreateDlgItem(const DlgItemTemplate& item) override;
    void done(int result) override;

private:
    QTreeWidgetItem* AddRow(const InviteHistoryRow& row, QTreeWidgetItem* parent);
    void LoadBatches();
    void OnRowChosen(QTreeWidgetItem* item);
    void ExpandBatch(QTreeWidgetItem* item);
    void ShowDetails(QTreeWidgetItem* item);
    // An empty GUID clears the preview.
    void ShowAlbum(const std::string& albumGuid);
    void OpenWebAlbum(QTreeWidgetItem* item);
    void OnClearHistory();
    void OnMessage(const platform::Message& message);
    void Unsubscribe();
    bool IsBatchRow(QTreeWidgetItem* item) const;
    QPlainTextEdit* Message() const;

    CInviteHistorySession m_session;
    CTreeListCtrl* m_tree = nullptr;
    std::vector<QPixmap> m_images;
    std::map<std::string, QTreeWidgetItem*> m_rows;
    std::map<QTreeWidgetItem*, std::string> m_guids;
    std::shared_ptr<platform::MessageTarget> m_window;
    // Selection and expansion are ignored while these are set.
    bool m_initialising = false;
    bool m_closing = false;
};
