#include "survey_data.h"

#include <cstdio>
#include <utility>

#include "survey_parser.h"

namespace brisolde {

std::int32_t LoadSurvey(SurveyData& survey, ByteBuffer bytes)
{
    survey.PointTable.reset();
    survey.SlotCount = 0;
    survey.PointCount = 0;
    survey.SurveyLines.Assign(std::move(bytes));

    const std::size_t slots = survey.SurveyLines.Count();
    // Slots past the records are never read, so they are left uninitialised.
    survey.PointTable = LargeArray<TSurveyPoint>(slots);
    survey.SlotCount = slots;
    survey.HasExtendedFields = true;

    const ParseOutcome outcome = ParseSurvey(survey.SurveyLines, survey.PointTable.get());
    survey.PointCount = outcome.recordCount;
    survey.HasExtendedFields = outcome.hasExtendedFields;
    return outcome.errorLine;
}

std::string FormatErrorMessage(std::int32_t lineIndex)
{
    char text[64];
    std::snprintf(text, sizeof text, "Format error in input file at line %d.", lineIndex + 1);
    return text;
}

}  // namespace brisolde
