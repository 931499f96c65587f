#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "chunk_writer.h"
#include "export_options.h"
#include "ordered_output.h"
#include "package_sink.h"
#include "position_estimate.h"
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
    // Size and colour by signal class (else the default size and colour).
    bool SignalCoded;
    // The selection writes every observation of an access point, not one.
    bool EveryObservation;
    // The selection places each access point's record at its estimate.
    bool PlacedAtEstimate;
    // No export chooses more observations than this.
    std::size_t MostEntries;
};

// One observation the walk over the ticked items chose.
struct MapEntry {
    const TSurveyPoint& Point;
    std::int32_t Position;  // index in the sorted table (the PCX5 identifier)
    std::int32_t Item;      // index of the list item it is written for
    std::size_t Ordinal;    // how many observations the walk chose before this one
    // With Estimated, where the access point probably is: Point is then its
    // strongest record placed there. For an access point heard in places far
    // apart (Moving()) Point is that record as it stands. Null otherwise:
    // the record is written as it stands.
    const PositionEstimate* Estimate = nullptr;
};

// Why a format left an observation out.
enum class LeftOutReason : std::uint8_t {
    NoPosition,      // no valid position
    NoTimeOrSignal,  // WiGLE CSV: no valid date and time, or no signal reading
    LocalTime,       // WiGLE CSV: a local time whose offset from UTC is not known
};

// The writer of one format for one export: its header, one entry per chosen
// observation in the walk's order, and its closing part.
class MapWriter {
public:
    virtual ~MapWriter() = default;
    virtual void WriteHeader(ChunkWriter& out) = 0;
    // False when the format leaves the observation out (it has no valid
    // position) and wrote nothing. A large export calls this on several
    // threads at once, for batches of entries whose bytes it joins in the
    // walk's order: it changes nothing but what belongs to the entry alone
    // (a format that writes its entries in another order keeps each one in
    // a slot of its own, at entry.Ordinal).
    virtual bool WriteEntry(ChunkWriter& out, const MapEntry& entry) const = 0;
    // Why WriteEntry left the entry out; asked only then, on its thread.
    virtual LeftOutReason WhyLeftOut(const MapEntry&) const { return LeftOutReason::NoPosition; }
    // After the walk, which chose `entries` observations.
    virtual void WriteFooter(OrderedOutput& out, std::size_t entries) = 0;
    // After the footer, for a format packed with files beside its document:
    // those the document refers to.
    virtual std::vector<PackedFile> PackedFiles() const { return {}; }
};

}  // namespace brisolde
