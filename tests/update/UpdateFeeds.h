#pragma once

#include <string>

namespace tulk::test {

// Product GUIDs of the update tests, written as the feeds write them.
inline constexpr const char* kGuidA = "{AAAAAAAA-0000-4000-8000-000000000001}";
inline constexpr const char* kGuidB = "{BBBBBBBB-0000-4000-8000-000000000002}";

// Pieces of an update feed, nested as the feed nests them.
std::string Feed(const std::string& products);
std::string Product(const std::string& guid, const std::string& state, const std::string& requirementLists,
                    const std::string& offers);
// An offer with title `title` ("T"), free, premium and default descriptions
// ("<title> free" ...), an icon, a licence at http://license/<locale> and a
// download of 1000 bytes at http://download/<locale>, unless the extra
// attributes say otherwise.
std::string Offer(const std::string& locale, const std::string& version, const std::string& mandatory = "false",
                  const std::string& title = "T", const std::string& extra = "",
                  const std::string& download = "");
// An OR list of one AND list per requirement text ("guid,state,installed,minVersion").
std::string OrList(const std::string& name, const std::string& requirements);

} // namespace tulk::test
