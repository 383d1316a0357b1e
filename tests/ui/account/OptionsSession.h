#pragma once

#include "core/runtime/CurrentInstance.h"
#include "core/settings/LiveOption.h"
#include "tests/support/NullNetworkApplication.h"

namespace tulk::test {

// The application as the options dialog sees it: the user's settings of a
// session, signed in or not ("OnlineStatus"), made current while it lives.
class OptionsSession : public NullNetworkApplication {
public:
    explicit OptionsSession(CLiveOption& settings);

    void SetSignedIn(bool signedIn);

    CLiveOption* UserSettings() override { return &m_settings; }

private:
    CLiveOption& m_settings;
    CurrentInstance<INetworkApplication>::Scope m_current{*this};
};

} // namespace tulk::test
