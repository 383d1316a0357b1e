#pragma once

#include "media/plugins/PluginContract.h"
#include "platform/com/ComObject.h"

// What the host offers every media plug-in: new data bags and the program's
// folder. Stateless, so any thread may call it.
class CAppCallback final : public platform::ComObject<IAppCallback, IID_IAppCallback> {
public:
    platform::HRESULT CreateDataBag(IDataBag** bag) override;
    // The folder of the running program with a trailing '/'.
    platform::HRESULT GetAppDirectory(platform::BSTR* directory) override;
};
