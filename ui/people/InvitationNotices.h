#pragma once

#include <optional>
#include <string>

class CT_ContactBaseInfo;
namespace ccm {
class ContactAction;
class UserAction;
}
namespace scm {
class InviteExpiryNotification;
class InviteFailureNotification;
class InvitePublishNotification;
class InviteRecipientStatus;
class InviteViewNotification;
class PeerInvite;
}

// The server's invitation notices and the contacts' action notices. Each
// changes the main database first (one command per change, read and written
// together so that two notices never count from the same stale row) and
// then fires "INVITE_UPDATE_NOTIFICATION" for an open history window. The
// server notices run on the server-response thread, the peer notices on the
// core's workers; never on the database thread. Each handler answers 1.

int HandlePeerInviteAction(const scm::PeerInvite& invite);
int HandleInviteViewNotice(const scm::InviteViewNotification& notice);
int HandleInviteFailureNotice(const scm::InviteFailureNotification& notice);
int HandleInviteExpiryNotice(const scm::InviteExpiryNotification& notice);
int HandleRecipientStatus(const scm::InviteRecipientStatus& status);
int HandleInvitePublishNotice(const scm::InvitePublishNotification& notice);
int HandleUserActionNotice(const std::string& sender, const ccm::UserAction& action);
int HandleContactActionNotice(const std::string& sender, const ccm::ContactAction& action);

// BatchStatus "0000" unless the batch is in "1003" or "1004"; false when
// there is no such batch.
bool MarkBatchFailed(const std::string& batchGuid);
bool MarkBatchExpired(const std::string& batchGuid);
// BatchStatus "0002" and the web address; the batch's InviteType, nothing
// when there is no such batch.
std::optional<std::string> MarkBatchPublished(const std::string& batchGuid, const std::string& webUrl);
// The recipient's delivery status: "0000" one more delivery, "0001" sending
// again, "0002" failed (-99); other codes write nothing.
void ApplyRecipientStatus(const std::string& inviteGuid, const std::string& status, const std::string& time,
                          const std::string& message);
// Every member recipient of the batch who is a contact becomes an invited one.
void ConfirmBatchContacts(const std::string& batchGuid);
void ConfirmInvitedContact(const CT_ContactBaseInfo& contact);
// One hosted web album more of the kind: "0001" private, any other public.
// A kind with none remaining counts nothing.
void CountPublishedAlbum(const std::string& inviteType);
// The recipient's web views (or acceptances in the client) one more, its
// activity date the time, and the first claimer kept.
void CountInviteWebView(const std::string& inviteGuid, const std::string& time, const std::string& claimer);
void CountInviteClientView(const std::string& inviteGuid, const std::string& time, const std::string& claimer);
// "INVITE_UPDATE_NOTIFICATION" ("SCA_InviteViewNotification", InviteGUID, time).
void FireInviteViewNotice(const std::string& time, const std::string& inviteGuid);
