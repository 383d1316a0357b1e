/*
 * Checks three ways in which text and files from other people enter the program: chat messages cut
 * into tokens, vCard files read into address records, and chat invitations with a picture. Each
 * check works on raw input bytes and returns an empty text when all rules hold, or else the first
 * rule broken. The chat check tests the tokenizer against its own simple idea of addresses and
 * emoticons. The invitation check runs a real chat session between a host that does nothing
 * outside the process and a view that collects pictures.
 */
#include "fuzz/bodies/people/PeopleFuzzBodies.h"

#include "core/crypto/Base64.h"
#include "core/settings/LiveOption.h"
#include "fuzz/bodies/MemoryFile.h"
#include "imaging/thumbnails/AlbumThumbnails.h"
#include "platform/image/Bitmap32.h"
#include "protocol/PeerChatMessages.h"
#include "ui/people/AddressBookEntries.h"
#include "ui/people/ChatSession.h"
#include "ui/people/ChatTokenizer.h"
#include "ui/people/VCardReader.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string_view>

namespace {

// The first emoticon text that starts the rest, empty when none does.
std::string_view EmoticonStarting(std::string_view rest)
{
    // The order of the table decides when one emoticon's text begins another's: the earlier entry
    // is found.
    const auto found = std::find_if(ChatEmoticons().begin(), ChatEmoticons().end(),
                                    [&](const ChatEmoticon& emoticon) { return rest.starts_with(emoticon.text); });
    return found == ChatEmoticons().end() ? std::string_view() : found->text;
}

bool IsAlphanumeric(char c)
{
    // ASCII only, whatever the locale: a byte of a longer UTF-8 character counts as neither letter
    // nor digit.
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The length of the address a link piece may be: a prefix and at least one
// character that is not blank.
bool StartsAddress(std::string_view rest)
{
    for (std::string_view prefix : {"http://", "https://", "ftp://", "www."})
        if (rest.starts_with(prefix) && rest.size() > prefix.size() && !IsBlank(rest[prefix.size()]))
            return true;
    return false;
}


} // namespace

// Tokenizes the body and checks each piece by its kind. The pieces joined in order must equal the
// body, so no byte may be lost, added or moved.
std::string FuzzChatBody(const std::uint8_t* data, std::size_t size)
{
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    std::string joined;
    // Any kind but Text will do here, so that a leading text piece does not count as the second in
    // a row.
    ChatToken::Kind previous = ChatToken::Kind::Link;
    for (const ChatToken& token : TokenizeChatBody(body)) {
        if (token.text.empty())
            return "an empty piece";
        switch (token.kind) {
        case ChatToken::Kind::Text:
            if (previous == ChatToken::Kind::Text)
                return "two text pieces in a row";
            for (std::size_t at = 0; at < token.text.size(); ++at) {
                // The pieces before this one are already in joined, so its size gives this piece's
                // place in the body. The rest runs to the end of the body, past this piece, so an
                // address or emoticon cut apart by a piece boundary is found too.
                const std::size_t start = joined.size() + at;
                const std::string_view rest = body.substr(start);
                if (StartsAddress(rest))
                    return "a text piece holds an address";
                // An emoticon's text stays text only where a letter or digit
                // touches it, as in a time or a word.
                const std::string_view face = EmoticonStarting(rest);
                // With ":)" in the table, the body "ok:)" has it at position 2 with a 'k' before
                // it, so it is touched and may stay text; in "ok :)" a blank stands before it and
                // it may not. At the body's start or end there is no neighbour on that side.
                const bool touched = (start > 0 && IsAlphanumeric(body[start - 1])) ||
                                     (face.size() < rest.size() && IsAlphanumeric(rest[face.size()]));
                if (!face.empty() && !touched)
                    return "a text piece holds an emoticon that stands alone";
            }
            break;
        case ChatToken::Kind::Emoticon: {
            const auto known = std::find_if(ChatEmoticons().begin(), ChatEmoticons().end(),
                                            [&](const ChatEmoticon& e) { return e.text == token.text; });
            // The text must match a table entry exactly, and the piece must carry that entry's
            // bitmap.
            if (known == ChatEmoticons().end() || known->bitmap != token.bitmap)
                return "an emoticon the tokenizer does not know";
            break;
        }
        case ChatToken::Kind::Link: {
            if (!StartsAddress(token.text) || std::any_of(token.text.begin(), token.text.end(), IsBlank))
                return "a link that is no address";
            const std::optional<std::string> address = ChatLinkAddress(token.text);
            if (address && !address->starts_with("http://") && !address->starts_with("https://"))
                return "a link opens an address of another scheme";
            if (!address && !token.text.starts_with("ftp://"))
                return "a web link opens nothing";
            break;
        }
        }
        previous = token.kind;
        joined += token.text;
    }
    return joined == body ? "" : "the pieces do not give the body back";
}

// Reads the same bytes twice, once straight through the parser and once as a file through the
// address book import, and holds the records against the parsed entries.
std::string FuzzVCardFile(const std::uint8_t* data, std::size_t size)
{
    const MemoryFile file(data, size);
    const std::vector<EmailListEntry> read = CVCardReader::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    std::map<std::string, EmailAddressRecord> records;
    // The import must return 1 for whatever bytes the file holds, even none.
    if (AddWabEntriesToMap(records, file.Path()) != 1)
        return "a vCard file could not be read";
    for (const auto& entry : records) {
        // A named reference, not a structured binding: the lambda below captures it.
        const std::string& key = entry.first;
        if (entry.second.Address() != key)
            return "a record is filed under another address";
        if (key.find('@') == std::string::npos)
            return "a record's address has no @";
        // The record's address must equal a parsed one in full, not a part of it. The reverse is
        // not asked: a parsed entry without a record passes.
        if (std::none_of(read.begin(), read.end(), [&](const EmailListEntry& given) { return given.address == key; }))
            return "a record's address is not one the file gave whole";
    }
    for (const EmailListEntry& entry : read)
        if (entry.address.find('@') == std::string::npos)
            return "the reader kept an address without @";
    return "";
}

namespace {

// The conversation's surroundings: a signed-in user talking to one contact.
class QuietChatHost : public IChatSessionHost {
public:
    bool IsSignedIn() override { return true; }
    std::optional<ChatContact> Contact() override { return ChatContact{"Contact", "0001"}; }
    void SendChatText(const std::string&) override {}
    void SendTypingNotice() override {}
    void SendChatInvite(const ccm::SendChatInvite&) override {}
    void ShowMessage(unsigned) override {}
    void BrowseToAlbum(const std::string&) override {}
    void BrowseToFile(const std::string&, const std::string&) override {}
    void OpenWebAddress(const std::string&) override {}
    std::string DisplayFileName(const std::string& name) override { return name; }
    bool IsForeground() override { return true; }
    void PlayChatSound() override {}
    // Decoded in place, as a host without a window decodes it.
    void DecodeInvitePicture(std::string jpeg, std::uint64_t maxPixels,
                             std::function<void(std::shared_ptr<const Bitmap32>)> done) override
    {
        // The callback runs before this returns, so the check can look at the view right after
        // ShowInvite. A picture that does not decode is handed on as null.
        auto picture = std::make_shared<Bitmap32>();
        if (!DecodeJpegToBitmap(jpeg.data(), static_cast<int>(jpeg.size()), *picture, maxPixels))
            picture.reset();
        done(std::move(picture));
    }
};

// Keeps the pictures the conversation shows.
class PictureView : public IChatView {
public:
    // Only pictures still in the conversation are kept, so those of a cleared history are not
    // checked.
    void HistoryCleared() override { pictures.clear(); }
    void RunAppended(const ChatRun& run) override
    {
        if (run.kind == ChatRun::Kind::Picture)
            pictures.push_back(run.picture);
    }
    void StatusTextChanged() override {}
    void ContactRefreshed() override {}

