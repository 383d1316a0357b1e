#pragma once

#include "core/xml/SerializableXMLNode.h"
#include "core/xml/XmlDocument.h"
#include "protocol/PayloadContainer.h"

#include <cstddef>
#include <exception>
#include <string>
#include <string_view>

// The round-trip check that the message fuzz checks share.

// Reading may refuse the text, with XMLBindingException only. What it reads
// must pass `inspect` (when given), and write out as a document that reads
// back to the same document.
template <class Document>
std::string CheckDocument(std::string_view text, std::string (*inspect)(const Document&) = nullptr)
{
    try {
        Document first;
        try {
            LoadXmlFromString(text, first);
        } catch (const XMLBindingException&) {
            return {};
        }
        if (inspect) {
            if (std::string fault = inspect(first); !fault.empty())
                return fault;
        }
        std::string written;
        SaveXmlToString(first, written);

        Document second;
        try {
            LoadXmlFromString(written, second);
        } catch (const XMLBindingException& e) {
            return "the written document does not read back (" + std::string(e.what()) + "): " + written;
        }
        std::string rewritten;
        SaveXmlToString(second, rewritten);
        if (rewritten != written)
            return "the document changed on its way back:\n" + written + "\n" + rewritten;
    } catch (const std::exception& e) {
        return std::string("unexpected exception: ") + e.what();
    }
    return {};
}

// Every payload a container read sits in its slot as the class its payload
// list names for that slot.
template <class Container, class... Payloads>
std::string CheckSlotKinds(const Container* container, PayloadList<Payloads...>)
{
    if (!container)
        return {};
    std::size_t slot = 0;
    const bool match = (((container->GetSlot(slot++) == nullptr) == (container->template Get<Payloads>() == nullptr))
                        && ...);
    return match ? std::string() : "a payload was read as another kind than its slot's";
}

// A peer message, as a peer sends it or the server relays it.
std::string CheckPeerMessage(std::string_view text);
