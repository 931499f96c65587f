#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "survey_data.h"
#include "survey_readers.h"

namespace brisolde {

// How a survey's text, or a database's table of observations, is read: in
// parts, one thread each.
struct ReadThreads {
    unsigned Count = 0;                              // 0: one per core
    std::size_t MinPartBytes = std::size_t(2) << 20;  // a smaller text is not split
    std::size_t MinPartRows = 50000;                 // nor a table of fewer rows
};

// LoadSurveys with the given threads; LoadSurveys takes the defaults.
// Whatever the threads, the survey comes out the same.
SurveyOpenResult LoadSurveysWith(SurveyData& survey, std::vector<SurveyInput> inputs, const LoadOptions& options,
                                 const ReadThreads& threads);

// Reads one file's text with its reader into the survey's table after the
// PointCount records there, growing the table by the text's slots. The text
// is split at line starts into parts read side by side; the parts are then
// joined as if read in one go: records moved together, line numbers, dates
// and the extended fields carried over, counts added in order, and a part
// that began inside a row of the one before read again from that row's end.
// `bytes` holds the text; parts give back what they have read of it. Adds
// its counts to the survey's summary. Reads nothing when the text's lines
// after FirstSequence would pass LineLimit(). Throws std::bad_alloc.
ReadOutcome ReadSurveyText(SurveyData& survey, const SurveyReader& reader, std::string_view text,
                           const ReadContext& file, ByteBuffer* bytes, const ReadThreads& threads);

}  // namespace brisolde
