/*
 * Adapts an application sink to the transport's sink interface; the connector can live on the
 * stack because UrlDownload returns only when the transfer is over.
 */
#include "netcore/directory/DownloadUrlToSink.h"

#include "core/live/LiveDataSink.h"
#include "netcore/directory/HttpsTransport.h"

#include <cstdint>

int CLiveDataSinkConnector::Write(const void* buffer, int length)
{
    // The sink's count goes back unchanged; a short one fails the transfer.
    return m_sink->Write(static_cast<const std::uint8_t*>(buffer), length);
}

int DownloadUrlToSink(const std::string& url, CLiveDataSink* sink, IDownloadProgressCallback* progress)
{
    if (!sink)
        return VNC_InvalidParameter;
    CLiveDataSinkConnector connector(sink);
    return UrlDownload(url, &connector, progress);
}
