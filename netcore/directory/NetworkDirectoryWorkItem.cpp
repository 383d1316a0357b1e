/*
 * Downloads the directory into a fixed buffer, parses it and reports the outcome, all on the
 * calling thread. The query string is built from core properties, and the parser writes its own
 * properties back to the same core. Each path that has a handler ends in exactly one call to it.
 */
#include "netcore/directory/NetworkDirectoryWorkItem.h"

#include "core/runtime/Log.h"
#include "netcore/directory/DirectoryResult.h"
#include "netcore/directory/FixedBufferSink.h"
#include "netcore/directory/HttpsTransport.h"
#include "netcore/directory/ICoreProperties.h"
#include "netcore/directory/INetworkDirectoryEventHandler.h"
#include "netcore/directory/NetworkDirectoryFetch.h"

#include <string_view>
#include <vector>

NetworkDirectoryWorkItem::NetworkDirectoryWorkItem(ICoreProperties* core, INetworkDirectoryEventHandler* handler)
    : m_core(core), m_handler(handler)
{
}

void NetworkDirectoryWorkItem::Run()
{
    std::string url;
    std::string version;
    std::string productCode;
    if (m_core) {
        (void)m_core->GetRequiredProperty("NetworkDirectoryURL", url, true);
        (void)m_core->GetRequiredProperty("Version", version, true);
    }
    std::vector<char> buffer(kNetworkDirectoryBufferSize);
    PPL_LogPrint(1, "Fetching Network Directory from: %s", url.c_str());
    if (m_core)
        (void)m_core->GetRequiredProperty("ProductCode", productCode, false);
    // For version 1.2 and product code AB the address ends in "?Version=1.2&ProductCode=AB"; the
    // values are appended as they are, and an empty code adds nothing.
    url += "?Version=" + version;
    if (!productCode.empty())
        url += "&ProductCode=" + productCode;
    FixedBufferSink sink(buffer.data(), kNetworkDirectoryBufferSize);
    VNCResult result = UrlDownload(url, &sink, nullptr);
    // A document that fills the buffer leaves no room for its terminating
    // zero: it is too long, as one that overflows it.
    if (result == VNC_OK && sink.IsFull())
        result = VNC_Error;
    PPL_LogPrint(1, "Network Directory fetch: %s", GetVNCResultName(result).c_str());
    // Without a handler the download has still been made and logged, but its text is not parsed,
    // so no properties or endpoints change.
    if (!m_handler)
        return;
    if (result != VNC_OK) {
        m_handler->OnDirectoryFailed(result);
        return;
    }
    const std::string_view text(buffer.data(), static_cast<std::size_t>(sink.GetUsed()));
    DirectoryResult directory;
    // The text ends at its first zero byte, if there is one; otherwise find gives npos and substr
    // keeps everything received.
    if (ParseNetworkDirectory(text.substr(0, text.find('\0')), directory, m_core))
        m_handler->OnDirectoryFetched(directory);
    else
        m_handler->OnDirectoryFailed(VNC_SerializationError);
}
