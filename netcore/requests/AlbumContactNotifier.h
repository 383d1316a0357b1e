#pragma once

#include "database/albums/AlbumContactNotifier.h"

// The album managers' way to the contacts: "AlbumUpdate" through the network
// core to every online contact, and the files made public since to the
// directory; nothing while signed out.
class CAlbumContactNotifier : public IAlbumContactNotifier {
public:
    void NotifyContactsIfOnline() override;
};
