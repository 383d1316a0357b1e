#pragma once

#include <string>

// Writes `seconds` of textured 720p H.264/AAC at 25 frames a second to
// `path`, the media benchmarks' common input; false (said on stderr) when it
// cannot.
bool WriteHdMovie(const std::string& path, double seconds);
