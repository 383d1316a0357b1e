#pragma once

#include "platform/image/Bitmap32.h"

#include <memory>
#include <string>

class CLiveEvent;
class CLiveThumbObject;
class CT_FileInfo;
class Clock;

// One file's picture at a requested size and rotation for the viewers: from
// the media file cache (on the caller's thread up to 1024 x 768 pixels, a
// larger one decoded on a thread of its own), else decoded from the local
// file or pulled from the member who owns it on a thread of its own per
// request. Progress is reported on the caller's result event
// (ImageRetrievalReport reads each list), so a large JPEG appears block by
// block while it decodes or arrives. What is decoded is cached for the next
// request: 96 x 96 and smaller in the image cache, larger ones in the media
// file cache. A contact's picture to be shown turned is pulled unturned, then
// turned and reported again; the caller waits for none of this.
//
// The start functions run on the UI thread. They use the session's caches,
// database and transfer manager (current while a profile is open).

// True when the picture was delivered from a cache or a decode or pull was
// started; false when nothing could be started (nothing is fired then). A
// reference to the item is held for the call. `transformation` names the
// watermark (empty or 32 zeros for none); `fileDate` is the file's Date
// column text; the rotation is in degrees (normalised into 0..359).
[[nodiscard]] bool GetDisplayImage(CLiveThumbObject* item, const std::string& transformation, int width, int height,
                                   int rotation, const std::string& fileDate, CLiveEvent* resultEvent,
                                   bool progressiveAllowed);
[[nodiscard]] bool GetDisplayImageForFile(const CT_FileInfo& record, const std::string& transformation, int width,
                                          int height, int rotation, const std::string& fileDate,
                                          CLiveEvent* resultEvent, bool progressiveAllowed);

// The synchronous form of the item viewer: the file's picture at most width
// by height from the media file cache, decoded from the local file and
// cached first on a miss. Sets fileDate to the file's Date text. False, with
// the bitmap empty, on every failure.
[[nodiscard]] bool GetViewerBitmap(const std::string& fileGuid, const std::string& transformation, int width,
                                   int height, int rotation, std::string& fileDate,
                                   std::unique_ptr<Bitmap32>& bitmap);

// Waits until the most recently started retrieval thread has ended, at most
// 10 s on the retrieval clock, then forgets it. True when it ended (or there
// was none). UI thread.
bool WaitForImageRetrieval();

// The clock that the pulls' 60 s answer time-out and WaitForImageRetrieval
// run on; null brings back the real one. Set before retrievals start.
void SetImageRetrievalClock(Clock* clock);
