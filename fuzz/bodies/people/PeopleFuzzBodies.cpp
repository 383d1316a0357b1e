#include "fuzz/bodies/people/PeopleFuzzBodies.h"

#include "ui/people/AddressBookEntries.h"
#include "ui/people/ChatTokenizer.h"
#include "ui/people/VCardReader.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string_view>

namespace {

bool StartsEmoticon(std::string_view rest)
{
    return std::any_of(ChatEmoticons().begin(), ChatEmoticons().end(),
                       [&](const ChatEmoticon& emoticon) { return rest.starts_with(emoticon.text); });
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

// The bytes as a file that has a path and no place on the disk.
class MemoryFile {
public:
    MemoryFile(const std::uint8_t* data, std::size_t size) : m_fd(memfd_create("fuzz", MFD_CLOEXEC))
    {
        for (std::size_t at = 0; m_fd >= 0 && at < size;) {
            const ssize_t written = write(m_fd, data + at, size - at);
            if (written <= 0)
                break;
            at += static_cast<std::size_t>(written);
        }
    }
    ~MemoryFile()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    std::string Path() const { return "/proc/self/fd/" + std::to_string(m_fd); }

private:
    int m_fd;
};

} // namespace

std::string FuzzChatBody(const std::uint8_t* data, std::size_t size)
{
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    std::string joined;
    ChatToken::Kind previous = ChatToken::Kind::Link;
    for (const ChatToken& token : TokenizeChatBody(body)) {
        if (token.text.empty())
            return "an empty piece";
        switch (token.kind) {
        case ChatToken::Kind::Text:
            if (previous == ChatToken::Kind::Text)
                return "two text pieces in a row";
            for (std::size_t at = 0; at < token.text.size(); ++at) {
                const std::string_view rest = body.substr(joined.size() + at);
                if (StartsEmoticon(rest) || StartsAddress(rest))
                    return "a text piece holds an emoticon or an address";
            }
            break;
        case ChatToken::Kind::Emoticon: {
            const auto known = std::find_if(ChatEmoticons().begin(), ChatEmoticons().end(),
                                            [&](const ChatEmoticon& e) { return e.text == token.text; });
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

std::string FuzzVCardFile(const std::uint8_t* data, std::size_t size)
{
    const MemoryFile file(data, size);
    const std::vector<EmailListEntry> read = CVCardReader::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    std::map<std::string, EmailAddressRecord> records;
    if (AddWabEntriesToMap(records, file.Path()) != 1)
        return "a vCard file could not be read";
    for (const auto& entry : records) {
        // A named reference, not a structured binding: the lambda below captures it.
        const std::string& key = entry.first;
        if (entry.second.Address() != key)
            return "a record is filed under another address";
        if (key.find('@') == std::string::npos)
            return "a record's address has no @";
        if (std::none_of(read.begin(), read.end(), [&](const EmailListEntry& given) { return given.address == key; }))
            return "a record's address is not one the file gave whole";
    }
    for (const EmailListEntry& entry : read)
        if (entry.address.find('@') == std::string::npos)
            return "the reader kept an address without @";
    return "";
}
