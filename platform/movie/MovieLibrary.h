#pragma once

// Entering and leaving the movie layer, counted per process: the first
// entry and the last exit bracket its use. FFmpeg needs no set-up of its
// own, so the count is all there is; it shows whether every user left.
namespace platform::movie {

class MovieLibrary {
public:
    // The count after the call.
    static int Enter();
    static int Exit();
    static int Entered();
};

} // namespace platform::movie
