#pragma once

#include "core/settings/LiveOption.h"

// The application's change filter for its settings stores: it lets every
// change through.
class COptionFilter : public CLiveOptionFilter {
public:
    [[nodiscard]]
    int OnBinaryChange(const char* name, const std::uint8_t* oldBytes, std::uint32_t oldLength,
                       const std::uint8_t* newBytes, std::uint32_t newLength) override;
    [[nodiscard]] int OnStringChange(const char* name, const char* oldText, const char* newText) override;
    [[nodiscard]]
    int OnDWORDChange(const char* name, std::uint32_t oldValue, std::uint32_t newValue) override;
};
