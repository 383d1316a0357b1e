#pragma once

// A profile of the process's own for the checks whose road waits for the
// database: its three databases in the folder of FuzzFiles.h with the
// dispatchers started, and the media file cache's folders inside it. Made
// on the first call and closed again at exit; false when it cannot be
// opened.
[[nodiscard]] bool OpenFuzzProfile();
