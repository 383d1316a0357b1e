/*
 * Checks that a whole message can live inside a reference-counted object and still be saved,
 * loaded and identified like a plain one.
 */
#include "core/xml/XmlDocument.h"
#include "protocol/CcmMessage.h"
#include "protocol/CsmMessage.h"
#include "protocol/MixinRefCountedImpl.h"

#include <gtest/gtest.h>

TEST(MixinRefCountedImpl, CarriesAWholeMessageUntilTheLastRelease)
{
    using PeerMessage = RefCountImpl<MixinRefCountedImpl<ccm::message>>;
    PeerMessage* peer = nullptr;
    ASSERT_EQ(PeerMessage::CreateInstance(&peer), 1);
    ASSERT_NE(peer, nullptr);
    peer->request = std::make_unique<ccm::request>();
    peer->request->Add<ccm::AlbumUpdate>();
    // A second holder, so the count is 2 and the Release below does not end the object.
    RefPtr<IRefCounted> held(peer);
    EXPECT_EQ(peer->RefCount(), 2);
    peer->Release();
    std::string text;
    // The cast selects the message base for saving.
    SaveXmlToString(static_cast<const ccm::message&>(*peer), text);
    EXPECT_NE(text.find("<AlbumUpdate/>"), std::string::npos);

    using ServerMessage = RefCountImpl<MixinRefCountedImpl<csm::message>>;
    ServerMessage* server = nullptr;
    ServerMessage::CreateInstance(&server);
    LoadXmlFromString("<message><request><ClientLogoff/></request></message>", *server);
    int id = 0;
    EXPECT_TRUE(GetServerMessageID(*server, id));
    EXPECT_EQ(id, 3);
    // No other holder exists, so this release reaches zero and server must not be used afterwards.
    EXPECT_EQ(server->Release(), 0);
}
