#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "survey_point.h"

namespace brisolde {

class ChunkWriter;
struct ExportContext;
struct PositionEstimate;
struct SurveyData;

// What the XML formats (KML, GPX) say about an observation, in the same
// words in both.

// Whether the coordinate texts are decimal numbers ("-12.5", "12.", ".5")
// within range: a latitude of -90 to 90 degrees, a longitude of -180 to 180.
bool HasValidPosition(const TSurveyPoint& point);

// The same, with the two numbers.
bool ReadPosition(const TSurveyPoint& point, double& latitude, double& longitude);

// The survey files' names without their folders, joined by ", "; "Survey"
// when the survey has no file name.
std::string SurveyTitle(const SurveyData& survey);

// The parts the channel, SSID and MAC options choose, joined by one space,
// empty parts left out; the MAC when no part is left. As XML text.
void PutPointName(ChunkWriter& out, const TSurveyPoint& point, const ExportContext& context);

// One detail per line: SSID, MAC, channel, security, signal in dBm, SNR,
// date and time, and the survey file when several are open; the SSID,
// channel, signal, SNR, date and time only where known. With an estimate,
// a last line "Estimated from N observations, within about R m" (without
// the radius below three observations). As XML text.
void PutPointDescription(ChunkWriter& out, const TSurveyPoint& point, const ExportContext& context,
                         const PositionEstimate* estimate = nullptr);

// "2024-05-01T12:34:56Z" when the record has a valid date and time, else
// nothing. `out` has room for kDateTimeSize bytes; returns the position
// after what was written.
inline constexpr std::size_t kDateTimeSize = 20;
char* PutDateTime(char* out, const TSurveyPoint& point);

}  // namespace brisolde
