#pragma once

#include <memory>

namespace brisolde {

class MapWriter;
struct ExportContext;

// GPX 1.1: one waypoint per observation with a valid position, with its
// name, details, a Garmin symbol and its security class as type.
std::unique_ptr<MapWriter> MakeGpxWriter(const ExportContext& context);

}  // namespace brisolde
