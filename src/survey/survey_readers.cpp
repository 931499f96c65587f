#include "survey_readers.h"

#include "large_block.h"

namespace brisolde {

namespace {

// Tried in order; the last one takes every text.
constexpr SurveyReader kReaders[] = {
    {SurveyFormat::WigleCsv, IsWigleCsv, WigleHeadSize, SurveyWiglePart, ReadWigleCsv, true, nullptr},
    {SurveyFormat::AirodumpLog, IsAirodumpLog, AirodumpHeadSize, SurveyAirodumpPart, ReadAirodumpLog, false,
     FillAirodumpFirstRows},
    {SurveyFormat::ScannerText, IsScannerText, ScannerHeadSize, SurveyScannerPart, ReadScannerText, false, nullptr},
};

}  // namespace

const SurveyReader& PickSurveyReader(std::string_view text)
{
    for (const SurveyReader& reader : kReaders)
        if (reader.Recognises(text))
            return reader;
    return kReaders[std::size(kReaders) - 1];
}

void PassedBytes::Give(std::size_t offset)
{
    // Always from the start: the block gives back whole pages only, and a
    // page cut at the last offset is whole by the next one.
    buffer_->Discard(from_, offset);
    given_ = offset;
}

}  // namespace brisolde
