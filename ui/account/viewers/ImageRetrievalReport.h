#pragma once

#include "platform/image/Bitmap32.h"

#include <cstdint>
#include <memory>
#include <string>

class ArgList;

// The picture a retrieval builds, shared by its thread, which writes rows,
// and the view, which paints only the rows reported complete. A report's
// list holds a share of it until the list is released.
using SharedBitmap = std::shared_ptr<Bitmap32>;

// One report of an image retrieval as fired on the caller's result event.
// The list's first value is the code; the file GUID text (32 characters) is
// an owned string appended last. Every code but 4 carries the picture:
//   1 started  [1, picture, width, height, file GUID]: the picture has its final size
//   2 progress [2, picture, rows, file GUID]: rows 0..rows-1 are final
//   3 decoded  [3, picture, file GUID]: every row is in
//   4 error    [4, file GUID]: nothing (more) will come
//   5 done     [5, picture, file GUID]: final and cached
// A multi-pass (progressive) JPEG shows its first pass row by row; codes 3
// and 5 then carry the finished picture, which may be another bitmap than
// that of codes 1 and 2.
class ImageRetrievalReport {
public:
    enum Code : std::uint32_t {
        Started = 1,
        Progress = 2,
        Decoded = 3,
        Error = 4,
        Done = 5,
    };

    // Reads a fired list; false for one that is not a well-formed report.
    [[nodiscard]] bool Read(const ArgList& args);

    // Makes the list of a report; the list owns its share of the picture
    // and its copy of the GUID text.
    static void Make(ArgList& args, Code code, const SharedBitmap& picture, int first, int second,
                     const std::string& fileGuid);

    Code code = Error;
    SharedBitmap picture;
    // Code 1: the picture's width and height.
    int width = 0;
    int height = 0;
    // Code 2: the rows decoded so far.
    int rows = 0;
    std::string fileGuid;
};
