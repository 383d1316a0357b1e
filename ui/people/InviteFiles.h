#pragma once

#include <cstddef>
#include <string>

class CLiveOption;
namespace Misc {
class EmailInvite;
}

// Invitation files (".zro") that a member saved from an e-mail and opened
// with the program, and the one that came with the installation. They come
// from outside: a file with a document type declaration (and so with any
// entity), over 1 MiB or not of the invitation format is refused whole, an
// invitation whose GUIDs are not 32 hex digits or whose kind is not "0000"
// or "0001" is passed over, and every text is cut to its column. Run on the UI thread; each step waits for its
// database command.

inline constexpr std::size_t kMaxInviteFileBytes = 1u << 20;

// What opening a file did; the caller shows message 6226 for ownInvite.
struct InviteFileOutcome {
    bool read = false;      // the file was an invitation package
    int added = 0;          // inbox items announced
    bool ownInvite = false; // an invitation of this very client's
};

// Each invitation of the file, in order, into the inbox (AddEmailInviteItem).
InviteFileOutcome OpenInviteFile(const std::string& path);
// One invitation into the inbox, announced as invitations are; nothing for
// a blocked sender, hidden adult content, this client's own invitation
// (answered ownInvite) or one from this machine. True when announced.
bool AddEmailInviteItem(const Misc::EmailInvite& invite, bool& ownInvite);
// The installation's invitation, before a profile is chosen: its first
// invitation's sender into the Global options "InviteSenderUsername" and
// "InviteSenderAlias". False when the file is refused or holds none.
bool ReadInitialInvite(const std::string& path, CLiveOption& globalSettings);
