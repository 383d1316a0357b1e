#pragma once

#include "ui/people/ShareHelperHost.h"
#include "ui/people/windows/QuickSharePickers.h"

class IFrameServices;
class QWidget;

// The share helper's windows in the program: the frame's sign-in state and
// prompt, the suggest-add dialog with the album dialog or the folder scan
// behind it, the quick share dialog over the hosted-upload job pool, and its
// e-mail and contact pickers, and the options dialog's profile pages.
class CAppShareHelperHost : public IShareHelperHost, public IQuickSharePickers {
public:
    CAppShareHelperHost(IFrameServices& services, QWidget* parent)
        : m_services(services), m_parent(parent)
    {
    }

    bool IsSignInInProgress() override;
    bool IsOnline() override;
    bool ConfirmSignIn() override;
    void SignIn() override;
    std::string SuggestAddAlbum() override;
    bool RunQuickShare(const std::string& albumGuid, const std::vector<ShareRecipient>& recipients) override;

    std::vector<ShareRecipient> PickEmailRecipients(QWidget* parent) override;
    std::vector<ShareRecipient> PickContacts(QWidget* parent) override;
    bool ShowProfileOptions(QWidget* parent) override;

private:
    IFrameServices& m_services;
    QWidget* m_parent;
};
