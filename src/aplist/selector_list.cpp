/*
 * Builds and marks the lines of the access-point list. One pass over the table compares each
 * record with the first record of the current run: a match goes into that line's totals, anything
 * else opens a new line. Records of one MAC must therefore be adjacent, or the MAC gets several
 * lines.
 */
#include "selector_list.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "access_point_filter.h"
#include "ascii.h"
#include "folded_words.h"

namespace brisolde {

namespace {

void AddRecord(SelectorItem& item, const TSurveyPoint& point)
{
    ++item.RecordCount;
    if (const std::optional<Band> band = BandOf(point))
        item.Bands |= BandBit(*band);
    item.Securities |= SecurityBit(point.Security);
    if (!HasSignal(point))
        return;
    // The first measured signal is taken as it is, so the field's initial 0 never competes as if
    // it had been measured.
    item.BestSignal = item.HasSignal ? std::max(item.BestSignal, point.Signal) : point.Signal;
    item.HasSignal = true;
}

}  // namespace

void FillSelectorBox(SelectorList& list, const TSurveyPoint* table, std::int32_t count)
{
    list.clear();
    const TSurveyPoint* itemPoint = nullptr;
    SelectorItem* current = nullptr;
    // The 16 extra bytes hold two spaces and the longest int, 11 characters, so terminated texts
    // are never cut and n stays below the buffer's size.
    char text[sizeof(TSurveyPoint::MAC) + sizeof(TSurveyPoint::SSID) + 16];
    for (std::int32_t i = 0; i < count; ++i) {
        const TSurveyPoint& point = table[i];
        if (current && SameItem(point, *itemPoint)) {
            AddRecord(*current, point);
            continue;
        }
        const int n = std::snprintf(text, sizeof text, "%s %2d %s", point.MAC, int(point.Channel), point.SSID);
        // The pointer lasts only until the next emplace_back, which may move the items and sets it
        // anew.
        current = &list.emplace_back();
        current->Text.assign(text, static_cast<std::size_t>(n));
        current->FirstRecord = i;
        AddRecord(*current, point);
        itemPoint = &point;
    }
}

void CheckAllItems(SelectorList& list, bool checked)
{
    for (SelectorItem& item : list)
        item.Checked = checked;
}

bool ItemIsFor(std::string_view itemText, std::string_view mac)
{
    // The size test comes first, so that the index after the MAC exists.
    return itemText.size() > mac.size() && itemText[mac.size()] == ' '
           && EqualsNoCase(itemText.substr(0, mac.size()), mac);
}

}  // namespace brisolde
