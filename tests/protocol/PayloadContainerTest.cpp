#include "core/xml/XmlDocument.h"
#include "protocol/CcmMessage.h"
#include "protocol/CsmMessage.h"
#include "tests/protocol/Fixture.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>

namespace {

// For every slot of one container, reads a message holding only that slot's
// element, empty, and names no payload class: the container's own list must
// build the slot's class. It reads into its slot and writes back the same
// text, or, where the class requires items, reading fails naming one.
template <class Message, class Container>
void ExpectEverySlotBuildsItsPayload(const std::string& part, std::unique_ptr<Container> Message::*member)
{
    for (std::size_t i = 0; i < Container::kSlots.size(); ++i) {
        const std::string element(Container::kSlots[i].element);
        SCOPED_TRACE(part + "/" + element);
        const std::string text = "<message><" + part + "><" + element + "/></" + part + "></message>";
        Message msg;
        try {
            LoadXmlFromString(text, msg);
        } catch (const XMLBindingException& e) {
            EXPECT_EQ(std::string(e.what()).rfind("Document does not contain required node: ", 0), 0u) << std::string(e.what());
            continue;
        }
        ASSERT_TRUE(msg.*member);
        EXPECT_NE((msg.*member)->GetSlot(i), nullptr);
        EXPECT_EQ(SaveElement(msg), text);
    }
}

} // namespace

TEST(PayloadContainer, EverySlotReadsIntoItsListedClass)
{
    ExpectEverySlotBuildsItsPayload("request", &csm::message::request);
    ExpectEverySlotBuildsItsPayload("response", &csm::message::response);
    ExpectEverySlotBuildsItsPayload("request", &ccm::message::request);
    ExpectEverySlotBuildsItsPayload("response", &ccm::message::response);
}
