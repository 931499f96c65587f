#include "open_survey.h"

#include <utility>

#include "point_order.h"

namespace brisolde {

std::int32_t OpenSurvey(SurveyData& survey, SelectorList& list, ByteBuffer bytes,
                        std::int32_t pointSelection)
{
    // Cleared first, so that a failed load leaves no items for a gone table.
    list.clear();
    const std::int32_t errorLine = LoadSurvey(survey, std::move(bytes));
    SortPoints(survey.PointTable.get(), survey.PointCount, pointSelection);
    FillSelectorBox(list, survey.PointTable.get(), survey.PointCount);
    return errorLine;
}

}  // namespace brisolde
