/*
 * Holds the state behind a quick share, the sorted recipient rows and the album, and runs the
 * checks that lead up to the share operation. Rows enter through AddRecipient, which refuses
 * duplicates and sorts again, so an index from an earlier call may be stale afterwards. Share
 * works through that state from top to bottom: it stores the message, stops at the first check
 * that fails, and starts CAlbumShareOperation at the very end. The settings pointer may be null;
 * the options are then neither read nor written.
 */
#include "ui/people/QuickShareSession.h"

#include "core/settings/LiveOption.h"
#include "core/settings/Prompt.h"
#include "core/settings/Prompter.h"
#include "core/text/GuidKeyLess.h"
#include "core/text/StringIds.h"
#include "database/albums/AlbumCmds.h"
#include "database/albums/AlbumContents.h"
#include "database/albums/AlbumTree.h"
#include "database/dispatch/DbCall.h"
#include "database/dispatch/RecordCmds.h"
#include "database/inbox/InboxCmds.h"
#include "database/tables/LiveDB.h"
#include "database/inbox/InboxFrontEnd.h"
#include "database/tables/AlbumFlags.h"
#include "database/tables/Tables.h"
#include "netcore/requests/OnlineStatus.h"
#include "ui/people/AlbumShareOperation.h"
#include "ui/people/QuickShareHost.h"
#include "ui/people/ShareHelper.h"

#include <algorithm>
#include <optional>
#include <strings.h>
#include <utility>

namespace {

// The stored message the quick share keeps between shares.
constexpr const char* kKeptMessage = "0001";

bool SameAddress(const std::string& a, const std::string& b)
{
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

} // namespace

CQuickShareSession::CQuickShareSession(IQuickShareHost& host, IHostedInviteUploader& uploads, CLiveOption* settings)
    : m_host(host), m_uploads(uploads), m_settings(settings)
{
}

void CQuickShareSession::SetAlbum(const std::string& albumGuid)
{
    m_album = albumGuid;
    if (m_settings != nullptr)
        m_settings->SetString("LastSelectedAlbumGuid", albumGuid, false);
}

bool CQuickShareSession::ChooseAlbum()
{
    std::string last;
    if (m_settings != nullptr)
        (void)m_settings->GetString("LastSelectedAlbumGuid", last);
    const std::string chosen = m_host.ChooseAlbum(last);
    // A cancelled chooser leaves both m_album and the stored option as they were.
    if (chosen.empty())
        return false;
    SetAlbum(chosen);
    return true;
}

std::string CQuickShareSession::SortKey(const ShareRecipient& row)
{
    // The digit in front outranks the name: a contact "Ann" gives "2Ann" and sorts after an
    // address row "Zoe" with "1Zoe".
    switch (row.kind) {
    case ShareRecipientKind::Email:
        return "1" + row.name;
    case ShareRecipientKind::Contact:
        return "2" + row.name;
    case ShareRecipientKind::Group:
        break;
    }
    return "3" + row.name;
}

CQuickShareSession::RowImage CQuickShareSession::Image(const ShareRecipient& row)
{
    switch (row.kind) {
    case ShareRecipientKind::Email:
        return kEmail;
    case ShareRecipientKind::Group:
        return kGroup;
    case ShareRecipientKind::Contact:
        break;
    }
    return row.online ? kOnlineContact : kOfflineContact;
}

bool CQuickShareSession::Lists(const ShareRecipient& row) const
{
    // E-mail rows match only e-mail rows, by address, since they have no GUID to compare. Contacts
    // and groups are compared by GUID alone, whichever of the two kinds they are.
    return std::any_of(m_rows.begin(), m_rows.end(), [&row](const ShareRecipient& listed) {
        if (row.kind == ShareRecipientKind::Email || listed.kind == ShareRecipientKind::Email)
            return row.kind == listed.kind && SameAddress(row.email, listed.email);
        return SameGuidKey(row.guid, listed.guid);
    });
}

const std::string& CQuickShareSession::Key(const ShareRecipient& row)
{
    return row.kind == ShareRecipientKind::Email ? row.email : row.guid;
}

int CQuickShareSession::Place(const std::string& key) const
{
    const auto place = std::find_if(m_rows.begin(), m_rows.end(),
                                    [&key](const ShareRecipient& listed) { return Key(listed) == key; });
    return place == m_rows.end() ? -1 : static_cast<int>(place - m_rows.begin());
}

int CQuickShareSession::AddRecipient(ShareRecipient row)
{
    if (Lists(row))
        return -1;
    if (row.kind == ShareRecipientKind::Contact)
        row.online = IsContactOnline(row.guid);
    // Copied before the move below, which leaves row without a usable key. The sort may put the
    // new row anywhere, so its place is looked up by this key.
    const std::string addedKey = Key(row);
    m_rows.push_back(std::move(row));
    // Rows whose sort keys are equal keep the order in which they were added.
    std::stable_sort(m_rows.begin(), m_rows.end(), [](const ShareRecipient& a, const ShareRecipient& b) {
        return strcasecmp(SortKey(a).c_str(), SortKey(b).c_str()) < 0;
    });
    return Place(addedKey);
}

int CQuickShareSession::RemoveRecipients(std::vector<int> rows)
{
    // Sorted and without duplicates, the indexes can be erased from the highest down, so that each
    // erase leaves the lower ones valid. A duplicate would otherwise delete a second, unrelated
    // row.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    int last = -1;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        if (*it < 0 || *it >= static_cast<int>(m_rows.size()))
            continue;
        m_rows.erase(m_rows.begin() + *it);
        last = std::max(last, *it);
    }
    if (m_rows.empty())
        return -1;
    // No index named an existing row, so nothing was deleted and the first row is selected.
    if (last < 0)
        return 0;
    // The row before the last one deleted, as the list counted before.
    const int removedBefore = static_cast<int>(std::count_if(rows.begin(), rows.end(), [last](int r) { return r < last; }));
    // Turns the old index into one that counts only the remaining rows. With five rows and {1, 3}
    // deleted, last is 3 and removedBefore is 1, so 3 - 1 - 1 gives 1, the row that was at 2.
    // Deleting row 0 alone gives -1, which the clamp raises to 0.
    return std::clamp(last - 1 - removedBefore, 0, static_cast<int>(m_rows.size()) - 1);
}

