#pragma once

#include "netcore/directory/VNCDataInterfaces.h"

#include <string>

class CLiveDataSink;

// Hands a transfer's bytes to an application data sink (not owned), which
// stores and counts them and fires its notify event for each block.
class CLiveDataSinkConnector : public IVNCDataSink {
public:
    explicit CLiveDataSinkConnector(CLiveDataSink* sink) : m_sink(sink) {}
    int Write(const void* buffer, int length) override;

private:
    CLiveDataSink* m_sink;
};

// Downloads the URL into the sink, which the caller opened and releases; a
// failed download leaves what arrived. The transport's result.
[[nodiscard]] int DownloadUrlToSink(const std::string& url, CLiveDataSink* sink, IDownloadProgressCallback* progress);
