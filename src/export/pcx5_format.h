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

// The head of a PCX5 waypoint file: ten lines, each ended by a line feed alone
// (no carriage returns). The last line holds the column titles that the
// waypoint lines line up with.
inline constexpr std::string_view kPcx5Header =
    "H  SOFTWARE NAME & VERSION\n"
    "I  PCX5 2.09\n"
    "\n"
    "H  R DATUM                IDX DA            DF            DX            DY            DZ\n"
    "M  G WGS 84               121 +0.000000e+00 +0.000000e+00 +0.000000e+00 +0.000000e+00 +0.000000e+00\n"
    "\n"
    "H  COORDINATE SYSTEM\n"
    "U  LAT LON DM\n"
    "\n"
    "H  IDNT   LATITUDE    LONGITUDE    DATE      TIME     ALT   DESCRIPTION                              PROXIMITY     SYMBOL ;waypts\n";
static_assert(kPcx5Header.size() == 397);

// A coordinate in decimal degrees as PCX5 degrees and decimal minutes:
// "N4045.38520" for a latitude, "W07359.00482" for a longitude. The text is
// read like strtod (leading white space, sign, digits, point, exponent; no
// number gives 0), and the minutes are worked out in single precision.
std::string FormatDegMin(std::string_view text, bool isLatitude);

// Longest text FormatDegMin gives.
inline constexpr std::size_t kDegMinMaxSize = 15;

// Writes FormatDegMin's text at `out` and returns the position after it.
char* WriteDegMin(char* out, std::string_view text, bool isLatitude);

// The option values that shape a waypoint's description and symbol.
struct WaypointOptions {
    bool IncludeChannel = false;
    bool IncludeSSID = false;
    bool IncludeMAC = false;
    bool WEPCode = false;
};

// One waypoint line, without a line end: what the printf format
// "W  %-6.6d %s %s 27-OCT-04 00:00:00 -9999 %-41.41s0.00000e+00        %c"
// gives for the identifier, the two coordinates, the description and the
// symbol ('3' for a WEP access point when WEPCode is on, else '2').
std::string FormatWaypointLine(const TSurveyPoint& point, std::int32_t identifier,
                               const WaypointOptions& options);

// Longest line FormatWaypointLine gives.
inline constexpr std::size_t kWaypointLineMaxSize = 140;
// With its line end.
inline constexpr std::size_t kWaypointEntryMaxSize = kWaypointLineMaxSize + 2;

// Writes the waypoint line at `out` (room for kWaypointLineMaxSize bytes) and
// returns the position after it.
char* WriteWaypointLine(char* out, const TSurveyPoint& point, std::int32_t identifier,
                        const WaypointOptions& options);

// The writer of PCX5 files: the header as one entry, then one waypoint line
// per observation with its table position as identifier, each entry ended by
// CR LF.
std::unique_ptr<MapWriter> MakePcx5Writer(const ExportContext& context);

}  // namespace brisolde
