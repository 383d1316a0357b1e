#pragma once

class DecodeWorker;

// Registers the RAW decoder's work (WorkerKind::Raw, RawWork) on a decode
// worker: an identification of the file it is given answers the picture's
// RawSizes, a decode its 4-byte pixels in the data.
void ServeRaws(DecodeWorker& worker);
