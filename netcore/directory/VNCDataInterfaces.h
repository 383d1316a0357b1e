#pragma once

#include <cstdint>

// What the HTTPS transfers read from and write to. The caller owns the
// objects it passes to a transfer.

class IVNCDataSource {
public:
    virtual ~IVNCDataSource() = default;
    // Bytes read into the buffer, 0 at the end.
    virtual int Read(void* buffer, int length) = 0;
    // Total size in bytes, -1 when unknown.
    virtual std::int64_t GetSize() = 0;
};

class IVNCDataSink {
public:
    virtual ~IVNCDataSink() = default;
    // Bytes accepted; fewer than offered stops the transfer.
    virtual int Write(const void* bytes, int length) = 0;
};

class IDownloadProgressCallback {
public:
    virtual ~IDownloadProgressCallback() = default;
    virtual void OnProgress(int done, int total) = 0;
    // True stops the transfer (VNC_Aborted).
    virtual bool IsCancelled() = 0;
};
