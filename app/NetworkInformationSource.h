#pragma once

#include <QObject>

class CNetworkWatcher;

// Feeds the network watcher from the system's network information: a
// network that becomes reachable is an arrival, a lost one a loss (of the
// LAN when it went over Ethernet). Without a backend nothing arrives.
class CNetworkInformationSource : public QObject {
public:
    explicit CNetworkInformationSource(CNetworkWatcher& watcher);

private:
    CNetworkWatcher& m_watcher;
    bool m_reachable = false;
};
