/*
 * Gives code that needs a network application one whose methods do nothing. It keeps no state, so
 * calls may come in any order and leave nothing behind to check. A test that wants to see a call,
 * or to feed settings in, overrides that method in a derived class.
 */
#pragma once

#include "netcore/shared/NetworkApplication.h"

#include <string>

namespace tulk::test {

// An application that has no settings, no events and ignores every call;
// tests derive from it and give it what their code reads.
class NullNetworkApplication : public INetworkApplication {
public:
    // This and the next two return null, so code that uses the result without a check needs an
    // override.
    CLiveOption* UserSettings() override { return nullptr; }
    CLiveOption* GlobalSettings() override { return nullptr; }
    CLiveEvent* GetEvent(NetEvent) override { return nullptr; }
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
    // The result is 0 however many entries the response holds.
    int StorePublicSearchResults(const std::string&, const csm::PublicSearchResponse&) override { return 0; }
    void SetCollectionMessage(const std::string&, unsigned) override {}
    void RemovePrePopulatedEntries() override {}
    void AddPrePopulatedEntry(const std::string&, bool, const std::string&) override {}
    void ExpandRosterNode() override {}
    void IndexPublicAlbumFiles() override {}
    void AnnouncePublicFiles() override {}
    void AnnounceNewPublicFiles() override {}
};

} // namespace tulk::test
