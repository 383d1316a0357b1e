/*
 * Raises the document model's errors: throwDOMException allocates and throws the object, and
 * throwNotSupported goes through it with a fixed code, its text becoming the message unchanged.
 */
#include "adbanner/xml/DOMException.h"

#include <utility>

DOMException::DOMException(std::int32_t errorCode, std::u16string text)
    : code(errorCode)
    , message(std::move(text))
{
}

DOMException::~DOMException() = default;

void throwDOMException(std::int32_t code, std::u16string message)
{
    throw new DOMException(code, std::move(message));
}

void throwNotSupported(const char16_t* operation)
{
    throwDOMException(DOMException::NOT_SUPPORTED_ERR, operation);
}
