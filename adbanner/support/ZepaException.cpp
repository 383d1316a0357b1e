/*
 * Fills in the error's texts, moving each argument into its member. The message-only form picks
 * its kind by position in kKindNames, so that table's order matters.
 */
#include "adbanner/support/ZepaException.h"

#include <utility>

ZepaException::ZepaException(std::string message)
    : m_message(std::move(message))
    , m_location("Unknown")
    , m_kind(kKindNames[4])
    , m_typeName("ZepaException")
{
}

ZepaException::ZepaException(std::string kind, std::string location, std::string message)
    : m_message(std::move(message))
    , m_location(std::move(location))
    , m_kind(std::move(kind))
{
}
