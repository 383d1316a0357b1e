/*
 * Runs the file check on the progress dialog's thread, passing cancel requests in and step counts
 * out through the shared GenericProgressState.
 */
#include "ui/albums/windows/VerifyAlbumFilesWork.h"

#include "core/text/StringIds.h"
#include "core/text/TextFormat.h"
#include "core/threads/PPL_Thread.h"
#include "ui/albums/AlbumFileCheck.h"
#include "ui/controls/GenericProgressState.h"

#include <string>
#include <vector>

void VerifyAlbumFiles(PPL_Thread* self, void* state)
{
    GenericProgressState& progress = *static_cast<GenericProgressState*>(state);
    auto* const guids = static_cast<std::vector<std::string>*>(progress.userValue);
    if (!guids) {
        progress.cancel = 1;
        progress.done = 1;
        delete self;
        return;
    }
    const int failed = VerifyAlbumFileList(
        *guids, [&] { return progress.cancel.load() != 0; },
        [&](int position, int range) { progress.ShowStep(IDS_FILES_VERIFIED, position, range); });
    if (failed > 0) {
        // One of one shows a full bar beside the failure message, whatever the last step reported.
        progress.maximum = 1;
        progress.position = 1;
        std::string text;
        if (LoadFormatString(text, IDS_FILES_FAILED_VALIDATION, failed))
            progress.SetStatusText(text);
        // With done left at 0 the dialog stays up, so the member can read the count before
        // pressing OK.
        progress.done = 0;
        progress.showOk = 1;
    } else {
        progress.done = 1;
    }
    delete self;
}
