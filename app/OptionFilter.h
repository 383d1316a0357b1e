#pragma once

#include "core/LiveOption.h"

// The application's change filter for its settings stores: it lets every
// change through.
class COptionFilter : public CLiveOptionFilter {
public:
    int OnBinaryChange(const char* name, const std::uint8_t* oldBytes, std::uint32_t oldLength,
                       const std::uint8_t* newBytes, std::uint32_t newLength) override;
    int OnStringChange(const char* name, const char* oldText, const char* newText) override;
    int OnDWORDChange(const char* name, std::uint32_t oldValue, std::uint32_t newValue) override;
};
