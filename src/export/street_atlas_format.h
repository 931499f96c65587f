#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "survey_point.h"

namespace brisolde {

class MapWriter;
struct ExportContext;

// Symbol codes of the "Old" Street Atlas format; the "New" format names them.
inline constexpr std::int32_t kPlainSymbol = 12;  // circle; "Map Pin"
inline constexpr std::int32_t kWepSymbol = 16;    // diamond; "Red X"

// "Old" Street Atlas line, without a line end:
// latitude,longitude,label,symbol code,size code,colour code.
// The fields are separated by commas and nothing is quoted, so each comma of
// the label is written as a semicolon to keep the line's fields apart.
std::string FormatOldAtlasLine(std::string_view latitude, std::string_view longitude,
                               std::string_view label, std::int32_t symbolCode,
                               std::int32_t sizeCode, std::int32_t colorCode);

// "New" Street Atlas line, without a line end: latitude,longitude,label,
// then "Map Pin" for the plain symbol and "Red X" for any other. Commas of the
// label are written as semicolons, as above.
std::string FormatNewAtlasLine(std::string_view latitude, std::string_view longitude,
                               std::string_view label, std::int32_t symbolCode);

// The same lines written at `out`, which has room for the texts' sizes plus
// kAtlasLineExtraSize bytes; they return the position after the line.
inline constexpr std::size_t kAtlasLineExtraSize = 48;

// The longest label the export composes: channel (a sign and ten digits at
// most), " SSID", " MAC", the fields without their terminating zeros.
inline constexpr std::size_t kMaxLabelSize = 11 + 1 + sizeof(TSurveyPoint::SSID) + 1 + sizeof(TSurveyPoint::MAC);

// The longest line of either format with its line end.
inline constexpr std::size_t kAtlasEntryMaxSize =
    sizeof(TSurveyPoint::Latitude) + sizeof(TSurveyPoint::Longitude) + kMaxLabelSize + kAtlasLineExtraSize + 2;

char* WriteOldAtlasLine(char* out, std::string_view latitude, std::string_view longitude,
                        std::string_view label, std::int32_t symbolCode, std::int32_t sizeCode,
                        std::int32_t colorCode);

char* WriteNewAtlasLine(char* out, std::string_view latitude, std::string_view longitude,
                        std::string_view label, std::int32_t symbolCode);

// The writers of the two formats: one line per observation, each ended by
// CR LF, and nothing else.
std::unique_ptr<MapWriter> MakeOldAtlasWriter(const ExportContext& context);
std::unique_ptr<MapWriter> MakeNewAtlasWriter(const ExportContext& context);

}  // namespace brisolde
