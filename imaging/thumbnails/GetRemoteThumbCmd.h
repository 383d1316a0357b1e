#pragma once

#include "core/threads/LiveCmd.h"
#include "imaging/thumbnails/RemotePullIssuer.h"
#include "imaging/thumbnails/RemoteThumbRequester.h"

// Gives a view's items of other members their thumbnails on the lookup
// (database) thread: from the image cache, else from the thumbnail
// database (a stored thumbnail of any size serves), else by pulls from the
// members that own them, grouped by owner (owners in byte order of their
// GUIDs, items in item order, at most 24 a pull), unless a pull not yet
// ended asks for them already. An item without a file
// record is passed over, and so is a stored thumbnail without bytes; one
// whose bytes are no JPEG is pulled again. Holds a reference to every item
// until it is freed.
class CGetRemoteThumbCmd : public CLiveCmd {
public:
    CGetRemoteThumbCmd(IRemoteThumbRequester::Batch batch, IRemotePullIssuer& issuer);
    // 1 after the pass; 0 without an image cache.
    [[nodiscard]] int Execute() override;

private:
    void PlanRemotePulls(const std::vector<std::size_t>& indexes);

    IRemoteThumbRequester::Batch m_batch;
    IRemotePullIssuer& m_issuer;
};
