#include "ui/people/EmailAddress.h"

#include "core/settings/Prompt.h"
#include "core/settings/Prompter.h"
#include "core/text/StringIds.h"

bool IsValidEmailAddress(const std::string& text)
{
    if (text.find_first_of(",;:\t\n\r /\\") != std::string::npos)
        return false;
    const std::size_t at = text.find('@');
    const std::size_t dot = text.rfind('.');
    if (at == std::string::npos || at == 0 || dot == std::string::npos)
        return false;
    return dot >= at + 2 && dot + 1 < text.size();
}

bool ValidateEmailAddress(const std::string& text)
{
    if (IsValidEmailAddress(text))
        return true;
    (void)ShowInvalidEmailMessage();
    return false;
}

int ShowInvalidEmailMessage()
{
    (void)AskPrompt({IDS_INVALID_EMAIL_ADDRESS, {}, std::string(), PromptKind::Notice});
    return 0;
}
