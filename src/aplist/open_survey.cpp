#include "open_survey.h"

#include <new>
#include <utility>

#include "leave_out_excluded.h"
#include "leave_out_placed.h"
#include "point_order.h"

namespace brisolde {

SurveyOpenResult OpenSurveys(SurveyData& survey, SelectorList& list, std::vector<SurveyInput> inputs,
                             PointSelection selection, const LoadOptions& options)
{
    const auto lastFile = static_cast<std::int32_t>(inputs.size()) - 1;
    SurveyOpenResult result = LoadSurveys(survey, std::move(inputs), options);
    // Files that are not surveys change nothing; any other load replaced the table.
    if (result.Status == OpenStatus::NotASurvey)
        return result;
    list.clear();
    if (result.Status == OpenStatus::OutOfMemory || result.Status == OpenStatus::TooManyLines
        || result.Status == OpenStatus::DatabaseError || result.Status == OpenStatus::Cancelled)
        return result;
    SortPoints(survey.PointTable.get(), survey.PointCount, selection);
    // Before the list is made: no point selection ever sees what is left out.
    LeaveOutExcluded(survey, options.Exclusions);
    try {
        // The estimate of what the areas leave of an access point may still
        // place it inside one: under every selection, such is never shown.
        LeaveOutPlacedInAreas(survey, options.Exclusions.Areas);
        FillSelectorBox(list, survey.PointTable.get(), survey.PointCount);
    } catch (const std::bad_alloc&) {
        SelectorList().swap(list);
        ClearSurvey(survey);
        return {OpenStatus::OutOfMemory, KeepsRecordsRead(result.Status) ? result.FileIndex : lastFile, -1, {}};
    }
    survey.Summary.AccessPoints = list.size();
    return result;
}

std::int32_t OpenSurvey(SurveyData& survey, SelectorList& list, ByteBuffer bytes, PointSelection selection)
{
    std::vector<SurveyInput> inputs;
    inputs.push_back({std::string(), std::move(bytes)});
    const SurveyOpenResult result = OpenSurveys(survey, list, std::move(inputs), selection, LoadOptions());
    if (result.Status == OpenStatus::OutOfMemory || result.Status == OpenStatus::TooManyLines)
        throw std::bad_alloc();
    return result.Status == OpenStatus::Opened ? -1 : result.LineIndex;
}

}  // namespace brisolde
