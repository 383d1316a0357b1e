#pragma once

#include <cstdint>
#include <string>

// One picture asked for or sent between peers.
struct ImageRequestItem {
    std::string FileGUID;
    std::string Token;
    std::string TransformationGUID;
    std::int32_t ResX = 0;
    std::int32_t ResY = 0;
};
