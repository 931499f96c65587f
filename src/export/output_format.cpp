/*
 * Holds one constant row for each output format and answers questions about formats by searching
 * those rows. A row joins the texts shown to the user with the factory that makes the format's
 * writer, so a caller finds a row first and then calls through its function pointers. Lookups go
 * by enum value, by converter name or by a stored integer, and the stored integer is checked
 * through the lookup by value. The table is built at compile time and never changes, so the
 * lookups share no mutable state.
 */
#include "output_format.h"

#include <array>

#include "export_options.h"
#include "geojson_format.h"
#include "gpx_format.h"
#include "kml_format.h"
#include "kmz_package.h"
#include "map_writer.h"
#include "pcx5_format.h"
#include "street_atlas_format.h"
#include "wigle_csv_format.h"

namespace brisolde {

namespace {

constexpr std::string_view kTextFilter = "Text Files (*.txt)|*.txt|All Files (*.*)|*.*";
constexpr std::string_view kAtlasTitle = "Save Delorme LatLon File";

// Initializers follow the field order of OutputFormatInfo. The array size must grow with a new
// row: a size larger than the rows leaves a zeroed last row, whose Format 0 then fails the order
// check below.
constexpr std::array<OutputFormatInfo, 8> kOutputFormats = {{
    {OutputFormat::OldAtlas, "old", "\"Old\" Street Atlas", kTextFilter, kAtlasTitle, "txt", SignalCodeScope::AllSelection,
     "Plotted symbol will be a diamond if WEP is enabled, otherwise a circle.", kAtlasEntryMaxSize,
     MakeOldAtlasWriter, nullptr, false},
    {OutputFormat::NewAtlas, "new", "\"New\" Street Atlas", kTextFilter, kAtlasTitle, "txt", SignalCodeScope::None,
     "Plotted symbol will be a Red X if WEP is enabled, otherwise a Push Pin.", kAtlasEntryMaxSize,
     MakeNewAtlasWriter, nullptr, false},
    {OutputFormat::Pcx5, "pcx5", "Garmin MapSource PCX5", "PCX5 Files (*.wpt)|*.wpt|All Files (*.*)|*.*",
     "Save MapSource PCX5 File", "wpt",
     SignalCodeScope::None,
     "Plotted symbol will be a red diamond if WEP is enabled, otherwise a green diamond.",
     kWaypointEntryMaxSize, MakePcx5Writer, nullptr, false},
    {OutputFormat::Kml, "kml", "Google Earth KML", "KML files (*.kml)|*.kml", "Save Google Earth KML File", "kml",
     SignalCodeScope::EverySelection, "Give encrypted access points their own icon", 512, MakeKmlWriter, nullptr, false},
    {OutputFormat::Gpx, "gpx", "GPX waypoints", "GPX files (*.gpx)|*.gpx", "Save GPX File", "gpx", SignalCodeScope::None,
     "Give encrypted access points the red navaid symbol", 384, MakeGpxWriter, nullptr, false},
    {OutputFormat::GeoJson, "geojson", "GeoJSON", "GeoJSON files (*.geojson)|*.geojson", "Save GeoJSON File",
     "geojson", SignalCodeScope::None, "GeoJSON gives each point's security as a property", 320, MakeGeoJsonWriter, nullptr, false},
    {OutputFormat::WigleCsv, "wigle", "WiGLE CSV for upload", "WiGLE CSV files (*.csv)|*.csv|All Files (*.*)|*.*",
     "Save WiGLE CSV File", "csv", SignalCodeScope::None, "Not used: WiGLE CSV names each network's security", 160,
     MakeWigleCsvWriter, nullptr, true},
    {OutputFormat::Kmz, "kmz", "Google Earth KMZ", "KMZ files (*.kmz)|*.kmz", "Save Google Earth KMZ File", "kmz",
     SignalCodeScope::EverySelection, "Give encrypted access points their own icon", 512, MakeKmzDocumentWriter,
     MakeKmzPackage, false},
}};

constexpr bool RowsInValueOrder()
{
    for (std::size_t i = 1; i < kOutputFormats.size(); ++i) {
        // Using >= rejects a repeated value as well as a swapped pair, while a gap such as 5
        // followed by 7 passes.
        if (kOutputFormats[i - 1].Format >= kOutputFormats[i].Format)
            return false;
    }
    // The rows ascend, so a first value of at least 0 proves that none is negative.
    return static_cast<int>(kOutputFormats[0].Format) >= 0;
}
static_assert(RowsInValueOrder(), "the rows are in the order of their values, each value once");

}  // namespace

std::span<const OutputFormatInfo> OutputFormats()
{
    return kOutputFormats;
}

const OutputFormatInfo* FindOutputFormat(OutputFormat format)
{
    // Searches rather than indexes, because the values may skip a number. The pointer leads into
    // the static table and stays valid for the whole run.
    for (const OutputFormatInfo& info : kOutputFormats) {
        if (info.Format == format)
            return &info;
    }
    return nullptr;
}

std::optional<OutputFormat> OutputFormatByName(std::string_view converterName)
{
    for (const OutputFormatInfo& format : kOutputFormats) {
        // The match is exact and case-sensitive: "kml" is found, "KML" is not.
        if (format.ConverterName == converterName)
            return format.Format;
    }
    return std::nullopt;
}

std::int8_t OutputFormatFromStored(std::int32_t stored)
{
    // The low byte is read as signed: 259 (0x103) becomes 3, Kml, while 255 becomes -1, which has
    // no row and so ends as 0.
    const auto low = static_cast<std::int8_t>(static_cast<std::uint8_t>(stored & 0xFF));
    return FindOutputFormat(static_cast<OutputFormat>(low)) ? low : std::int8_t{0};
}

bool SignalCodesApply(const OutputFormatInfo& format, PointSelection selection)
{
    // The "Old" format codes by signal only when it writes every observation.
    const PointSelectionInfo* const info = FindPointSelection(selection);
    // EverySelection holds even when the selection is unknown and info is null; AllSelection needs
    // a known one, and None fails both tests.
    return format.SignalCodes == SignalCodeScope::EverySelection
           || (format.SignalCodes == SignalCodeScope::AllSelection && info && info->EveryObservation);
}

}  // namespace brisolde
