#pragma once

#include "protocol/XmlBinding.h"

#include <array>
#include <cstddef>
#include <memory>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

// One payload kind of a "request" or "response" element: its element name and,
// for server requests, its MessageID (0 where there is none).
struct PayloadSlot {
    std::string_view element;
    int messageId = 0;
};

// A "request" or "response" element: one optional payload document per slot,
// written in slot order; reading takes the first child of each slot's name
// and ignores all others. The slot tables are fixed, and so is the class each
// slot reads into: every container lists its payload classes (PayloadList),
// so a kind is read whether or not any code of the program names it.
class PayloadContainer : public SerializableXMLNode {
public:
    using Factory = std::unique_ptr<SerializableXMLNode> (*)();

    void Read(const XmlElement& element) override;
    void Write(XmlWriter& writer) const override;

    // The payload in a slot (null when absent), by slot index from 0.
    SerializableXMLNode* GetSlot(std::size_t index) const;
    // Index of the first present payload in slot order, or -1.
    int FirstPresentSlot() const;
    // Stores any document in the slot of that element name (replacing what
    // is there); false when no slot has the name.
    bool SetSlotByName(std::string_view element, std::unique_ptr<SerializableXMLNode> payload);

protected:
    PayloadContainer(std::string_view element, std::span<const PayloadSlot> slots, std::span<const Factory> factories);

    static constexpr int FindSlot(std::span<const PayloadSlot> slotTable, std::string_view element)
    {
        for (std::size_t i = 0; i < slotTable.size(); ++i) {
            if (slotTable[i].element == element)
                return static_cast<int>(i);
        }
        return -1;
    }
    void SetSlot(std::size_t index, std::unique_ptr<SerializableXMLNode> payload);

private:
    std::string_view m_element;
    std::span<const PayloadSlot> m_slots;
    std::span<const Factory> m_factories;
    std::vector<std::unique_ptr<SerializableXMLNode>> m_payloads;
};

// The payload classes of one container, one per slot, in slot order.
template <class... Payloads>
struct PayloadList {
    static constexpr std::size_t kSize = sizeof...(Payloads);
};

// The typed face of one container kind. Self provides
//     static constexpr std::string_view kElement;
//     static constexpr std::array<PayloadSlot, N> kSlots;
//     static std::span<const Factory> Factories(); // MakeFactories of its PayloadList
template <class Self>
class PayloadContainerOf : public PayloadContainer {
public:
    // The payload of kind T, or null.
    template <class T>
    T* Get() const
    {
        return dynamic_cast<T*>(GetSlot(SlotOf<T>()));
    }

    // Stores the payload in its slot, replacing one already there.
    template <class T>
    T& Set(std::unique_ptr<T> payload)
    {
        T& stored = *payload;
        SetSlot(SlotOf<T>(), std::move(payload));
        return stored;
    }

    // Stores a fresh payload of kind T and returns it for filling in.
    template <class T>
    T& Add()
    {
        return Set(std::make_unique<T>());
    }

protected:
    PayloadContainerOf() : PayloadContainer(Self::kElement, Self::kSlots, Self::Factories()) {}

private:
    template <class T>
    static constexpr std::size_t SlotOf()
    {
        static_assert(std::is_same_v<typename T::Container, Self>, "payload of another container");
        constexpr int slot = FindSlot(Self::kSlots, T::kElement);
        static_assert(slot >= 0, "no slot has the payload's element name");
        return static_cast<std::size_t>(slot);
    }
};

// Base of a payload class of container C:
//     class ClientLogin : public Payload<ClientLogin, csm::request> {
//     public:
//         static constexpr std::string_view kElement = "ClientLogin";
//         std::string Username;
//         template <class B> void Bind(B& b) { b.Field("Username", Username); }
//     };
// and the class goes into C's PayloadList, at its slot's place.
template <class Derived, class C>
class Payload : public BoundDocument<Derived> {
public:
    using Container = C;
};

// True when the list names, slot by slot, a payload class of container C
// with that slot's element name. For a static_assert beside the list.
template <class C, class... Payloads>
constexpr bool ListsEverySlotInOrder(PayloadList<Payloads...>)
{
    static_assert((std::is_same_v<typename Payloads::Container, C> && ...), "a listed payload has another container");
    constexpr std::array<std::string_view, sizeof...(Payloads)> elements{Payloads::kElement...};
    if (elements.size() != C::kSlots.size())
        return false;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (elements[i] != C::kSlots[i].element)
            return false;
    }
    return true;
}

template <class T>
std::unique_ptr<SerializableXMLNode> MakePayload()
{
    return std::make_unique<T>();
}

// The factory table of a container, from its payload list.
template <class... Payloads>
constexpr std::array<PayloadContainer::Factory, sizeof...(Payloads)> MakeFactories(PayloadList<Payloads...>)
{
    return {&MakePayload<Payloads>...};
}
