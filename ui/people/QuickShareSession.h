#pragma once

#include "ui/people/ShareRecipient.h"

#include <string>
#include <vector>

class CLiveOption;
class IHostedInviteUploader;
class IQuickShareHost;

// What the quick share dialog holds apart from its controls: the recipient
// rows in their order, the album, the remembered message, and "Share!"'s
// checks in their order before the share operation runs. Runs on the UI
// thread and waits for the database.
class CQuickShareSession {
public:
    CQuickShareSession(IQuickShareHost& host, IHostedInviteUploader& uploads, CLiveOption* settings);

    // Preselects the album and keeps it as "LastSelectedAlbumGuid".
    void SetAlbum(const std::string& albumGuid);
    const std::string& Album() const { return m_album; }
    // The album chooser over "LastSelectedAlbumGuid"; true when the member
    // chose an album, which then becomes the session's.
    bool ChooseAlbum();

    // Adds a row unless one is listed for the same address (e-mail, letter
    // case ignored) or GUID; the row's place once sorted, or -1 when it was
    // listed already. Rows are kept as the list shows them: addresses, then
    // contacts, then groups, each by name ignoring letter case. A contact
    // row notes whether the contact is online now.
    int AddRecipient(ShareRecipient row);
    // Deletes the rows (indexes into Recipients()); the row to select
    // afterwards: the one before the last deleted, the first when that was
    // the top, -1 when the list is empty.
    int RemoveRecipients(std::vector<int> rows);
    const std::vector<ShareRecipient>& Recipients() const { return m_rows; }
    // The key a row is listed under: the address of an e-mail row, the GUID
    // of the others.
    static const std::string& Key(const ShareRecipient& row);
    // The place of the row listed under the key, or -1.
    int Place(const std::string& key) const;

    // The remembered message (the stored message "0001") and whether the
    // member asked to keep it ("KeepShareMessage").
    void LoadMessage(std::string& message, bool& remember) const;

    enum class Result {
        Shared,
        // A check failed or the member stepped back: the dialog stays open.
        Stopped,
    };
    // "Share!": keeps (or forgets) the message, then checks recipients,
    // album, an empty album, the profile, the confirmation for the album's
    // kind, and runs the share operation with the capacity given.
    Result Share(const std::string& message, bool remember, int allowedImagesPerAlbum);

    // The pictures of the rows, in the order of the list's images.
    enum RowImage { kOnlineContact, kOfflineContact, kGroup, kEmail };
    static RowImage Image(const ShareRecipient& row);

    // The order of the rows: a prefix for the kind ("1" addresses, "2"
    // contacts, "3" groups) and the name.
    static std::string SortKey(const ShareRecipient& row);

private:
    bool Lists(const ShareRecipient& row) const;
    bool HasProfile() const;
    bool ConfirmAlbumKind();

    IQuickShareHost& m_host;
    IHostedInviteUploader& m_uploads;
    CLiveOption* m_settings;
    std::string m_album;
    std::vector<ShareRecipient> m_rows;
};
