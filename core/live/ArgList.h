#pragma once

#include <atomic>
#include <cstdint>
#include <cstddef>
#include <string>
#include <type_traits>
#include <vector>

// Frees one value (or the object that owns it) when an argument list's last
// share is released.
using ArgFreeFunc = void (*)(void* pointer);

// A value that the list owns: `free` is called with `owner` when it is not
// null, else with the value itself.
struct ArgCleanup {
    std::uintptr_t value;
    ArgFreeFunc free;
    void* owner;
};

// The arguments of one firing of a live event, read by index. Values that are
// pointers are carried as uintptr_t. The list counts its shares: a fired copy
// is shared by every subscriber of the event, and the release that takes the
// count to zero runs the cleanup entries and, for a fired copy, deletes it.
class ArgList : public std::vector<std::uintptr_t> {
public:
    ArgList() = default;
    // Copies values, cleanup entries, count, name and fired-copy flag alike.
    ArgList(const ArgList& other);
    ArgList& operator=(const ArgList& other);
    // Never runs the cleanup entries: only Release does.
    virtual ~ArgList() = default;

    void Add(std::uintptr_t value) { push_back(value); }
    // Typed forms of Add and of reading by index, so that firers and
    // subscribers name the type instead of casting: a pointer is kept as its
    // address, a uintptr_t as it is, and an integer or enum of up to 32 bits
    // as the unsigned 32-bit value a DWORD slot would hold.
    template <class T>
    void AddValue(T value)
    {
        push_back(Encode(value));
    }
    template <class T>
    T Get(std::size_t index) const
    {
        return Decode<T>(at(index));
    }
    // The value is freed with `free` when the last share is released.
    void AddOwned(std::uintptr_t value, ArgFreeFunc free);
    // The value points into `owner`, which `free` gives back (an object's Release).
    void AddWithOwner(std::uintptr_t value, ArgFreeFunc free, void* owner);

    // Gives back one share; safe from any thread.
    void Release();

    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    bool IsFiredCopy() const { return m_firedCopy; }
    void SetFiredCopy() { m_firedCopy = true; }
    std::int32_t GetRefCount() const { return m_refCount.load(std::memory_order_relaxed); }
    void SetRefCount(std::int32_t count) { m_refCount.store(count, std::memory_order_relaxed); }

private:
    template <class T>
    static std::uintptr_t Encode(T value)
    {
        if constexpr (std::is_pointer_v<T>) {
            return reinterpret_cast<std::uintptr_t>(value);
        } else if constexpr (std::is_same_v<T, std::uintptr_t>) {
            return value;
        } else {
            static_assert(std::is_integral_v<T> || std::is_enum_v<T>, "a pointer, an integer or an enum");
            static_assert(sizeof(T) <= sizeof(std::uint32_t), "kept in a 32-bit slot");
            return static_cast<std::uint32_t>(value);
        }
    }
    template <class T>
    static T Decode(std::uintptr_t raw)
    {
        if constexpr (std::is_pointer_v<T>)
            return reinterpret_cast<T>(raw);
        else if constexpr (std::is_same_v<T, std::uintptr_t>)
            return raw;
        else
            return static_cast<T>(static_cast<std::uint32_t>(raw));
    }

    std::vector<ArgCleanup> m_cleanups;
    std::atomic<std::int32_t> m_refCount{1};
    std::string m_name;
    bool m_firedCopy = false;
};
