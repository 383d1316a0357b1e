#pragma once

#include "ui/controls/VadroDlg.h"
#include "ui/people/QuickShareCapacity.h"
#include "ui/people/QuickShareHost.h"
#include "ui/people/QuickShareSession.h"

#include <QIcon>

#include <array>
#include <memory>
#include <string>
#include <vector>

class CLiveOption;
class CStaticThumbPreview;
class CVadroListCtrl;
class IHostedInviteUploader;
class IQuickSharePickers;
class QCheckBox;
class QPlainTextEdit;

namespace platform {
class MessageTarget;
}

// "Share": the member shares one album with contacts, groups and e-mail
// addresses and an optional message. The rows, the album and "Share!"'s
// checks are the quick share session's; the capacity is asked on a worker
// when the dialog opens. It ends with IDOK after a share.
class CQuickShareDlg : public CVadroDlg, private IQuickShareHost {
public:
    CQuickShareDlg(QWidget* parent, IQuickSharePickers& pickers, IHostedInviteUploader& uploads,
                   CLiveOption* settings, CQuickShareCapacity::Query capacityQuery = CQuickShareCapacity::QueryServer);
    ~CQuickShareDlg() override;

    // Preselects the album and keeps it as "LastSelectedAlbumGuid".
    void SetAlbum(const std::string& albumGuid);
    // A contact or group listed before the dialog runs.
    void SetRecipient(const ShareRecipient& row);

    static constexpr int kTemplateId = 14110;
    // The group frames round the three steps.
    static constexpr int IDC_STEP_RECIPIENTS = 4085;
    static constexpr int IDC_STEP_ALBUM = 4086;
    static constexpr int IDC_STEP_MESSAGE = 4087;
    static constexpr int IDC_RECIPIENTS = 4108;
    static constexpr int IDC_ADD_EMAIL = 4202;
    static constexpr int IDC_ADD_CONTACTS = 4174;
    static constexpr int IDC_REMOVE = 4150;
    static constexpr int IDC_BROWSE_ALBUM = 12107;
    static constexpr int IDC_ALBUM_PATH = 12116;
    static constexpr int IDC_MESSAGE = 4070;
    static constexpr int IDC_REMEMBER = 4037;
    static constexpr int IDC_SHARE = 12108;
    static constexpr int IDC_PREVIEW = 15018;

    // The album's files; null when the program has no previews.
    CStaticThumbPreview* Preview() const;

protected:
    bool OnInitDialog() override;
    QWidget* CreateDlgItem(const DlgItemTemplate& item) override;

private:
    std::string ChooseAlbum(const std::string& preselected) override;
    bool ShowProfileOptions() override;

    CVadroListCtrl* List() const;
    QPlainTextEdit* Message() const;
    QCheckBox* Remember() const;
    // Lists the rows again, with the rows under the keys selected.
    void ShowRows(const std::vector<std::string>& selected);
    void AddRows(const std::vector<ShareRecipient>& rows);
    void OnRemove();
    void OnBrowse();
    void OnShare();
    void ShowAlbum();
    void EnableRemove();

    IQuickSharePickers& m_pickers;
    CLiveOption* m_settings;
    CQuickShareSession m_session;
    CQuickShareCapacity m_capacity;
    CQuickShareCapacity::Query m_capacityQuery;
    std::shared_ptr<platform::MessageTarget> m_window;
    // The keys of the rows listed before the dialog opened, selected as it opens.
    std::vector<std::string> m_selectAtOpening;
    // By CQuickShareSession::RowImage.
    std::array<QIcon, 4> m_images;
};
