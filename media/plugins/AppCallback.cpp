/*
 * Gives plug-ins fresh data bags and the program's folder, each handed over through an out
 * parameter that the caller then owns.
 */
#include "media/plugins/AppCallback.h"

#include "core/files/PathHelpers.h"
#include "media/plugins/DataBag.h"
#include "platform/com/WideText.h"

using namespace platform;

HRESULT CAppCallback::CreateDataBag(IDataBag** bag)
{
    if (!bag)
        return E_POINTER;
    *bag = new CDataBag;
    return S_OK;
}

HRESULT CAppCallback::GetAppDirectory(BSTR* directory)
{
    if (!directory)
        return E_POINTER;
    *directory = nullptr;
    std::string folder;
    std::u16string wide;
    if (!GetModuleFolder(folder) || !Utf8ToUtf16(folder, wide))
        return E_FAIL;
    *directory = SysAllocStringLen(wide.data(), static_cast<std::uint32_t>(wide.size()));
    // A null string here means the allocation failed; otherwise the caller frees it with
    // SysFreeString.
    return *directory ? S_OK : E_OUTOFMEMORY;
}
