#pragma once

// Per-thread hook standing in for entering and leaving a single-threaded COM
// apartment. Every platform-layer thread, growable-pool worker and the folder
// watcher bracket their whole body with it, so that bodies may later create
// COM objects of our own COM layer. Nothing to do yet.
namespace platform {

// Answers true when the calling thread entered the apartment (the caller then
// owes one LeaveComApartment).
[[nodiscard]] bool EnterComApartment();
void LeaveComApartment();

} // namespace platform
