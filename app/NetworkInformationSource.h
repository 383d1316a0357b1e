#pragma once

#include <QNetworkInformation>
#include <QObject>

class CNetworkWatcher;

// Feeds the network watcher from the system's network information: a
// network that becomes reachable is an arrival, a lost one a loss. A local
// network is a LAN whatever carries it (Ethernet, Wi-Fi, Bluetooth); only a
// mobile connection is a wide-area one. The medium is the one the network
// had while it was up: once it is gone the system often knows none. Without
// a backend nothing arrives.
class CNetworkInformationSource : public QObject {
public:
    explicit CNetworkInformationSource(CNetworkWatcher& watcher);

    // What the system's network information reports, in its order.
    void MediumChanged(QNetworkInformation::TransportMedium medium);
    void ReachabilityChanged(bool reachable);

private:
    CNetworkWatcher& m_watcher;
    bool m_reachable = false;
    QNetworkInformation::TransportMedium m_medium = QNetworkInformation::TransportMedium::Unknown;
};
