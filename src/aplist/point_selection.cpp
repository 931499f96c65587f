/*
 * Answers each question about a point selection from one constant table, scanned from the front.
 * The lookups differ in what a miss gives: a null pointer, an empty optional or the first row's
 * selection. The span and pointers handed out refer to the table itself and stay valid while the
 * program runs.
 */
#include "point_selection.h"

#include <array>

namespace brisolde {

namespace {

// Estimated writes the record Strongest chooses, and reads each access
// point's run of records strongest first.
constexpr std::array<PointSelectionInfo, 5> kSelections{{
    {PointSelection::All, "all", "All", 0, SortMode::Time, true, false},
    {PointSelection::First, "first", "First", 1, SortMode::Time, false, false},
    {PointSelection::Strongest, "strongest", "Strongest", 2, SortMode::Signal, false, false},
    {PointSelection::BestSnr, "best-snr", "Best SNR", 3, SortMode::SNR, false, false},
    {PointSelection::Estimated, "estimated", "Estimated", 4, SortMode::Signal, false, true},
}};

}  // namespace

std::span<const PointSelectionInfo> PointSelections()
{
    return kSelections;
}

const PointSelectionInfo* FindPointSelection(PointSelection selection)
{
    for (const PointSelectionInfo& info : kSelections) {
        if (info.Selection == selection)
            return &info;
    }
    return nullptr;
}

std::optional<PointSelection> PointSelectionByName(std::string_view converterName)
{
    for (const PointSelectionInfo& info : kSelections) {
        // An exact match: "best-snr" is found, "Best-SNR" is not.
        if (info.ConverterName == converterName)
            return info.Selection;
    }
    return std::nullopt;
}

PointSelection PointSelectionFromStored(std::int32_t stored)
{
    for (const PointSelectionInfo& info : kSelections) {
        // Matched against the column rather than cast to the enum, so a stored 7 or -1 falls
        // through to the first row, All.
        if (info.StoredValue == stored)
            return info.Selection;
    }
    return kSelections.front().Selection;
}

}  // namespace brisolde
