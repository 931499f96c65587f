#pragma once

#include <string>
#include <unordered_set>

#include "selector_list.h"
#include "survey_data.h"

namespace brisolde {

// The ticks of the access-point list, kept by MAC (letter case ignored, as
// the list groups them) across a fresh read of the same surveys.
class KeptTicks {
public:
    KeptTicks() = default;
    // Remembers which MACs are unticked in `items`, made from `survey`.
    KeptTicks(const SurveyData& survey, const SelectorList& items);

    // Unticks the items whose MAC was unticked; every other item, an access
    // point new to the list too, is ticked.
    void ApplyTo(const SurveyData& survey, SelectorList& items) const;

private:
    std::unordered_set<std::string> unticked_;  // MACs folded to upper case
};

}  // namespace brisolde
