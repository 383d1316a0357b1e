#include "transfers/ShowDecodeFailedMessage.h"

#include "core/settings/Prompt.h"
#include "core/settings/Prompter.h"
#include "core/text/StringIds.h"
#include "database/files/LocalPathFrontEnd.h"

void ShowDecodeFailedMessage(const std::string& fileGuid)
{
    Prompt prompt;
    prompt.kind = PromptKind::Notice;
    prompt.stringId = IDS_DECODE_FAILED;
    std::string path;
    if (!fileGuid.empty() && DB_GetFilenameFromGuid(fileGuid, path)) {
        prompt.stringId = IDS_DECODE_FAILED_FILE;
        prompt.args = {path};
    }
    (void)AskPrompt(prompt);
}
