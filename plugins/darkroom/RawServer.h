#pragma once

class DecodeWorker;

// Registers the RAW decoder's work (WorkerKind::Raw, RawWork.h) on a decode
// worker: identifications answer the picture's RawSizes, decodes its 4-byte
// pixels in the data.
void ServeRaws(DecodeWorker& worker);
