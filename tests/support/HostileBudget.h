#pragma once

#include "tests/support/FuzzCorpus.h"

#include <string>
#include <vector>

namespace tulk::test {

// One road a hostile file can take: the fuzz check that runs it, given the
// file with `prefix` before it (the check's choice of box, name or
// reader), and the kinds of file it reads (extensions with their dot).
struct HostileRoad {
    std::string name;
    std::string prefix;
    std::vector<std::string> kinds;
    FuzzCheck check;
};

// The kinds of the hostile files: pictures, songs, movies and RAW files.
inline const std::vector<std::string> kHostilePictures = {".jpg", ".png", ".emf", ".pict", ".wmf",
                                                          ".tga", ".psd", ".bmp", ".gif", ".tif"};
inline const std::vector<std::string> kHostileSongs = {".mp3"};
inline const std::vector<std::string> kHostileMovies = {".mov"};
inline const std::vector<std::string> kHostileRawFiles = {".dng", ".arw", ".cr2"};

// The most a road may cost a process for one hostile file.
inline constexpr long kHostileBudgetKiB = 300 * 1024;
// The most a decode worker may hold for one: its limit is a decode's budget
// and some room for its readers' libraries beyond what it holds at rest.
inline constexpr long kHostileWorkerKiB = 420 * 1024;

// Writes every hostile file at full size with the project's own writer
// (tests/support/write_hostile_files.py --files, once per process) and
// passes each through every road that reads its kind, each in a child
// process of its own that decodes pictures in decode workers, as the
// program does: the child's peak memory above what it held at its start
// stays under kHostileBudgetKiB, each worker's under kHostileWorkerKiB, and the check
// passes (a refusal, or a picture within its limits). A child that neither answers nor ends within minutes is
// killed and counts as a failure; how long a road takes is the benchmark's
// business.
void ExpectHostileFilesWithinBudget(const std::vector<HostileRoad>& roads);

} // namespace tulk::test
