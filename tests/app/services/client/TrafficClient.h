#pragma once

#include <optional>
#include <string>

class CLiveOption;

namespace tulk::test {

// What the sign-in client adds for the transfers window's demonstration:
// hosted uploads started by command, and the window itself over the
// session's transfer manager, stream manager and hosted-upload pool, drawn
// offscreen into a picture file.
//     invite <file> <album name>   starts a hosted upload of the file; "ok <job>"
//     invited <job>                "ok <state>" once the job ended, else "error active"
//     traffic <png path>           opens the window, lets its rows settle and
//                                  grabs it; "ok" and each group's status cells
//                                  in text order ("|" between groups, "," between
//                                  rows)
class TrafficClient {
public:
    explicit TrafficClient(CLiveOption& settings) : m_settings(settings) {}

    // The answer of a line this client knows; nothing for any other.
    std::optional<std::string> Run(const std::string& line);

private:
    std::string Invite(const std::string& file, const std::string& albumName);
    std::string Invited(const std::string& job);
    std::string Traffic(const std::string& path);

    CLiveOption& m_settings;
};

} // namespace tulk::test
