/*
 * Keeps one owned, possibly null payload per slot, with the slot, factory and payload tables all
 * sharing one index.
 */
#include "protocol/PayloadContainer.h"

// The name and both tables are only viewed, not copied, so they must outlive the container.
PayloadContainer::PayloadContainer(std::string_view element, std::span<const PayloadSlot> slots,
                                   std::span<const Factory> factories)
    : m_element(element)
    , m_slots(slots)
    , m_factories(factories)
    , m_payloads(slots.size())
{
}

SerializableXMLNode* PayloadContainer::GetSlot(std::size_t index) const
{
    return index < m_payloads.size() ? m_payloads[index].get() : nullptr;
}

void PayloadContainer::SetSlot(std::size_t index, std::unique_ptr<SerializableXMLNode> payload)
{
    if (index < m_payloads.size())
        m_payloads[index] = std::move(payload);
}

bool PayloadContainer::SetSlotByName(std::string_view element, std::unique_ptr<SerializableXMLNode> payload)
{
    const int slot = FindSlot(m_slots, element);
    // Tested before the cast: -1 would turn into a huge index, which SetSlot drops while the
    // caller still got true.
    if (slot < 0)
        return false;
    SetSlot(static_cast<std::size_t>(slot), std::move(payload));
    return true;
}

int PayloadContainer::FirstPresentSlot() const
{
    // With only slots 2 and 5 filled, this returns 2.
    for (std::size_t i = 0; i < m_payloads.size(); ++i) {
        if (m_payloads[i])
            return static_cast<int>(i);
    }
    return -1;
}

void PayloadContainer::Read(const XmlElement& element)
{
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        const XmlElement* child = element.GetFirstChild(m_slots[i].element);
        // A slot without a child keeps the payload it already had.
        if (!child)
            continue;
        // Stored before it is read, so a Read that throws leaves the partly read payload in the
        // slot.
        m_payloads[i] = m_factories[i]();
        m_payloads[i]->Read(*child);
    }
}

void PayloadContainer::Write(XmlWriter& writer) const
{
    writer.StartElement(m_element);
    for (const auto& payload : m_payloads) {
        if (payload)
            payload->Write(writer);
    }
    writer.EndElement();
}
