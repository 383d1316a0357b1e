#pragma once

#include <string>

// The libraries' error: made on the heap and thrown as a pointer
// (`throw new ZepaException(...)`); the handler that catches it owns and
// deletes it. The exports print getMessage() and a line end.
class ZepaException {
public:
    // The kind names, in their order.
    static constexpr const char* kKindNames[] = {"parseStringError", "unknownSystemExceptionType", "okException",
                                                 "badUserInput",     "errorStop",                  "errorWarning"};

    // Location "Unknown", kind "errorStop".
    explicit ZepaException(std::string message);
    // The update library's form for errors it wraps: kind, location and
    // message as given, no type name.
    ZepaException(std::string kind, std::string location, std::string message);

    std::string getMessage() const { return m_message; }
    const std::string& getLocation() const { return m_location; }
    const std::string& getKind() const { return m_kind; }
    const std::string& getTypeName() const { return m_typeName; }

private:
    std::string m_message;
    std::string m_location;
    std::string m_kind;
    std::string m_typeName;
};
