#pragma once

#include "app/services/windows/ActivityPane.h"

#include <optional>
#include <string>

// The activity pane's packages: the placement tree and the installed
// packages of the session's package manager. Before the session makes the
// manager, and after it goes, there is nothing to show and nothing runs.
class CPackageActivitySource : public IActivitySource {
public:
    [[nodiscard]] std::optional<ActivityPlacement> GetPlacement(int id) const override;
    [[nodiscard]] std::optional<ActivityPackage> GetPackage(int collectionId) const override;
    void RunAction(int collectionId, const std::string& action) override;
    [[nodiscard]] RefPtr<CLiveEvent> GetChangeEvent() override;
};
