#pragma once

#include "ui/account/options/windows/OptionDialog.h"

// "Connection": the listen port (1 to 65000, clamped as the edit loses the
// focus), port forwarding and the search of the local network.
class COptionDialog_Connection : public COptionDialog {
public:
    explicit COptionDialog_Connection(CLiveOption& options);

    static constexpr int kTemplateId = 15008;
    static constexpr int kPortId = 11004;
    static constexpr int kUpnpId = 11038;
    static constexpr int kSearchLocalId = 11040;

protected:
    void PreparePage() override;
};
