#pragma once

#include <optional>
#include <string>

class CCacheWatched;
class CLiveCollection;

namespace tulk::test {

// The watched-folder scans as the main window starts them: queued on the
// watched-folder worker, their answer delivered there and waited for here
// (bounded). The answer the window would hear (the handled flag of a change;
// the count of new or changed files of a pass, 0 when none), or nothing when
// the work could not be queued or did not answer in time.
std::optional<int> RunChangedPathScan(int kind, const std::string& path, const std::string& secondPath,
                                      CLiveCollection* collection);
std::optional<int> RunFullScan(const CCacheWatched& folders);

} // namespace tulk::test
