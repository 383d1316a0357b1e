#pragma once

// What the JPEG decoder and encoder share of the library; included by
// their .cpp files only.
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

// The library reports a fatal error through error_exit, which must not
// return; this one jumps back to the setjmp of the call that met it. Every
// object that lives across that jump is kept outside the function that
// calls setjmp, so that the jump skips no destructor and reads no local
// that the library changed.
struct JpegErrorManager {
    jpeg_error_mgr base{};
    std::jmp_buf jump{};
};

void UseJpegErrorManager(JpegErrorManager& error);
