#pragma once

#include "transfers/ITransferHost.h"

#include <string>

namespace tulk::test {

// A transfer manager's application that tells nobody anything and takes (or
// refuses) every completed whole file.
class QuietTransferHost : public ITransferHost {
public:
    explicit QuietTransferHost(bool acceptDownloads = true) : m_accept(acceptDownloads) {}
    void RemoveFileFromAllCollections(const std::string&) override {}
    void RemoveFromSearchResults(const std::string&) override {}
    void LogWindow(const std::string&) override {}
    std::string GetContactDisplayName(const std::string&) override { return {}; }
    bool StoreCompletedDownload(const std::string&, const std::string&) override { return m_accept; }

private:
    bool m_accept;
};

} // namespace tulk::test
