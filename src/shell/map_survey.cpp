/*
 * Turns survey records into what the map draws: bare positions for the trace, and labelled, ticked
 * places for the items of a list. RecordPositions reads each record's position once, and
 * ItemPlaces can take that result instead of reading the table again. ItemPlaces then places an
 * item at all its observations, at one chosen record or at an estimate, as the point selection
 * asks.
 */
#include "map_survey.h"

#include <algorithm>
#include <limits>

#include "estimated_position.h"
#include "point_details.h"
#include "point_order.h"
#include "signal_codes.h"

namespace brisolde {

namespace {

// Without a table the count is 0 whatever PointCount says, so loops bounded by it never touch the
// null pointer.
std::int32_t RecordCount(const SurveyData& survey)
{
    return survey.PointTable ? survey.PointCount : 0;
}

// A record without a readable position gets a NaN latitude instead of being dropped, which keeps
// positions aligned with record indices.
GeoPoint PositionOf(const TSurveyPoint& record)
{
    GeoPoint position;
    if (!ReadPosition(record, position.Latitude, position.Longitude))
        position.Latitude = std::numeric_limits<double>::quiet_NaN();
    return position;
}

// Where the map draws `observed`: sized by its signal code as the files are,
// with its signal in dBm only where it has a reading.
MapPlace PlaceOf(const TSurveyPoint& observed, const GeoPoint& position, int id, float radiusMetres)
{
    MapPlace place{position, id, observed.Security, static_cast<std::uint8_t>(SignalClass(observed.Signal)),
                   std::nullopt, radiusMetres};
    // The clamp keeps the narrowing to 16 bits from wrapping; without a reading SignalDbm stays
    // empty.
    if (HasSignal(observed))
        place.SignalDbm = static_cast<std::int16_t>(std::clamp(SignalDbm(observed.Signal), -32768, 32767));
    return place;
}

}  // namespace

std::vector<GeoPoint> RecordPositions(const SurveyData& survey)
{
    const std::int32_t count = RecordCount(survey);
    std::vector<GeoPoint> positions(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i)
        positions[static_cast<std::size_t>(i)] = PositionOf(survey.PointTable[static_cast<std::size_t>(i)]);
    return positions;
}

// Dropping entries shifts the indices, so this result can't serve as the positions argument of
// ItemPlaces, which looks up by record index.
std::vector<GeoPoint> ValidPositions(const std::vector<GeoPoint>& positions)
{
    std::vector<GeoPoint> valid;
    valid.reserve(positions.size());
    std::copy_if(positions.begin(), positions.end(), std::back_inserter(valid), IsPlace);
    return valid;
}

// If positions is given, it needs an entry for every record of the table, as RecordPositions
// returns; the lookup isn't bounds-checked. Items and rows are paired by index, and a surplus in
// the longer one is ignored.
MapAccessPoints ItemPlaces(const SurveyData& survey, const SelectorList& list, const SelectorRows& rows,
                           PointSelection pointSelection, EstimateConfidence confidence,
                           const std::vector<GeoPoint>* positions)
{
    MapAccessPoints points;
    const std::size_t items = std::min(list.size(), rows.size());
    points.Labels.reserve(items);
    points.Ticked.reserve(items);
    const std::int32_t count = RecordCount(survey);
    const TSurveyPoint* const table = survey.PointTable.get();
    const PointSelectionInfo* const selection = FindPointSelection(pointSelection);
    if (!selection)
        return points;
    const SortMode mode = selection->Order;
    PositionEstimator estimator;
    for (std::size_t i = 0; i < items; ++i) {
        const SelectorItem& item = list[i];
        const SelectorRow& row = rows[i];
        // Label and tick are added before any check can skip the item, so a place's id always
        // indexes both, even when earlier items have no place.
        points.Labels.push_back(row.Ssid.isEmpty() ? row.Mac : row.Ssid + QLatin1Char(' ') + row.Mac);
        points.Ticked.push_back(item.Checked);
        auto add = [&](std::int32_t record) {
            const GeoPoint position =
                positions ? (*positions)[static_cast<std::size_t>(record)] : PositionOf(table[record]);
            if (!IsPlace(position))
                return;
            points.Places.push_back(PlaceOf(table[record], position, static_cast<int>(i), 0));
        };
        // The run is cut to the table: with 10 records, a run of 5 from record 8 covers 8 and 9.
        // An empty run leaves the item without a place.
        const std::int32_t first = std::max(0, item.FirstRecord);
        const std::int32_t end = std::min(count, item.FirstRecord + item.RecordCount);
        if (first >= end)
            continue;
        if (selection->EveryObservation) {
            for (std::int32_t record = first; record < end; ++record)
                add(record);
            continue;
        }
        // The one a map file writes: the first of the run once the run is
        // ordered for the selection (the table need not be ordered for it now).
        std::int32_t chosen = first;
        // One pass finds the first record in the selection's order without sorting the shared
        // table; the strict comparison keeps the earlier record on a tie.
        for (std::int32_t record = first + 1; record < end; ++record) {
            if (ComparePoints(table[record], table[chosen], mode) < 0)
                chosen = record;
        }
        // The whole run feeds the estimate, while security and signal come from the chosen record
        // alone. Without an estimate, control falls through to the chosen record's own position,
        // with radius 0.
        if (selection->PlacedAtEstimate) {
            // Where the file places it: the chosen record at the estimate, as
            // written, with the estimate's radius.
            const PositionEstimate estimate = estimator.Estimate(
                std::span<const TSurveyPoint>(table + first, static_cast<std::size_t>(end - first)));
            if (estimate.Exists()) {
                const TSurveyPoint& observed = table[chosen];
                const GeoPoint position = PositionOf(PlacedAtEstimate(observed, estimate));
                if (IsPlace(position)) {
                    MapPlace place = PlaceOf(observed, position, static_cast<int>(i), 0);
                    if (estimate.HasRadius()) {
                        const EstimateRegion region = RegionAt(estimate, confidence);
                        // For an ellipse RadiusMetres carries the semi-major axis; a circle leaves
                        // the minor axis and bearing at their defaults.
                        place.RadiusMetres =
                            static_cast<float>(region.Elliptic ? region.SemiMajorMetres : region.RadiusMetres);
                        if (region.Elliptic) {
                            place.SemiMinorMetres = static_cast<float>(region.SemiMinorMetres);
                            place.BearingDegrees = static_cast<float>(region.BearingDegrees);
                        }
                    }
                    points.Places.push_back(place);
                }
                // Reached also when the estimated position isn't a valid place: the item is then
                // left out, not put at its chosen record.
                continue;
            }
        }
        add(chosen);
    }
    return points;
}

}  // namespace brisolde
