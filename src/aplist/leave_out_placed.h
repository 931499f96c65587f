#pragma once

#include <cstddef>
#include <vector>

#include "excluded_area.h"
#include "position_estimate.h"
#include "survey_data.h"

namespace brisolde {

// The excluded areas as estimates are tested against them: ordered by
// latitude, so that an estimate is measured against those near it alone.
class PlacedAreas {
public:
    explicit PlacedAreas(const std::vector<ExcludedArea>& areas);

    bool empty() const { return areas_.empty(); }
    // Whether an access point estimated so is placed in an area, or its 95 %
    // region reaches into one (RegionReachesArea). One that is not placed
    // (without an estimate, or heard in places far apart) never is: only its
    // observations count, and those were tested as they were read.
    bool Reaches(const PositionEstimate& estimate) const;

    // Metres added to each area's radius: the places written are rounded to
    // 10^-7 degrees, about a centimetre, and a ring drawn from the rounded
    // place must not reach in where the exact one stops at the edge.
    static constexpr double kRoundingMetres = 0.02;

private:
    std::vector<ExcludedArea> areas_;  // south first, each widened by kRoundingMetres
    double widest_ = 0;                // the greatest radius among them
};

// Records each thread estimates at least.
inline constexpr std::size_t kPlacedMinRecordsPerThread = std::size_t(1) << 15;

// Takes out of the table every access point whose estimated place lies in
// one of `areas` or whose 95 % region reaches into one, keeping the order of
// the rest, and counts them in the summary (PlacedInAreaLeftOut). An access
// point is a run of one MAC as the list groups the table (FillSelectorBox).
// Nothing is estimated when there are no areas. A large table is estimated
// on several threads (`threads` 0: one per core), each taking at least
// `minRecords`. Throws std::bad_alloc before anything changes when memory
// runs out.
void LeaveOutPlacedInAreas(SurveyData& survey, const std::vector<ExcludedArea>& areas, unsigned threads = 0,
                           std::size_t minRecords = kPlacedMinRecordsPerThread);

}  // namespace brisolde
