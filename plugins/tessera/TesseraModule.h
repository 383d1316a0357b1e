#pragma once

#include "platform/com/ComTypes.h"

#include <mutex>

class Bitmap32;

// What every Tessera object of the process shares: the module's lock count,
// the probe that tells whether movie-source files can be read, and the two
// default pictures.
namespace tessera {

// {011845F7-928C-436C-A17A-B8D1412AAFE2}
inline constexpr platform::CLSID CLSID_TesseraImpl = {0x011845F7, 0x928C, 0x436C,
                                                      {0xA1, 0x7A, 0xB8, 0xD1, 0x41, 0x2A, 0xAF, 0xE2}};
inline constexpr const char* kProgId = "Tessera.TesseraImpl.1";
inline constexpr const char* kVersionIndependentProgId = "Tessera.TesseraImpl";

// Every live object and every LockServer(TRUE) holds one lock; the module
// may be unloaded when none is held.
void LockModule();
void UnlockModule();
long ModuleLockCount();

// Makes the movie source once and keeps it, so that its lists count: S_OK
// when it exists, else why it could not be made. Safe from any thread at any
// time, also while or after the loaded instance shuts down.
platform::HRESULT EnsureQuickTimeSource();
// Lets the probe go (the loaded instance's Shutdown); a later
// EnsureQuickTimeSource makes it again.
void ReleaseQuickTimeSource();

// The 96 x 96 pictures for sound without a cover and for video whose
// picture cannot be shown; made once, then only read.
const Bitmap32& AudioPicture();
const Bitmap32& NoPreviewPicture();
inline constexpr int kDefaultPictureSide = 96;

} // namespace tessera
