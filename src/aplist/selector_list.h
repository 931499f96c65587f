#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "channel.h"
#include "folded_words.h"
#include "survey_point.h"

namespace brisolde {

// One line of the access-point list: "MAC channel SSID" and its tick.
struct SelectorItem {
    std::string Text;
    bool Checked = true;
    // The item's run of records in the table. A new ordering keeps the runs
    // where they are (they are grouped by SSID and MAC), only their insides move.
    std::int32_t FirstRecord = 0;
    std::int32_t RecordCount = 0;
    std::int32_t BestSignal = 0;  // the run's highest measured Signal
    bool HasSignal = false;       // some record of the run has a measured signal
    std::uint8_t Bands = 0;       // BandBit of each band the run's records tell
    std::uint16_t Securities = 0;  // SecurityBit of each class the run's records tell
};

using SelectorList = std::vector<SelectorItem>;

// One ticked item per run of records whose MAC texts are equal ignoring the
// case of a to z, in table order, formatted "%s %2d %s" from MAC, true channel
// (a channel of three digits widens the column) and SSID of the run's first
// record.
void FillSelectorBox(SelectorList& list, const TSurveyPoint* table, std::int32_t count);

// Whether `point` belongs to the run, and so the item, whose first record is
// `first`: their MAC texts are equal ignoring the case of a to z.
inline bool SameItem(const TSurveyPoint& point, const TSurveyPoint& first)
{
    // Most records of a run write their MAC as the first one does.
    return std::memcmp(point.MAC, first.MAC, sizeof point.MAC) == 0 || SameTextNoCase(point.MAC, first.MAC);
}

void CheckAllItems(SelectorList& list, bool checked);

// Whether a list item is the one of `mac`: its text begins with that MAC and
// a space, letter case ignored. The space keeps a MAC that is the beginning
// of another from claiming that one's item.
bool ItemIsFor(std::string_view itemText, std::string_view mac);

}  // namespace brisolde
