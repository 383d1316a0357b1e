#pragma once

#include "core/runtime/CurrentInstance.h"
#include "core/settings/LiveOption.h"
#include "netcore/NetworkApplication.h"

#include <string>

namespace tulk::test {

// The application as the options dialog sees it: the user's settings of a
// session, signed in or not ("OnlineStatus"), made current while it lives.
class OptionsSession : public INetworkApplication {
public:
    explicit OptionsSession(CLiveOption& settings);

    void SetSignedIn(bool signedIn);

    CLiveOption* UserSettings() override { return &m_settings; }
    CLiveOption* GlobalSettings() override { return nullptr; }
    CLiveEvent* GetEvent(NetEvent) override { return nullptr; }
    void DispatchPeerRequest(const std::string&, ccm::message&, ccm::message&, int) override {}
    void HandleInviteAction(const scm::Action&) override {}
    void HandleInviteRecipientStatus(const scm::InviteRecipientStatus&) override {}
    void AddServerMessageToInbox(const std::string&, const std::string&, const std::string&, const std::string&,
                                 const std::string&) override
    {
    }
    void ShowServerMessage(const std::string&) override {}
    void DownloadRelayedPackage(const scm::RelayedPackage&) override {}
    void StorePeerProfile(const std::string&, const csm::GetPeerProfileResponse&) override {}
    void StorePeerAvatarList(const std::string&, const csm::GetPeerAvatarListResponse&) override {}
    int StorePublicSearchResults(const std::string&, const csm::PublicSearchResponse&) override { return 0; }
    void SetCollectionMessage(const std::string&, unsigned) override {}
    void RemovePrePopulatedEntries() override {}
    void AddPrePopulatedEntry(const std::string&, bool, const std::string&) override {}
    void ExpandRosterNode() override {}
    void IndexPublicAlbumFiles() override {}

private:
    CLiveOption& m_settings;
    CurrentInstance<INetworkApplication>::Scope m_current{*this};
};

} // namespace tulk::test
