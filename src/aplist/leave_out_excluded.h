#pragma once

#include "read_exclusions.h"
#include "survey_data.h"

namespace brisolde {

// Takes out of the survey's table, ordered by SSID and MAC (SortPoints), what
// the exclusions leave out, keeping the order of the rest: every record of an
// access point whose SSID asks not to be mapped (unless such are kept) or
// matches a pattern, then each observation inside an area. An observation
// without a fix (kept by the load options) lies in no area. Counts what went
// in the summary: observations in areas, access points by name (one for
// each run of one MAC within an SSID, as the list would have shown them).
void LeaveOutExcluded(SurveyData& survey, const ReadExclusions& exclusions);

}  // namespace brisolde
