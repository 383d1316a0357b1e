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
// and ignores all others. The slot tables are fixed; the payload classes sign
// themselves into their slot (see Payload below), so new payload kinds need
// no change here.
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

    static constexpr int FindSlot(std::span<const PayloadSlot> slots, std::string_view element)
    {
        for (std::size_t i = 0; i < slots.size(); ++i) {
            if (slots[i].element == element)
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

// The typed face of one container kind. Self provides
//     static constexpr std::string_view kElement;
//     static constexpr std::array<PayloadSlot, N> kSlots;
template <class Self>
class PayloadContainerOf : public PayloadContainer {
public:
    // The payload of kind T, or null. Naming T here also signs it in, so a
    // program that asks for a kind can read it.
    template <class T>
    T* Get() const
    {
        (void)&T::kRegistered;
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

    static bool RegisterPayload(std::string_view element, Factory factory)
    {
        const int slot = FindSlot(Self::kSlots, element);
        if (slot < 0)
            return false;
        // The first class to claim a slot keeps it.
        Factory& entry = FactoryTable()[static_cast<std::size_t>(slot)];
        if (entry && entry != factory)
            return false;
        entry = factory;
        return true;
    }

protected:
    PayloadContainerOf() : PayloadContainer(Self::kElement, Self::kSlots, FactoryTable()) {}

private:
    template <class T>
    static constexpr std::size_t SlotOf()
    {
        static_assert(std::is_same_v<typename T::Container, Self>, "payload of another container");
        constexpr int slot = FindSlot(Self::kSlots, T::kElement);
        static_assert(slot >= 0, "no slot has the payload's element name");
        return static_cast<std::size_t>(slot);
    }

    // Filled during static initialisation, read-only afterwards.
    static auto& FactoryTable()
    {
        static std::array<Factory, Self::kSlots.size()> table{};
        return table;
    }
};

// Base of a payload class of container C:
//     class ClientLogin : public Payload<ClientLogin, csm::request> {
//     public:
//         static constexpr std::string_view kElement = "ClientLogin";
//         std::string Username;
//         template <class B> void Bind(B& b) { b.Field("Username", Username); }
//     };
// Making or asking for a payload of the class registers it with C, so that C
// builds it when it reads a child of that name.
template <class Derived, class C>
class Payload : public BoundDocument<Derived> {
public:
    using Container = C;
    static const bool kRegistered;

protected:
    Payload() { (void)&kRegistered; }
};

template <class Derived, class C>
const bool Payload<Derived, C>::kRegistered = C::RegisterPayload(
    Derived::kElement, []() -> std::unique_ptr<SerializableXMLNode> { return std::make_unique<Derived>(); });
