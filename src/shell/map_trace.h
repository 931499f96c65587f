#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "web_mercator.h"

namespace brisolde {

// The observations of the open surveys as the map counts them: places on
// the world square in 32-bit fixed point, kept in cells of a 1024 × 1024
// grid row by row, so that a view visits only the cells it shows and
// neighbours in memory are neighbours on the map.
class MapTrace {
public:
    // Places that are not numbers are left out.
    void SetPlaces(const std::vector<GeoPoint>& places);
    std::size_t Size() const { return xs_.size(); }

    // The smallest world rectangle that holds every place.
    struct Bounds {
        WorldPoint TopLeft;
        WorldPoint BottomRight;
    };
    std::optional<Bounds> PlaceBounds() const;

    // Adds 1, up to 255, to counts[y * width + x] for each place drawn in
    // pixel (x, y) of a view at `zoom` whose top left corner is the whole
    // world pixel (left, top).
    void CountPixels(int zoom, std::int64_t left, std::int64_t top, int width, int height,
                     std::uint8_t* counts) const;

private:
    std::vector<std::uint32_t> xs_;
    std::vector<std::uint32_t> ys_;
    std::vector<std::uint32_t> cellStarts_;  // where each cell's places begin; one more at the end
};

}  // namespace brisolde
