#include "ui/people/EmailAddress.h"

bool IsValidEmailAddress(const std::string& text)
{
    if (text.find_first_of(",;:\t\n\r /\\") != std::string::npos)
        return false;
    const std::size_t at = text.find('@');
    const std::size_t dot = text.rfind('.');
    return at != std::string::npos && at > 0 && dot != std::string::npos && dot >= at + 2 && dot + 1 < text.size();
}
