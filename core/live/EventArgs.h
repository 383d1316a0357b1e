#pragma once

#include "core/live/ArgList.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

// The arguments of one live event: one type per position, written by its
// firers and read by its subscribers through this one declaration, so that
// they cannot disagree on how a value is carried. Texts (std::string) and
// lists of texts travel as owned heap copies freed with the fired list;
// bool and 32-bit integers as values.
template <class... Args>
class EventArgs {
public:
    using Values = std::tuple<Args...>;
    static constexpr std::size_t kCount = sizeof...(Args);

    static void Add(ArgList& list, const Args&... values) { (AddOne<Args>(list, values), ...); }
    // The values of a fired list; nothing when it holds fewer than the event carries.
    static std::optional<Values> Read(const ArgList& list)
    {
        if (list.size() < kCount)
            return std::nullopt;
        return ReadAll(list, std::index_sequence_for<Args...>{});
    }

private:
    template <class T>
    static constexpr bool kOwned = std::is_same_v<T, std::string> || std::is_same_v<T, std::vector<std::string>>;

    template <class T>
    static void AddOne(ArgList& list, const T& value)
    {
        if constexpr (kOwned<T>) {
            auto copy = std::make_unique<T>(value);
            list.AddOwned(reinterpret_cast<std::uintptr_t>(copy.release()),
                          [](void* owned) { delete static_cast<T*>(owned); });
        } else {
            static_assert(std::is_same_v<T, bool> || std::is_same_v<T, std::int32_t> ||
                              std::is_same_v<T, std::uint32_t>,
                          "an event carries texts, lists of texts, bool or 32-bit integers");
            list.AddValue(value);
        }
    }

    template <class T>
    static T ReadOne(const ArgList& list, std::size_t index)
    {
        if constexpr (kOwned<T>) {
            const auto* const value = list.Get<const T*>(index);
            return value != nullptr ? *value : T();
        } else if constexpr (std::is_same_v<T, bool>) {
            return list.Get<std::uint32_t>(index) != 0;
        } else {
            return list.Get<T>(index);
        }
    }

    template <std::size_t... I>
    static Values ReadAll(const ArgList& list, std::index_sequence<I...>)
    {
        return Values(ReadOne<Args>(list, I)...);
    }
};
