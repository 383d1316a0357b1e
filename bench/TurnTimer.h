#pragma once

#include <functional>

// Times two ways of doing the same work in turns, round by round, so that a
// busy spell of the machine falls on both alike; each round's ratio compares
// two runs made moments apart. Reports the medians.
class TurnTimer {
public:
    struct Medians {
        double first = 0;  // seconds
        double second = 0; // seconds
        double ratio = 0;  // first / second
    };

    static Medians Run(int rounds, const std::function<void()>& first, const std::function<void()>& second);
};
