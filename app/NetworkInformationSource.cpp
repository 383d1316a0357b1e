/*
 * Turns Qt's network state changes into arrival and loss calls on the watcher, comparing each
 * report with the state kept from the one before.
 */
#include "app/NetworkInformationSource.h"

#include "app/NetworkWatcher.h"

CNetworkInformationSource::CNetworkInformationSource(CNetworkWatcher& watcher) : m_watcher(watcher)
{
    if (!QNetworkInformation::loadDefaultBackend() || !QNetworkInformation::instance())
        return;
    QNetworkInformation* info = QNetworkInformation::instance();
    // Taken over without a call to the watcher, so a network already up at the start is no
    // arrival.
    m_reachable = info->reachability() == QNetworkInformation::Reachability::Online;
    m_medium = info->transportMedium();
    connect(info, &QNetworkInformation::transportMediumChanged, this, &CNetworkInformationSource::MediumChanged);
    connect(info, &QNetworkInformation::reachabilityChanged, this,
            [this](QNetworkInformation::Reachability reachability) {
                ReachabilityChanged(reachability == QNetworkInformation::Reachability::Online);
            });
}

void CNetworkInformationSource::MediumChanged(QNetworkInformation::TransportMedium medium)
{
    // A network going away often turns the medium unknown first: the last
    // known one is the one that was lost.
    if (medium != QNetworkInformation::TransportMedium::Unknown)
        m_medium = medium;
}

void CNetworkInformationSource::ReachabilityChanged(bool reachable)
{
    // Only a change of state is passed on. Qt's Local and Site count as unreachable here, so
    // Online to Site is a loss, and a medium still Unknown then passes true, as not cellular.
    if (reachable && !m_reachable)
        m_watcher.ConnectionMade();
    else if (!reachable && m_reachable)
        m_watcher.ConnectionLost(m_medium != QNetworkInformation::TransportMedium::Cellular);
    m_reachable = reachable;
}
