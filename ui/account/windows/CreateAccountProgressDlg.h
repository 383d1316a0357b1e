#pragma once

#include "ui/account/windows/AccountServerDlg.h"

#include <string>
#include <vector>

// "Creating Account...": asks the server to make the wanted account once
// the network directory is fetched. IDOK with the new GUID in the account
// (or without one when the directory stopped the flow), kNameTaken with the
// names the server suggests, IDCANCEL when the server refused (the member
// has been told why) or the member cancelled.
class CCreateAccountProgressDlg : public CAccountServerDlg {
public:
    // `directory` as the base dialog takes it.
    CCreateAccountProgressDlg(const AccountRecord& wanted, INetworkDirectoryFetcher* directory, QWidget* parent);

    const std::vector<std::string>& GetSuggestedNames() const { return m_suggested; }

    static constexpr int kTemplateId = 14136;
    static constexpr int kNameTaken = 101;

protected:
    bool OnInitDialog() override;
    void OnFetchOver() override;
    void OnReply(int result, const csm::message* reply) override;
    void OnNotice(const std::string& text, bool continueFlag) override;

private:
    void Fail(std::string text);

    std::vector<std::string> m_suggested;
};