    std::vector<std::shared_ptr<const Bitmap32>> pictures;
};

} // namespace

// Builds an invitation from byte 0 and the bytes after it, shows it in a new session, and checks
// what the transcript and the view hold afterwards.
std::string FuzzChatInvite(const std::uint8_t* data, std::size_t size)
{
    static constexpr const char* kKinds[] = {"0001", "0009", "0002", "0003"};
    if (size < 1)
        return "";
    // Byte 0 holds the choices: bit 0 the direction, bit 1 the rating, bits 2-3 the content type,
    // bit 4 the Base64 step. 0x1D gives an incoming invitation with rating "0001", type "0003"
    // (index 3) and encoded data.
    const bool incoming = (data[0] & 1) != 0;
    ccm::SendChatInvite invite;
    invite.ContentType = kKinds[(data[0] >> 2) & 3];
    invite.ContentName = "shared";
    invite.ContentGUID = std::string(32, 'F');
    invite.ContentRating = (data[0] & 2) != 0 ? "9999" : "0001";
    // With bit 4 set the remaining bytes are encoded here and so form the picture data itself.
    // Without it they stand as the encoded text, which lets malformed Base64 through to the
    // session.
    if ((data[0] & 16) != 0) {
        if (!Base64EncodeToString(data + 1, size - 1, invite.ContentData))
            return "";
    } else {
        invite.ContentData.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    }
    CLiveOption settings;
    settings.RegisterDWORD("ChatTimestamp", "Application", 0, false);
    settings.RegisterDWORD("ShowAdultContent", "Images", 0, false);
    settings.RegisterString("ScreenName", "Profile", "", false);
    settings.RegisterString("Username", "Profile", "user", false);
    // The settings, host and view are declared before the session that is given them, so they are
    // destroyed after it.
    QuietChatHost host;
    PictureView view;
    CChatSession session(std::string(32, 'B'), host, view, settings);
    session.Start();
    // Counted after Start, so that anything Start itself writes is not taken for the invitation.
    const std::size_t before = session.Transcript().size();
    const bool shown = session.ShowInvite(invite, incoming);
    // Refusing an invitation is allowed, but it must leave the transcript at the same length.
    if (!shown)
        return session.Transcript().size() == before ? "" : "a refused invitation was shown";
    // An invitation may be shown without a picture, and then there is nothing to check. A picture
    // entry that is null is a fault, and a side of exactly kMaxInviteSide still passes.
    for (const auto& picture : view.pictures) {
        if (!picture || picture->IsEmpty() || picture->Width() > CChatSession::kMaxInviteSide
            || picture->Height() > CChatSession::kMaxInviteSide)
            return "an invitation's picture is empty or beyond the thumbnail side";
    }
    return "";
}