void CQuickShareSession::LoadMessage(std::string& message, bool& remember) const
{
    std::string text;
    int exists = 0;
    // The caller's text stays in message when no stored one exists, whereas remember is
    // overwritten in every case.
    if (DB_GetMsg(kKeptMessage, &text, &exists) != 0 && exists != 0)
        message = text;
    std::uint32_t keep = 0;
    remember = m_settings != nullptr && m_settings->GetDWORD("KeepShareMessage", keep) != 0 && keep != 0;
}

bool CQuickShareSession::HasProfile() const
{
    if (m_settings == nullptr)
        return false;
    // One filled-in field is enough to count as a profile.
    for (const char* name : {"UserEmail", "UserURL", "UserCity", "UserCountry", "UserBio"}) {
        std::string text;
        if (m_settings->GetString(name, text) != 0 && !text.empty())
            return true;
    }
    // For these two a stored 0 counts as not set, like an empty text above.
    for (const char* name : {"UserGender", "UserBirthdaySet"}) {
        std::uint32_t value = 0;
        if (m_settings->GetDWORD(name, value) != 0 && value != 0)
            return true;
    }
    std::string avatar;
    return m_settings->GetString("AvatarFileGUID", avatar) != 0 && !avatar.empty();
}

bool CQuickShareSession::ConfirmAlbumKind()
{
    struct AlbumKind {
        std::string name;
        bool isPublic = false;
    };
    // Only the name and the public flag leave the database command. The prompts below come after
    // it has ended, so the command doesn't wait for the member's answer.
    const std::optional<AlbumKind> album = DB_Call([guid = m_album](CLiveDB& database) -> std::optional<AlbumKind> {
        CT_AlbumInfo record;
        CGetAlbumInfoFromAlbumGuidCmd read(guid, &record);
        if (read.Execute(database) == 0 || !SameGuidKey(record.AlbumGUID.GetValue(), guid))
            return std::nullopt;
        return AlbumKind{record.AlbumName.GetValue(), IsPublicAlbum(&record)};
    }).value_or(std::nullopt);
    if (!album)
        return false;
    if (album->isPublic)
        return CShareHelper::UploadPublicCheck(album->name);
    CT_AlbumInfo top;
    // A private album below another one is confirmed with two names, its own and that of the
    // top-level album.
    if (DB_FindTopLevelAlbum(m_album, &top) != 0)
        return CShareHelper::UploadPrivateCheckSub(album->name, top.AlbumName.GetValue());
    return CShareHelper::UploadPrivateCheck(album->name);
}

CQuickShareSession::Result CQuickShareSession::Share(const std::string& message, bool remember,
                                                     int allowedImagesPerAlbum)
{
    // The message is kept, or forgotten, even when the share goes no further.
    if (m_settings != nullptr)
        m_settings->SetDWORD("KeepShareMessage", remember ? 1 : 0, false);
    // One command: the old message out, the new one (row and text) in.
    (void)DB_Call([remember, &message](CLiveDB& database) {
        const CT_Msg old;
        CSimpleDeleteCmd forget(&old, &old.Sequence, kKeptMessage);
        // The new message is added only once the old one is gone, as both use the sequence "0001".
        if (forget.Execute(database) == 0 || !remember)
            return false;
        CT_Msg kept;
        kept.Sequence.SetValue(kKeptMessage);
        CSimpleAddCmd insert(&kept);
        CUpdateMsgCmd store(kKeptMessage, message);
        return insert.Execute(database) == 1 && store.Execute(database) == 1;
    });

    if (m_rows.empty()) {
        (void)AskPrompt({IDS_SHARE_NO_RECIPIENTS, {}, {}, PromptKind::Notice});
        return Result::Stopped;
    }
    // Asked only when no album is set yet; on success the chooser has filled m_album, which the
    // steps below read.
    if (m_album.empty() && !ChooseAlbum()) {
        (void)AskPrompt({IDS_SHARE_NO_ALBUM, {}, {}, PromptKind::Notice});
        return Result::Stopped;
    }
    if (!DB_AlbumHasFiles(m_album) &&
        !AskYes({IDS_SHARE_EMPTY_ALBUM, {}, "SharingEmptyAlbumWarning", PromptKind::Question}))
        return Result::Stopped;
    std::uint32_t profileCheck = 1;
    // The question comes only when the option is stored, is not 0 and the profile is empty. Any
    // answer but Yes lets the share go on; after Yes, leaving the profile pages without saving
    // stops it.
    if (m_settings != nullptr && m_settings->GetDWORD("UploadProfileCheck", profileCheck) != 0 && profileCheck != 0 &&
        !HasProfile() && AskPrompt({IDS_PROFILE_NOT_SET, {}, {}, PromptKind::NoProfile}) == kPromptYes &&
        !m_host.ShowProfileOptions())
        return Result::Stopped;
    if (!ConfirmAlbumKind())
        return Result::Stopped;
    CAlbumShareOperation share(m_uploads, m_album, m_rows, message, allowedImagesPerAlbum);
    return share.ShareAlbum() == ShareOutcome::Shared ? Result::Shared : Result::Stopped;
}
