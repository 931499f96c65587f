#pragma once

#include <cstdint>
#include <vector>

#include "map_data.h"
#include "point_selection.h"
#include "position_estimate.h"
#include "selector_list.h"
#include "selector_model.h"
#include "survey_data.h"

// What the map shows of the open surveys.

namespace brisolde {

// The position of every record, in the table's order; a record without a
// valid position (kept without a fix) has a latitude that is not a number.
std::vector<GeoPoint> RecordPositions(const SurveyData& survey);

// The valid ones among them: the observations the map draws.
std::vector<GeoPoint> ValidPositions(const std::vector<GeoPoint>& positions);

// The access points as a map file of the point selection has them: under
// All every observation of each item, else the one the selection chooses;
// observations without a valid position are left out, as the map file
// leaves them out. Each place's Id is its item's index in the list, with
// the item's SSID and MAC as its label and the item's tick. An estimated
// place carries the circle or ellipse of `confidence`, as the map file's
// estimated areas. `positions`, when given, are RecordPositions of the table
// as it is now.
MapAccessPoints ItemPlaces(const SurveyData& survey, const SelectorList& list, const SelectorRows& rows,
                           PointSelection pointSelection,
                           EstimateConfidence confidence = EstimateConfidence::Percent68,
                           const std::vector<GeoPoint>* positions = nullptr);

}  // namespace brisolde
