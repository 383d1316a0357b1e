#pragma once

#include "core/threads/DispatchThread.h"

#include <cstdint>

// The worker of the watched-folder dispatcher. It opens no transaction of
// its own (the base's empty batch hooks): the scans it runs post their
// database work to the database dispatcher, which groups it.
class WFDispatchThread : public DispatchThread {
public:
    // Drains the queue until stopped; 1 when it ran.
    int Run(std::uintptr_t param) override;
};
