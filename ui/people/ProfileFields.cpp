/*
 * Moves profile data between its stored forms and the protocol: the avatar's thumbnail as bytes,
 * upload source or MD5, and single fields as elements to send or as values received. Outgoing
 * fields keep "no value" apart from an empty text, while incoming ones treat a missing key as
 * empty. The functions keep no state between calls; results go to the caller's arguments, options
 * or columns.
 */
#include "ui/people/ProfileFields.h"

#include "core/crypto/Crypto.h"
#include "core/settings/LiveOption.h"
#include "database/tables/DBField.h"
#include "database/thumbnails/ThumbnailCmds.h"
#include "imaging/thumbnails/AlbumThumbnails.h"
#include "netcore/directory/MemoryDataSource.h"
#include "protocol/ProfileMessages.h"

#include <cstdint>
#include <vector>

namespace {

// Looks up with find, because operator[] would need a map it may insert into. The caller cannot
// tell a missing key from one with an empty value.
std::string ValueOf(const ProfileMap& profile, const std::string& key)
{
    const auto value = profile.find(key);
    return value != profile.end() ? value->second : std::string();
}

} // namespace

bool GetOwnAvatarThumbnail(CLiveOption& settings, std::string& bytes)
{
    std::string avatar;
    if (settings.GetStdString("AvatarFileGUID", avatar) == 0 || avatar.empty())
        return false;
    // The bytes land in a local block first, so a failed read leaves the caller's string as it
    // was.
    std::vector<std::uint8_t> block;
    if (!GetFileThumbnail(avatar, block))
        return false;
    bytes.assign(block.begin(), block.end());
    return true;
}

std::unique_ptr<MemoryDataSource> CreateOwnAvatarSource(CLiveOption& settings)
{
    std::string bytes;
    if (!GetOwnAvatarThumbnail(settings, bytes))
        return nullptr;
    // The source must own a copy, which the last argument asks for: the local string is gone once
    // this returns.
    return std::make_unique<MemoryDataSource>(bytes.data(), static_cast<int>(bytes.size()), true);
}

std::string ReadStoredThumbnail(const std::string& fileGuid)
{
    std::vector<std::uint8_t> bytes;
    // The command runs directly on the calling thread and fills the vector through the pointer, so
    // the vector has to outlive Execute. Any result but 1 counts as no thumbnail.
    CGetDBThumbFromFileGuidCmd read(fileGuid, &bytes);
    return read.Execute() == 1 ? std::string(bytes.begin(), bytes.end()) : std::string();
}

bool ComputeThumbnailMD5(const std::string& fileGuid, std::string& md5)
{
    std::vector<std::uint8_t> bytes;
    if (!GetFileThumbnail(fileGuid, bytes))
        return false;
    return ComputeMD5Hex(bytes.data(), bytes.size(), md5);
}

std::unique_ptr<csm::SetProfileValue> NewProfileValue(const std::string& field, std::optional<std::string> value)
{
    auto element = std::make_unique<csm::SetProfileValue>();
    element->Field = field;
    element->Value = std::move(value);
    return element;
}

std::unique_ptr<csm::SetProfileValue> NewProfileValueFromOption(CLiveOption& settings, const std::string& optionName,
                                                                const std::string& field)
{
    std::string text;
    // An empty option is sent like an unreadable one, with nullopt rather than an empty text, so
    // this path never sends an empty Value.
    if (settings.GetStdString(optionName, text) == 0 || text.empty())
        return NewProfileValue(field, std::nullopt);
    return NewProfileValue(field, std::move(text));
}

void SetOptionFromProfileMap(const ProfileMap& profile, const std::string& key, CLiveOption& settings,
                             const std::string& optionName)
{
    // A key the profile lacks overwrites the option's earlier text with an empty one; nothing is
    // merged.
    settings.SetString(optionName, ValueOf(profile, key), false);
}

void UpdateFieldFromProfileMap(const ProfileMap& profile, const std::string& key, CTextField& field, bool& changed)
{
    const std::string value = ValueOf(profile, key);
    // An equal value returns before the flag is touched, so one flag can gather several calls: if
    // the second of three fields differs, it is true after the third.
    if (value == field.GetValue())
        return;
    field.SetValue(value);
    changed = true;
}
