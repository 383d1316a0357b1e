/*
 * Answers 1 to a change of a binary, string or number setting, without looking at its name or
 * values.
 */
#include "app/OptionFilter.h"

int COptionFilter::OnBinaryChange(const char*, const std::uint8_t*, std::uint32_t, const std::uint8_t*,
                                  std::uint32_t)
{
    return 1;
}

int COptionFilter::OnStringChange(const char*, const char*, const char*)
{
    return 1;
}

int COptionFilter::OnDWORDChange(const char*, std::uint32_t, std::uint32_t)
{
    return 1;
}
