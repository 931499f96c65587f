#pragma once

#include <cstdint>

#include "point_selection.h"
#include "survey_point.h"

namespace brisolde {

// The ordering of the selection; Time for a value outside the table.
SortMode SortModeFor(PointSelection selection);

// Orders by SSID, then MAC (both ignoring the case of a to z only), then the
// third key: Date and then Time ascending (the time as bytes), Signal and SNR
// descending (by SignalRank and SnrRank: records without a reading last), so
// that the first record of a group is the earliest, the strongest or the best
// one; records equal in these keys keep the order of their lines (Sequence).
// Negative when `a` belongs before `b`.
int ComparePoints(const TSurveyPoint& a, const TSurveyPoint& b, SortMode mode);

// Sorts the first `count` records of `table` in place.
void SortPoints(TSurveyPoint* table, std::int32_t count, PointSelection selection);

// The same order by a plain comparison sort of the records: slower, and the
// yardstick the fast ordering is checked against.
void SortPointsByComparison(TSurveyPoint* table, std::int32_t count, PointSelection selection);

// Compares zero-terminated texts, folding only a to z to upper case.
int CompareTextNoCase(const char* a, const char* b);

}  // namespace brisolde
