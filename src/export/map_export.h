#pragma once

#include <cstdint>
#include <string>

#include "byte_sink.h"
#include "export_options.h"
#include "selector_list.h"
#include "survey_data.h"

namespace brisolde {

// What one export wrote.
struct MapFileResult {
    bool SinkFailed = false;                   // the sink refused bytes; the file is incomplete
    std::int64_t ObservationsWritten = 0;
    std::int64_t AccessPointsWritten = 0;      // list items with at least one observation written
    std::int64_t LeftOutWithoutPosition = 0;   // chosen, but left out for an invalid position
    std::int64_t LeftOutWithoutTimeOrSignal = 0;  // WiGLE CSV: chosen, but without date and time or signal
    std::int64_t LeftOutInLocalTime = 0;          // WiGLE CSV: chosen, but in local time of unknown offset
    // Placed at the estimate, access points written as Strongest writes them
    // instead: without an estimate (no observation with a fix and a signal
    // reading), and heard in places far apart (not placed at all).
    std::int64_t WrittenWithoutEstimate = 0;
    std::int64_t WrittenHeardFarApart = 0;
    // The selection places access points at their estimates, which the
    // format does not hold: it wrote the records as recorded instead.
    bool EstimatesNotWritten = false;
};

// Re-sorts the table for options.PointSelection, then writes the map file
// for the ticked items of `list` to `sink`, a chunk at a time: the format's
// header, one entry per chosen observation, its closing part. A format value
// outside the table writes nothing.
//
// A large export is formatted on several threads while the sink takes the
// bytes already made; the sink is only ever called on the caller's thread,
// and the bytes are the same whatever the threads. `formatThreads` 1 formats
// on the caller's thread alone; 0 takes one thread per core (up to four)
// when the export is large enough to share out.
MapFileResult WriteMapFile(SurveyData& survey, const SelectorList& list, const ExportOptions& options,
                           ByteSink& sink, unsigned formatThreads = 0);

// The same map file as bytes in memory.
std::string BuildMapFile(SurveyData& survey, const SelectorList& list, const ExportOptions& options,
                         MapFileResult* result = nullptr);

}  // namespace brisolde
