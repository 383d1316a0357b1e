/*
 * Declares an options page with two edit fields, whose ids tie together the dialog template, the
 * bindings and the change check.
 */
#pragma once

#include "ui/account/options/windows/OptionDialog.h"

// "Physical Address": city and country of the profile.
class COptionDialog_PAddress : public COptionDialog {
public:
    static constexpr int kTemplateId = 15006;
    static constexpr int kCityId = 11008;
    static constexpr int kCountryId = 11010;

    explicit COptionDialog_PAddress(CLiveOption& options);

    bool OnPageChange(int reason) override;

protected:
    void PreparePage() override;
    void PageLoaded() override;
};
