#include "app/NetworkInformationSource.h"

#include "app/NetworkWatcher.h"

#include <QNetworkInformation>

CNetworkInformationSource::CNetworkInformationSource(CNetworkWatcher& watcher) : m_watcher(watcher)
{
    if (!QNetworkInformation::loadDefaultBackend() || !QNetworkInformation::instance())
        return;
    QNetworkInformation* info = QNetworkInformation::instance();
    m_reachable = info->reachability() == QNetworkInformation::Reachability::Online;
    connect(info, &QNetworkInformation::reachabilityChanged, this,
            [this, info](QNetworkInformation::Reachability reachability) {
                const bool reachable = reachability == QNetworkInformation::Reachability::Online;
                if (reachable && !m_reachable)
                    m_watcher.ConnectionMade();
                else if (!reachable && m_reachable)
                    m_watcher.ConnectionLost(info->transportMedium()
                                             == QNetworkInformation::TransportMedium::Ethernet);
                m_reachable = reachable;
            });
}
