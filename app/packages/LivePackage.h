#pragma once

#include "core/live/LiveObject.h"

#include <memory>

class PackageFile;

namespace TrevantaScriptedPackage {

// The live object of one installed package, keyed by its uuid; owns the package.
class CLivePackage : public CLiveObject {
public:
    explicit CLivePackage(std::unique_ptr<PackageFile> package);
    ~CLivePackage() override;

    PackageFile& Package() const { return *m_package; }

private:
    std::unique_ptr<PackageFile> m_package;
};

} // namespace TrevantaScriptedPackage
