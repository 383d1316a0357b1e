#pragma once

#include "core/xml/XmlDocument.h"
#include "protocol/CsmMessage.h"
#include "tests/protocol/Fixture.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

// Helpers of the server message tests, one file per group of messages.

// A message holding one fresh payload of kind T in its container.
template <class T>
std::unique_ptr<csm::message> MessageWith(T*& payload)
{
    auto msg = std::make_unique<csm::message>();
    if constexpr (std::is_same_v<typename T::Container, csm::request>) {
        msg->request = std::make_unique<csm::request>();
        payload = &msg->request->Add<T>();
    } else {
        msg->response = std::make_unique<csm::response>();
        payload = &msg->response->Add<T>();
    }
    return msg;
}

template <class T, class Fill>
std::unique_ptr<csm::message> Make(Fill fill)
{
    T* payload = nullptr;
    auto msg = MessageWith(payload);
    fill(*payload);
    return msg;
}

template <class T>
std::unique_ptr<csm::message> Make()
{
    return Make<T>([](T&) {});
}

// A successful reply carries an ACK with code 0 after its payload.
inline void AddAck(csm::message& msg)
{
    msg.response->Add<csm::ACK>();
}

struct RequiredElementsRow {
    const char* kind;
    std::unique_ptr<csm::message> (*build)();
    std::vector<std::string> required; // of the kind the row adds, each cut out in turn
};

// Each row's payload kind, built with the nested documents that carry its
// required items, goes through the envelope and back unchanged (so it is read
// from its slot); without a named element reading fails and names it.
inline void ExpectRequiredElementsNamed(std::initializer_list<RequiredElementsRow> rows)
{
    for (const auto& row : rows) {
        SCOPED_TRACE(row.kind);
        const std::string xml = SaveDocument(*row.build());
        csm::message whole;
        LoadXmlFromString(xml, whole);
        EXPECT_EQ(SaveDocument(whole), xml);
        for (const std::string& name : row.required) {
            // The kind a row adds is written after the elements of the same
            // name that its container has, so the last one is cut.
            std::string cut = xml;
            const std::size_t start = cut.rfind("<" + name + ">");
            ASSERT_NE(start, std::string::npos) << name;
            const std::size_t end = cut.find("</" + name + ">", start);
            ASSERT_NE(end, std::string::npos) << name;
            cut.erase(start, end + name.size() + 3 - start);
            ExpectMissingNode(ReadAs<csm::message>, cut, name);
        }
    }
}
