#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

// SIGINT and SIGTERM as an exit request: the handler only writes a byte to
// a pipe, and the request runs on the UI thread between messages.
class CExitSignals : public QObject {
public:
    explicit CExitSignals(std::function<void()> onExitRequest);
    ~CExitSignals() override;
    CExitSignals(const CExitSignals&) = delete;
    CExitSignals& operator=(const CExitSignals&) = delete;

private:
    void OnSignal();

    std::function<void()> m_onExitRequest;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
