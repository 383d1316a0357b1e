/*
 * Wires a Switchboard for one local client so that a test can look at its events in the recorder
 * afterwards.
 */
#pragma once

#include "core/live/RefCounted.h"
#include "core/threads/Clock.h"
#include "relay/Switchboard.h"
#include "relay/SwitchboardEventDispatcher.h"
#include "tests/relay/EventRecorder.h"

#include <string>

namespace tulk::test {

// A client Switchboard whose events reach a recorder through the dispatcher.
struct RelayTestClient {
    explicit RelayTestClient(const std::string& id, Clock& clock = Clock::Real()) : switchboard(clock)
    {
        switchboard.AddLocalClient(id);
        switchboard.SetOptionBits(Switchboard::kLocalClientsOnly | Switchboard::kKeepOtherEndpoints);
        dispatcher->SetTarget(recorder.get());
        switchboard.SetEventHandler(dispatcher.get());
    }
    // The recorder and dispatcher are declared before the switchboard, so they exist when the
    // constructor wires them and the switchboard is destroyed first.
    RefPtr<EventRecorder> recorder = MakeRefCounted<EventRecorder>();
    RefPtr<SwitchboardEventDispatcher> dispatcher = MakeRefCounted<SwitchboardEventDispatcher>();
    Switchboard switchboard;
};

} // namespace tulk::test
