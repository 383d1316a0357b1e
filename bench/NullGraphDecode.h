#pragma once

#include "platform/dshow/Interfaces.h"

#include <string>

// The process's CPU seconds, user and system, of RUSAGE_SELF or
// RUSAGE_CHILDREN.
double CpuSeconds(int who);

// Each stream of the file (its "Video" and "Audio" pins) through its system
// decoder into a null renderer, without a clock: the graph at full speed.
// The wall time from Run to the completion of both.
bool DecodeThroughGraph(const std::string& path, double* wall);

// Runs the built graph without a clock until every stream completes, then
// stops it: true on EC_COMPLETE, with the wall time from Run in *wall.
bool RunGraphToCompletion(platform::IGraphBuilder* graph, double* wall);
