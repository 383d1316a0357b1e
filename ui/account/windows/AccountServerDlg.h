#pragma once

#include "core/live/RefCounted.h"
#include "ui/account/LocalAccounts.h"
#include "ui/controls/VadroDlg.h"

#include <cstdint>
#include <memory>
#include <string>

class CLiveEvent;
class INetworkDirectoryFetcher;
namespace csm {
class message;
}
namespace platform {
struct Message;
class QtMessageTarget;
}

// A dialog of the new-account flow that asks the account server: it first
// fetches the network directory for its window through the running network
// core (whose end, stop, update offer and notice come as window messages),
// then sends one request whose answer comes on its reply event. Once closed
// it hears nothing more.
class CAccountServerDlg : public CVadroDlg {
public:
    static constexpr std::uint32_t kReplyMessage = 1025;
    static constexpr int kStatusId = 4203;

    ~CAccountServerDlg() override;
    CAccountServerDlg(const CAccountServerDlg&) = delete;
    CAccountServerDlg& operator=(const CAccountServerDlg&) = delete;

    // The account as the server confirmed it (no GUID otherwise); true.
    bool GetAccount(AccountRecord& record) const;

    void done(int result) override;

protected:
    // `directory` is the running core's fetcher; null while no core runs.
    CAccountServerDlg(int templateId, INetworkDirectoryFetcher* directory, QWidget* parent, unsigned bannerId,
                      const char* eventName);

    // Subscribes the window to its reply event; from OnInitDialog.
    void ListenForReplies();
    // Its end comes as OnFetchOver also when no fetch could be started, so
    // the request still goes to the servers the settings know.
    void FetchDirectory();
    // Sends the request with the reply event; a request the core refuses
    // is answered at once as a failed exchange.
    void SendRequest(std::unique_ptr<csm::message> message);
    void SetStatus(const std::string& text);

    virtual void OnFetchOver() = 0;
    // The exchange's result code and the server's answer (null without one).
    virtual void OnReply(int result, const csm::message* reply) = 0;
    // A notice of the directory; ignored unless a dialog shows it.
    virtual void OnNotice(const std::string& /*text*/, bool /*continueFlag*/) {}

    AccountRecord m_account;

private:
    void OnMessage(const platform::Message& message);
    void StopListening();

    INetworkDirectoryFetcher* m_directory;
    const char* m_eventName;
    bool m_closed = false;
    RefPtr<CLiveEvent> m_event;
    std::shared_ptr<platform::QtMessageTarget> m_target;
};
