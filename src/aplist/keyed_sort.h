#pragma once

#include <cstddef>

#include "point_order.h"
#include "survey_point.h"

namespace brisolde {

// How many threads the ordering may use.
struct SortThreads {
    unsigned Count = 0;                         // 0: one per core
    std::size_t MinRecords = std::size_t(1) << 16;  // records each thread takes at least
};

// Sorts the records into the order of ComparePoints without comparing
// records: each access point (SSID and MAC, case folded) gets a rank, each
// record a key of the rank, the third key and its Sequence; the keys are
// sorted and every record is then moved once, following the permutation.
// Returns false, leaving the table as it was, when a record's date or time
// text is not one the key can hold (the readers only make ones it can).
// Throws std::bad_alloc.
bool SortByKeys(TSurveyPoint* table, std::size_t count, SortMode mode, const SortThreads& threads = SortThreads());

}  // namespace brisolde
