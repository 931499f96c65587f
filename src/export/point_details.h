#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "survey_point.h"

namespace brisolde {

class ChunkWriter;
struct ExportContext;
struct PositionEstimate;
struct SurveyData;

// What the map formats with texts (KML, GPX, GeoJSON) say about an
// observation, in the same words in all.

// Whether the coordinate texts are decimal numbers ("-12.5", "12.", ".5")
// within range: a latitude of -90 to 90 degrees, a longitude of -180 to 180.
bool HasValidPosition(const TSurveyPoint& point);

// The same, with the two numbers.
bool ReadPosition(const TSurveyPoint& point, double& latitude, double& longitude);

// The survey files' names without their folders, joined by ", "; "Survey"
// when the survey has no file name.
std::string SurveyTitle(const SurveyData& survey);

// How a format writes survey bytes as its text (PutXmlText, PutJsonText).
using PutTextFunction = void (*)(ChunkWriter& out, std::string_view bytes);

// The parts the channel, SSID and MAC options choose, joined by one space,
// empty parts left out; the MAC when no part is left. As XML text unless
// another text rule is given.
void PutPointName(ChunkWriter& out, const TSurveyPoint& point, const ExportContext& context,
                  PutTextFunction putText = nullptr);

// One detail per line: SSID, MAC, channel, security, signal in dBm, SNR,
// date and time, and the survey file when several are open; the SSID,
// channel, signal, SNR, date and time only where known. With an estimate,
// a last line "Estimated from N observations, within about R m (68 %)" (R
// the circle of the export's level; without the radius below three
// observations), which for one seen from one side adds ", seen from one
// side of the road; it may be on the other side". For an access point heard
// in places far apart (written as it stands), the last line is "Not placed:
// heard in N places up to D km apart" (D with one decimal). As XML text.
void PutPointDescription(ChunkWriter& out, const TSurveyPoint& point, const ExportContext& context,
                         const PositionEstimate* estimate = nullptr);

// The details as named fields, for the formats that give them as columns
// (KML's ExtendedData, GeoJSON's properties), in this order: ssid (where
// known), mac, channel (where known), security, in GeoJSON kind (where the
// survey was read with its Bluetooth devices), signal_dbm and snr_db (where
// measured), time (as PutDateTime, where valid), file (the survey's file when
// several are open), and with an estimate observations and radius_m (where
// it has one, at the export's level), then in GeoJSON semi_major_m,
// semi_minor_m and bearing_deg where its region is elliptic and one_sided
// (true) where it is seen from one side; for an access point heard in places
// far apart, in GeoJSON moving (true). KML's columns leave out snr_db, file
// and what only GeoJSON has.
enum class DetailColumns : std::uint8_t { Kml, GeoJson };

enum class DetailKind : std::uint8_t {
    SurveyText,  // survey bytes, written by the format's text rule
    PlainText,   // our own ASCII without markup or quotes (a security class, a time)
    Number,      // a decimal integer
    Flag,        // true
};

struct DetailField {
    std::string_view Name;
    std::string_view Text;
    DetailKind Kind;
};

// A column DetailFields may fill, and the kind of its text.
struct DetailColumn {
    std::string_view Name;
    DetailKind Kind;
};

// Every column of DetailFields for KML, in their order, those of an
// estimate only when `estimated`: what KML's Schema declares.
std::span<const DetailColumn> KmlDetailColumns(bool estimated);

class DetailFields {
public:
    DetailFields(const TSurveyPoint& point, const ExportContext& context, const PositionEstimate* estimate,
                 DetailColumns columns);
    DetailFields(const DetailFields&) = delete;
    DetailFields& operator=(const DetailFields&) = delete;

    const DetailField* begin() const { return fields_.data(); }
    const DetailField* end() const { return fields_.data() + count_; }

private:
    static constexpr std::size_t kMostFields = 15;
    static constexpr std::size_t kNumberSize = 12;

    void AddText(std::string_view name, std::string_view text, DetailKind kind);
    void AddNumber(std::string_view name, std::int32_t value);

    std::array<DetailField, kMostFields> fields_{};
    std::size_t count_ = 0;
    // Where the texts of the numbers and the time are.
    std::array<std::array<char, kNumberSize>, 8> numbers_{};
    std::size_t numbersUsed_ = 0;
    std::array<char, 20> time_{};
};

// The field's text: survey bytes by the format's text rule, the others as
// they are.
void PutDetailText(ChunkWriter& out, const DetailField& field, PutTextFunction putText);

// "2024-05-01T12:34:56Z" when the record has a valid date and time in UTC,
// else nothing (a local time of unknown offset is never written as UTC). `out` has room for kDateTimeSize bytes; returns the position
// after what was written.
inline constexpr std::size_t kDateTimeSize = 20;
char* PutDateTime(char* out, const TSurveyPoint& point);

// The same for a time in seconds since 1970-01-01 00:00:00 UTC; nothing for
// one that is not known (negative, or outside the years surveys are made in).
char* PutUtcSeconds(char* out, std::int64_t seconds);

}  // namespace brisolde
