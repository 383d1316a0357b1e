#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A viewer's remote-control commands (texts separated by zero bytes) run
// against a graph that serves a stream: they run one by one and in order,
// and afterwards the graph still tells its state and stops. Byte 0 says
// whether the graph re-encodes video (bit 0) and whether it runs first
// (bit 1). The body lives beside the media tests, whose served graph it
// uses.
std::string FuzzRemoteControl(const std::uint8_t* data, std::size_t size);
