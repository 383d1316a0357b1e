/*
 * Ties a package to its live object, reading the uuid for the base before the pointer moves.
 */
#include "app/packages/LivePackage.h"

#include "app/packages/PackageFile.h"

namespace TrevantaScriptedPackage {

CLivePackage::CLivePackage(std::unique_ptr<PackageFile> package)
    : CLiveObject(package->Header().Id().uuid.c_str()), m_package(std::move(package))
{
}

CLivePackage::~CLivePackage() = default;

} // namespace TrevantaScriptedPackage
