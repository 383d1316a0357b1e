/*
 * Each call reads the package file afresh and gives up when the read returns nonzero.
 */
#include "app/NetworkPackageHost.h"

#include "app/packages/PackageFile.h"
#include "app/packages/PackageHostServices.h"

int CNetworkPackageHost::PayloadType(const std::string& path)
{
    PackageFile package;
    if (package.Read(path.c_str()) != 0)
        return -1;
    return static_cast<int>(package.Header().PayloadType());
}

bool CNetworkPackageHost::RunClickAction(const std::string& path)
{
    PackageFile package;
    if (package.Read(path.c_str()) != 0)
        return false;
    (void)package.RunAction(GetClientGuidText(), "Click", 0, 0);
    // True means only that the package was read; the action's own result is dropped.
    return true;
}
