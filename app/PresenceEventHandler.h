#pragma once

// What the single-instance mailbox calls on the running program.
class IPresenceEventHandler {
public:
    virtual ~IPresenceEventHandler() = default;
    // A second start's command line (a zero-terminated text, possibly empty).
    virtual void OnCommandLine(const char* commandLine) = 0;
    // Another process asks the program to end.
    virtual void OnExitRequest() = 0;
};
