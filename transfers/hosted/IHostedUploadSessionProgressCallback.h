#pragma once

#include <string>

// What a hosted upload tells the one running it; called on the session's
// thread.
class IHostedUploadSessionProgressCallback {
public:
    virtual ~IHostedUploadSessionProgressCallback() = default;

    // The step (1 capacity, 2 preparing, 3 inquiry, 4 invitation, 5 session
    // start, 6 sending; 8 done, 9 cancelled, 10 failed), the position in it,
    // and the last item's upload speed in bytes per second (0 when none).
    virtual void OnProgress(int state, int index, int count, double rate) = 0;
    // One item could not be sent; the upload goes on.
    virtual void OnMessage(const std::string& text) = 0;
    virtual bool IsCancelled() = 0;
};
