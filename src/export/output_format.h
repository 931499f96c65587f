#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace brisolde {

class ByteSink;
class MapWriter;
class PackageSink;
struct ExportContext;

// The output formats, by the value the settings store and the format box's
// items carry.
enum class OutputFormat : std::int8_t {
    OldAtlas = 0,
    NewAtlas = 1,
    Pcx5 = 2,
    Kml = 3,
    Gpx = 4,
    GeoJson = 5,
    WigleCsv = 6,
    Kmz = 7,
};

// Where the colour and size codes (by signal class, else the default colour
// and size) reach a format's file.
enum class SignalCodeScope : std::uint8_t {
    None,            // the format has no colour or size
    AllSelection,    // only the walk of every observation codes by signal
    EverySelection,  // every point selection codes by signal
};

// Everything the program asks of one output format.
struct OutputFormatInfo {
    OutputFormat Format;
    std::string_view ConverterName;  // --format NAME
    std::string_view Caption;        // item of the format box
    std::string_view FileFilter;     // the save dialog's filter, "Description (*.ext)|*.ext|..."
    std::string_view SaveTitle;      // the save dialog's title
    std::string_view Extension;      // of the files it writes
    SignalCodeScope SignalCodes;
    std::string_view WepHint;        // status hint of the WEP check box
    // Bytes to set aside per observation when the whole file is built in
    // memory: the longest entry for the line formats, a typical one for XML.
    std::size_t EntrySizeHint;
    std::unique_ptr<MapWriter> (*MakeWriter)(const ExportContext& context);
    // For a format packed in an archive: the sink that collects the
    // document and packs it for the file's sink. Null for the others.
    std::unique_ptr<PackageSink> (*MakePackage)(ByteSink& file);
    // The format holds observations as recorded: a selection that places an
    // access point at its estimate writes the record it would place there
    // (Estimated writes what Strongest writes).
    bool AsRecorded;
};

// Every format, in the order of their values (which may skip a number).
std::span<const OutputFormatInfo> OutputFormats();

// The format's row; nothing for a value outside the table.
const OutputFormatInfo* FindOutputFormat(OutputFormat format);

// The format of a converter name ("old", "kml", ...).
std::optional<OutputFormat> OutputFormatByName(std::string_view converterName);

// A stored OutputFormat value: its low 8 bits when they name a format, else
// the first format.
std::int8_t OutputFormatFromStored(std::int32_t stored);

}  // namespace brisolde
