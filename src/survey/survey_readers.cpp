#include "survey_readers.h"

namespace brisolde {

namespace {

// Tried in order; the last one takes every text.
constexpr SurveyReader kReaders[] = {
    {SurveyFormat::WigleCsv, IsWigleCsv, WigleSlotBound, ReadWigleCsv},
    {SurveyFormat::ScannerText, IsScannerText, ScannerSlotBound, ReadScannerText},
};

}  // namespace

const SurveyReader& PickSurveyReader(std::string_view text)
{
    for (const SurveyReader& reader : kReaders)
        if (reader.Recognises(text))
            return reader;
    return kReaders[std::size(kReaders) - 1];
}

}  // namespace brisolde
