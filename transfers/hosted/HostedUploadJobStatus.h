#pragma once

#include <string>

// What the transfer windows show of one hosted upload: its last reported
// state (0 queued, 1-6 running, 8 done, 9 cancelled, 10 failed), the
// position in that state, the last upload speed and the album's name.
struct HostedUploadJobStatus {
    int state = 0;
    int index = 0;
    int count = 0;
    double rate = 0.0;
    std::string name;
};
