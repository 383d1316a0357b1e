#pragma once

#include "core/Dispatcher.h"

#include <string>

class CLiveImageDescriptor;

// A picture dispatcher: the command dispatcher (an unnamed pool thread, queue
// "<IM_DISPATCHER>") with the base worker, which needs no transactions. The
// program has a local one (decoding of the user's files and thumbnails); its
// commands carry the cull key of the window that asked for them. Posting,
// culling and stopping are the functions shared by every dispatcher.
class ImageDispatch : public Dispatcher {
public:
    ImageDispatch();

    // True when a queued command (not the one running) produces the image
    // the descriptor names; false while not running and for null.
    [[nodiscard]] bool DispatchHasImageRequest(const CLiveImageDescriptor* descriptor) const;
};

// The local image dispatcher of the open profile (CUserSession makes it
// current); null while no profile is open.
ImageDispatch* GetImageDispatch();
bool StartImageDispatch();
// Barrier on the local image dispatcher: returns when every command queued on
// it before the call has run. False without waiting when the barrier could
// not be queued (HasFailed then says so).
bool SyncImageDispatch();
// For a window that closes with picture work queued under its key: drops
// that work and returns once the command that may be running has finished
// and the database has run what that work posted to it.
void CancelImageJobsAndWait(const std::string& key);
