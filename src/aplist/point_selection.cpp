#include "point_selection.h"

#include <array>

namespace brisolde {

namespace {

constexpr std::array<PointSelectionInfo, 4> kSelections{{
    {PointSelection::All, "all", "All", 0, SortMode::Time, true},
    {PointSelection::First, "first", "First", 1, SortMode::Time, false},
    {PointSelection::Strongest, "strongest", "Strongest", 2, SortMode::Signal, false},
    {PointSelection::BestSnr, "best-snr", "Best SNR", 3, SortMode::SNR, false},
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
        if (info.ConverterName == converterName)
            return info.Selection;
    }
    return std::nullopt;
}

PointSelection PointSelectionFromStored(std::int32_t stored)
{
    const PointSelectionInfo* nearest = &kSelections.front();
    for (const PointSelectionInfo& info : kSelections) {
        if (info.StoredValue == stored)
            return info.Selection;
        if (info.StoredValue < stored && info.StoredValue > nearest->StoredValue)
            nearest = &info;
    }
    return nearest->Selection;
}

}  // namespace brisolde
