#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

class CLiveOption;
class CTextField;
class MemoryDataSource;
namespace csm {
class SetProfileValue;
}

// A profile as received: field name to value text.
using ProfileMap = std::map<std::string, std::string>;

// The own avatar's stored picture (the thumbnail of the option
// "AvatarFileGUID"); false when no avatar is set or no bytes came back.
bool GetOwnAvatarThumbnail(CLiveOption& settings, std::string& bytes);
// The same as upload data: a private copy of the bytes; null when there are
// none.
std::unique_ptr<MemoryDataSource> CreateOwnAvatarSource(CLiveOption& settings);
// The thumbnail bytes stored in the thumbnail database for the file (an
// avatar's picture); empty when there are none. Runs on the database
// thread (through DB_CallThen), so that windows never wait for it.
std::string ReadStoredThumbnail(const std::string& fileGuid);
// The MD5 of the file's thumbnail bytes as 32 lower-case hex digits; false
// when no thumbnail can be had.
bool ComputeThumbnailMD5(const std::string& fileGuid, std::string& md5);

// A profile field to send; without a value the element has no Value at all,
// which the server tells apart from an empty one.
std::unique_ptr<csm::SetProfileValue> NewProfileValue(const std::string& field, std::optional<std::string> value);
// The same with the text of a string option; an empty or unreadable option
// sends no Value.
std::unique_ptr<csm::SetProfileValue> NewProfileValueFromOption(CLiveOption& settings, const std::string& optionName,
                                                                const std::string& field);

// The option takes the profile's value of the key, or the empty text when
// the profile lacks it.
void SetOptionFromProfileMap(const ProfileMap& profile, const std::string& key, CLiveOption& settings,
                             const std::string& optionName);
// The column takes the profile's value of the key (empty when absent); a
// value that differs sets changed, which is never cleared here.
void UpdateFieldFromProfileMap(const ProfileMap& profile, const std::string& key, CTextField& field, bool& changed);
