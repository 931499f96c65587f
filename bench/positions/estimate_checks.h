#pragma once

// What the checks compare of an estimate: the digits it is written with and
// the region it is drawn with.

#include <cstddef>
#include <string>

#include "placements.h"
#include "position_estimate.h"

namespace positions {

// The estimate as the program writes it: the place with 7 decimals, the
// number of observations, the marks, and for each level the radius, the
// ellipse's axes in whole metres and its bearing in whole degrees.
std::string WrittenEstimate(const brisolde::PositionEstimate& estimate);

// Access points whose estimates `b` writes otherwise than `a`, or lacks, and
// those only `b` has.
std::size_t WrittenDifferently(const Placements& a, const Placements& b);

// Whether the place lies in the estimate's region at the level: in the
// ellipse where the region is drawn as one, else within the radius.
bool InsideRegion(double latitude, double longitude, const brisolde::PositionEstimate& estimate,
                  brisolde::EstimateConfidence level);

}  // namespace positions
