#pragma once

// Tells the member's contacts that his albums changed. The network layer
// implements it and the session makes it current
// (CurrentInstance<IAlbumContactNotifier>); without one nothing is sent.
class IAlbumContactNotifier {
public:
    virtual ~IAlbumContactNotifier() = default;
    // The peer notice "AlbumUpdate" to every online contact, and nothing
    // while this client is signed out.
    virtual void NotifyContactsIfOnline() = 0;
};
