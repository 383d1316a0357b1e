#pragma once

#include <cstdint>
#include <string>

// The document model's error, with a W3C DOM exception code. Made on the
// heap and thrown as a pointer (throwDOMException); the code that catches it
// owns and deletes it.
class DOMException {
public:
    enum : std::int32_t {
        INDEX_SIZE_ERR = 1,
        INVALID_CHARACTER_ERR = 5,
        NOT_FOUND_ERR = 8,
        NOT_SUPPORTED_ERR = 9,
        NAMESPACE_ERR = 14,
    };

    DOMException(std::int32_t errorCode, std::u16string text);
    virtual ~DOMException();

    std::int32_t code;
    std::u16string message;
};

[[noreturn]] void throwDOMException(std::int32_t errorCode, std::u16string text);
// NOT_SUPPORTED_ERR for the named operation.
[[noreturn]] void throwNotSupported(const char16_t* operation);
