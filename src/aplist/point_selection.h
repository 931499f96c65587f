#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace brisolde {

// Third sort key, chosen by the point selection.
enum class SortMode : std::uint8_t { Time = 0, Signal = 1, SNR = 2 };

// Which observations of an access point a map file gets.
enum class PointSelection : std::uint8_t { All = 0, First = 1, Strongest = 2, BestSnr = 3, Estimated = 4 };

// Everything the program asks of one point selection.
struct PointSelectionInfo {
    PointSelection Selection;
    std::string_view ConverterName;  // --points NAME
    std::string_view Caption;        // the window's radio button
    std::int32_t StoredValue;        // the settings store's "Points"
    SortMode Order;                  // the ordering that puts the chosen record first
    bool EveryObservation;           // writes each observation, not one per access point
    bool PlacedAtEstimate;           // the chosen record is placed where its access point probably is
};

// Every point selection, in the order of the window's buttons; the first is
// the default.
std::span<const PointSelectionInfo> PointSelections();

// The selection's row; nothing for a value outside the table.
const PointSelectionInfo* FindPointSelection(PointSelection selection);

// The selection of a converter name ("all", "best-snr", ...).
std::optional<PointSelection> PointSelectionByName(std::string_view converterName);

// A stored "Points" value: the selection stored; any other value gives the
// default.
PointSelection PointSelectionFromStored(std::int32_t stored);

}  // namespace brisolde
