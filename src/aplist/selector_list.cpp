#include "selector_list.h"

#include <algorithm>
#include <cstdio>

#include "ascii.h"
#include "point_order.h"

namespace brisolde {

void FillSelectorBox(SelectorList& list, const TSurveyPoint* table, std::int32_t count)
{
    list.clear();
    const char* previousMac = "";
    SelectorItem* current = nullptr;
    char text[sizeof(TSurveyPoint::MAC) + sizeof(TSurveyPoint::SSID) + 16];
    for (std::int32_t i = 0; i < count; ++i) {
        const TSurveyPoint& point = table[i];
        if (current && CompareTextNoCase(point.MAC, previousMac) == 0) {
            ++current->RecordCount;
            current->BestSignal = std::max(current->BestSignal, point.Signal);
            continue;
        }
        const int n = std::snprintf(text, sizeof text, "%s %2d %s", point.MAC, int(point.Channel), point.SSID);
        current = &list.emplace_back();
        current->Text.assign(text, static_cast<std::size_t>(n));
        current->FirstRecord = i;
        current->RecordCount = 1;
        current->BestSignal = point.Signal;
        previousMac = point.MAC;
    }
}

void CheckAllItems(SelectorList& list, bool checked)
{
    for (SelectorItem& item : list)
        item.Checked = checked;
}

bool ItemIsFor(std::string_view itemText, std::string_view mac)
{
    return itemText.size() > mac.size() && itemText[mac.size()] == ' '
           && EqualsNoCase(itemText.substr(0, mac.size()), mac);
}

}  // namespace brisolde
