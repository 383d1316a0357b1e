#pragma once

class ZepaException;

// What a CallThread runs: one operation, and a sink for the error that
// escapes it, which the target then owns.
class CallTarget {
public:
    virtual ~CallTarget() = default;
    virtual void execute(void* argument) = 0;
    virtual void errorSink(ZepaException* error) = 0;
};
