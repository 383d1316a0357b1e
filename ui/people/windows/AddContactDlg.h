#pragma once

#include "core/live/RefCounted.h"
#include "ui/controls/VadroDlg.h"
#include "ui/people/ContactFindSession.h"

#include <cstdint>
#include <memory>
#include <vector>

class CLiveEvent;
class CLiveOption;
class CVadroListCtrl;
namespace platform {
struct Message;
class QtMessageTarget;
}

// "Find and add contacts": searches the server's member directory by e-mail
// address or by name, lists the members found and adds the chosen one to the
// contact list. The answer comes on the dialog's reply event as message
// 1025; once closed it hears nothing more.
class CAddContactDlg : public CVadroDlg {
public:
    static constexpr int kTemplateId = 5103;
    static constexpr std::uint32_t kReplyMessage = 1025;
    static constexpr int kByEmail = 4139;
    static constexpr int kByName = 4140;
    static constexpr int kOnlineOnly = 4193;
    static constexpr int kPublicOnly = 4194;
    static constexpr int kPickAddress = 4183;
    static constexpr int kSearchText = 4071;
    static constexpr int kFind = 4024;
    static constexpr int kStatus = 4175;
    static constexpr int kResults = 4160;
    static constexpr int kAddSelected = 4018;
    static constexpr int kProfile = 2150;
    static constexpr int kEmailInvite = 12106;

    CAddContactDlg(QWidget* parent, CLiveOption* settings);
    ~CAddContactDlg() override;
    CAddContactDlg(const CAddContactDlg&) = delete;
    CAddContactDlg& operator=(const CAddContactDlg&) = delete;

    CVadroListCtrl& Results() const { return *m_results; }
    QString StatusText() const;
    bool SearchPending() const { return m_session.Pending(); }

    void OnFind();
    void OnAddSelected();
    void OnPickAddress();
    void done(int result) override;

protected:
    bool OnInitDialog() override;
    QWidget* CreateDlgItem(const DlgItemTemplate& item) override;

private:
    void OnMessage(const platform::Message& message);
    void OnSearchReply(int result, const csm::message* request, const csm::message* reply);
    void OnProfile();
    void UpdateControls();
    void SetStatus(unsigned stringId);
    void ShowError(const std::string& text);
    const FoundPeer* SelectedPeer() const;

    CLiveOption* m_settings;
    CContactFindSession m_session;
    CVadroListCtrl* m_results = nullptr;
    // The row's record, by the index kept in the row.
    std::vector<FoundPeer> m_found;
    bool m_closed = false;
    RefPtr<CLiveEvent> m_event;
    std::shared_ptr<platform::QtMessageTarget> m_target;
};
