/*
 * Words the decode failure notice by whether a stored path can be read, and asks it through the
 * prompter.
 */
#include "transfers/ShowDecodeFailedMessage.h"

#include "core/settings/Prompt.h"
#include "core/settings/Prompter.h"
#include "core/text/StringIds.h"
#include "database/dispatch/DbCall.h"
#include "database/files/LocalPathCmds.h"

#include <utility>

namespace {

void AskDecodeFailed(const std::string& path)
{
    Prompt prompt;
    prompt.kind = PromptKind::Notice;
    prompt.stringId = IDS_DECODE_FAILED;
    if (!path.empty()) {
        prompt.stringId = IDS_DECODE_FAILED_FILE;
        prompt.args = {path};
    }
    (void)AskPrompt(prompt);
}

} // namespace

void ShowDecodeFailedMessage(const std::string& fileGuid, std::function<bool(std::function<void()>)> post)
{
    // Captures the guid by value, since the command can run after the caller has returned. A
    // failed read yields an empty path, which selects the short notice.
    const auto readPath = [fileGuid](CLiveDB& database) {
        std::string path;
        CGetFilenameFromGuidCmd read(fileGuid, &path);
        return read.Execute(database) != 0 ? path : std::string();
    };
    if (fileGuid.empty() || !DB_CallThen(readPath, std::move(post), AskDecodeFailed))
        AskDecodeFailed({});
}
