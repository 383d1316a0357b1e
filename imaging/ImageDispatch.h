#pragma once

#include "core/threads/Dispatcher.h"

#include <string>

class CLiveImageDescriptor;

// A picture dispatcher: the command dispatcher (an unnamed pool thread, queue
// "<IM_DISPATCHER>") with the base worker, which needs no transactions. The
// program has two: the local one decodes the user's files into thumbnails
// and previews, its commands carrying the cull key of the window that asked
// for them; the remote one runs the pulls of pictures from other members, so
// that a slow peer never holds up local thumbnails. Posting (refused, and a
// command handed over freed, once stopped), culling and stopping are the
// functions shared by every dispatcher.
class ImageDispatch : public Dispatcher {
public:
    ImageDispatch();

    // True when a queued command (not the one running) produces the image
    // the descriptor names; false while not running and for null.
    [[nodiscard]] bool DispatchHasImageRequest(const CLiveImageDescriptor* descriptor) const;
};

// The remote image dispatcher: the same machinery, current under its own type.
class RemoteImageDispatch : public ImageDispatch {
};

// The local and the remote image dispatcher of the open profile
// (CUserSession makes them current); null while no profile is open.
ImageDispatch* GetImageDispatch();
RemoteImageDispatch* GetRemoteImageDispatch();
// Starts the local dispatcher, then the remote one when there is one; false
// as soon as one fails.
bool StartImageDispatch();
// Barrier on the local image dispatcher: returns when every command queued on
// it before the call has run. False without waiting when the barrier could
// not be queued (HasFailed then says so).
bool SyncImageDispatch();
// For a window that lets go of its collection with picture work queued under
// its key: drops that work from the local dispatcher without waiting. A
// command already running finishes; it tells the collection only while the
// collection is registered.
void CancelImageJobs(const std::string& key);
