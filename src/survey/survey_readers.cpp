#include "survey_readers.h"

#include "large_block.h"

namespace brisolde {

namespace {

// No two recognise the same first line.
constexpr SurveyReader kReaders[] = {
    {SurveyFormat::ScannerText, "the NetStumbler text export", IsScannerText, ScannerHeadSize, SurveyScannerPart,
     ReadScannerText, false},
    {SurveyFormat::WigleCsv, "WiGLE CSV", IsWigleCsv, WigleHeadSize, SurveyWiglePart, ReadWigleCsv, true},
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
    std::string text;
    for (std::size_t i = 0; i < std::size(kReaders); ++i) {
        if (i > 0)
            text += i + 1 == std::size(kReaders) ? " and " : ", ";
        text += kReaders[i].Kind;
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
