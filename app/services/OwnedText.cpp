#include "app/services/OwnedText.h"

#include "core/ArgList.h"

#include <memory>

void AddOwnedText(ArgList& args, const std::string& text)
{
    auto copy = std::make_unique<std::string>(text);
    args.AddOwned(reinterpret_cast<std::uintptr_t>(copy.release()), &FreeOwnedValue);
}

void FreeOwnedValue(void* value)
{
    delete static_cast<std::string*>(value);
}
