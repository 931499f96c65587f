#include "survey_readers.h"

#include <vector>

#include "large_block.h"
#include "survey_database.h"

namespace brisolde {

namespace {

// No two recognise the same first line.
constexpr SurveyReader kReaders[] = {
    {SurveyFormat::ScannerText, "the NetStumbler text export", IsScannerText, ScannerHeadSize, SurveyScannerPart,
     ReadScannerText, false, nullptr},
    {SurveyFormat::WigleCsv, "WiGLE CSV", IsWigleCsv, WigleHeadSize, SurveyWiglePart, ReadWigleCsv, true,
     DecideSpreadsheetDates},
    {SurveyFormat::AirodumpLog, "airodump-ng logs", IsAirodumpLog, AirodumpHeadSize, SurveyAirodumpPart,
     ReadAirodumpLog, false, FillAirodumpFirstRows},
};

}  // namespace

const SurveyReader* FindSurveyReader(std::string_view text)
{
    for (const SurveyReader& reader : kReaders)
        if (reader.Recognises(text))
            return &reader;
    return nullptr;
}

std::string SurveyKindsText()
{
    std::vector<std::string_view> kinds;
    for (const SurveyReader& reader : kReaders)
        kinds.push_back(reader.Kind);
    for (const DatabaseReader& reader : DatabaseReaders())
        kinds.push_back(reader.Name);
    std::string text;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        if (i > 0)
            text += i + 1 == kinds.size() ? " and " : ", ";
        text += kinds[i];
    }
    return text;
}

void PassedBytes::Give(std::size_t offset)
{
    // Always from the start: the block gives back whole pages only, and a
    // page cut at the last offset is whole by the next one.
    buffer_->Discard(from_, offset);
    given_ = offset;
}

}  // namespace brisolde
