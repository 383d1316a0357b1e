/*
 * Puts heap copies of texts and keys into an argument list, each paired with the function that
 * deletes it, and fires or releases such lists.
 */
#include "app/services/OwnedText.h"

#include "core/live/ArgList.h"
#include "core/text/Guid.h"
#include "ui/controls/NamedUiEvent.h"

#include <memory>

void AddOwnedText(ArgList& args, const std::string& text)
{
    auto copy = std::make_unique<std::string>(text);
    // The list receives only an integer, so the free function must cast back to the exact type
    // allocated here.
    args.AddOwned(reinterpret_cast<std::uintptr_t>(copy.release()), &FreeOwnedValue);
}

namespace {

void FreeOwnedKey(void* value)
{
    delete static_cast<GuidKey*>(value);
}

} // namespace

void AddOwnedKey(ArgList& args, const std::string& key)
{
    auto copy = std::make_unique<GuidKey>();
    copy->SetStdString(key);
    args.AddOwned(reinterpret_cast<std::uintptr_t>(copy.release()), &FreeOwnedKey);
}

void FreeOwnedValue(void* value)
{
    delete static_cast<std::string*>(value);
}

void FireOwnedArgs(const NamedUiEvent& event, ArgList& args)
{
    if (event.Event())
        event.Fire(args);
    else
        args.Release();
}
