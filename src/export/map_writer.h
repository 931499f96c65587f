#pragma once

#include <cstdint>

#include "chunk_writer.h"
#include "export_options.h"
#include "selector_list.h"
#include "survey_data.h"

namespace brisolde {

// What every writer of one export reads.
struct ExportContext {
    const SurveyData& Survey;
    const SelectorList& List;
    const ExportOptions& Options;
    // The flags and channel words exist only in surveys with the extended
    // fields; without them the channel part and the WEP symbol are off in
    // every format. SSID and MAC follow their options alone.
    bool LabelChannel;
    bool WepSymbol;
};

// One observation the walk over the ticked items chose.
struct MapEntry {
    const TSurveyPoint& Point;
    std::int32_t Position;  // index in the sorted table (the PCX5 identifier)
    std::int32_t Item;      // index of the list item it is written for
    bool SignalCoded;       // size and colour by signal class
};

// The writer of one format for one export: its header, one entry per chosen
// observation in the walk's order, and its closing part.
class MapWriter {
public:
    virtual ~MapWriter() = default;
    virtual void WriteHeader(ChunkWriter& out) = 0;
    // False when the format leaves the observation out (it has no valid
    // position).
    virtual bool WriteEntry(ChunkWriter& out, const MapEntry& entry) = 0;
    virtual void WriteFooter(ChunkWriter& out) = 0;
};

}  // namespace brisolde
