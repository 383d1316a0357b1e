#pragma once

namespace platform {

// Makes the audio renderer play through Qt Multimedia's default output
// device (a QAudioSink pulling from a bounded buffer on a thread of its own).
// Without a device the renderer keeps its null output on the clock.
void InstallQtAudioOutput();

} // namespace platform
