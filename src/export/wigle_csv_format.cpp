#include "wigle_csv_format.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "capability_table.h"
#include "channel.h"
#include "map_writer.h"
#include "point_details.h"
#include "program_version.h"
#include "radio_kind.h"
#include "text_encoding.h"
#include "text_writer.h"

namespace brisolde {

using namespace textout;

namespace {

constexpr std::string_view kHeader =
    "MAC,SSID,AuthMode,FirstSeen,Channel,Frequency,RSSI,CurrentLatitude,CurrentLongitude,AltitudeMeters,"
    "AccuracyMeters,RCOIs,MfgrId,Type\n";

// The capabilities text of a survey that names none, as Android would
// write it for the class; nothing for an unknown class.
std::string_view AuthModeOf(SecurityClass security)
{
    switch (security) {
    case SecurityClass::Open:
        return "[ESS]";
    case SecurityClass::WEP:
    case SecurityClass::Encrypted:  // the scanner's privacy flag: WEP in its day
        return "[WEP][ESS]";
    case SecurityClass::WPA:
        return "[WPA-PSK][ESS]";
    case SecurityClass::WPA2:
        return "[WPA2-PSK][ESS]";
    case SecurityClass::WPA3:
        return "[WPA3-SAE][ESS]";
    case SecurityClass::Unknown:
    case SecurityClass::Bluetooth:
    case SecurityClass::BLE:
        break;
    }
    return {};
}

// Whether every byte is ASCII, eight at a time.
bool IsAscii(std::string_view text)
{
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        if ((word & 0x8080808080808080u) != 0)
            return false;
    }
    for (; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80)
            return false;
    }
    return true;
}

// A field as RFC 4180 writes it: in quotes, with its quotes doubled, when it
// holds a comma, a quote or a line break. WiGLE reads its files as UTF-8, so
// survey bytes go out as the characters the other formats show them as
// (valid UTF-8 as it is, else each byte as Windows-1252).
char* PutCsvField(char* p, std::string_view text)
{
    const bool quoted = text.find_first_of(",\"\r\n") != std::string_view::npos;
    if (!quoted && IsAscii(text))
        return Put(p, text);
    if (quoted)
        p = Put(p, '"');
    ForEachCharacter(text, [&p, quoted](char32_t c) {
        if (c == '"' && quoted)
            p = Put(p, '"');
        p = PutUtf8(p, c);
    });
    return quoted ? Put(p, '"') : p;
}

// A byte gives at most three (a Windows-1252 character above U+07FF); a
// quote gives two.
constexpr std::size_t CsvFieldBound(std::size_t size)
{
    return 3 * size + 2;
}

// A float's shortest text: at most 15 bytes ("-1.2345678e+38").
constexpr std::size_t kMetresSize = 16;

// Metres as read (the shortest text that reads back as the same value), 0
// when not measured.
char* PutMetres(char* p, float metres, bool measured)
{
    if (!measured)
        return Put(p, '0');
    return std::to_chars(p, p + kMetresSize, metres).ptr;
}

class WigleCsvWriter final : public MapWriter {
public:
    explicit WigleCsvWriter(const ExportContext& context) : context_(context) {}

    void WriteHeader(ChunkWriter& out) override
    {
        const std::string_view version = ProgramVersion();
        out.Put("WigleWifi-1.6,appRelease=Brisolde ");
        out.Put(version);
        out.Put(",model=Brisolde,release=");
        out.Put(version);
        out.Put(",device=brisolde,display=,board=,brand=Brisolde,star=Sol,body=3,subBody=0\n");
        out.Put(kHeader);
    }

    bool WriteEntry(ChunkWriter& out, const MapEntry& entry) const override
    {
        const TSurveyPoint& point = entry.Point;
        char stamp[kDateTimeSize];
        if (!HasValidPosition(point) || !HasSignal(point) || PutDateTime(stamp, point) == stamp)
            return false;
        std::string_view authMode = CapabilityText(context_.Survey.CapabilityTexts, point);
        if (point.Capabilities == 0)
            authMode = AuthModeOf(point.Security);

        const std::string_view mac = FieldText(point.MAC);
        const std::string_view ssid = FieldText(point.SSID);
        const std::string_view latitude = FieldText(point.Latitude);
        const std::string_view longitude = FieldText(point.Longitude);
        char* p = out.Room(CsvFieldBound(mac.size()) + CsvFieldBound(ssid.size()) + CsvFieldBound(authMode.size())
                           + latitude.size() + longitude.size() + kFixedPartsSize);
        p = PutCsvField(p, mac);
        p = Put(p, ',');
        p = PutCsvField(p, ssid);
        p = Put(p, ',');
        p = PutCsvField(p, authMode);
        p = Put(p, ',');
        // "2024-05-01T12:34:56Z" as "2024-05-01 12:34:56".
        p = Put(p, std::string_view(stamp, 10));
        p = Put(p, ' ');
        p = Put(p, std::string_view(stamp + 11, 8));
        p = Put(p, ',');
        p = PutUnsigned(p, point.Channel);
        p = Put(p, ',');
        // The app leaves a frequency it does not know empty.
        const int frequency = point.Frequency != 0 ? point.Frequency : FrequencyFromChannel(point.Channel);
        if (frequency > 0)
            p = PutUnsigned(p, static_cast<std::uint32_t>(frequency));
        p = Put(p, ',');
        p = PutInt(p, SignalDbm(point.Signal));
        p = Put(p, ',');
        p = Put(p, latitude);
        p = Put(p, ',');
        p = Put(p, longitude);
        p = Put(p, ',');
        p = PutMetres(p, point.Altitude, (point.Measured & kMeasuredAltitude) != 0);
        p = Put(p, ',');
        p = PutMetres(p, point.Accuracy, (point.Measured & kMeasuredAccuracy) != 0);
        p = Put(p, ",,,");
        p = Put(p, WigleTypeName(RadioKindOf(point.Security)));
        out.Commit(Put(p, '\n'));
        return true;
    }

    LeftOutReason WhyLeftOut(const MapEntry& entry) const override
    {
        if (!HasValidPosition(entry.Point))
            return LeftOutReason::NoPosition;
        return HasLocalTime(entry.Point) && HasSignal(entry.Point) ? LeftOutReason::LocalTime
                                                                    : LeftOutReason::NoTimeOrSignal;
    }

    void WriteFooter(OrderedOutput&, std::size_t) override {}

private:
    // Date and time, channel, frequency, RSSI, the two metres, the commas
    // and the ",,,WIFI\n" ending (the longest Type).
    static constexpr std::size_t kFixedPartsSize = 19 + 5 + 5 + 11 + 2 * kMetresSize + 16 + 8;

    const ExportContext& context_;
};

}  // namespace

std::unique_ptr<MapWriter> MakeWigleCsvWriter(const ExportContext& context)
{
    return std::make_unique<WigleCsvWriter>(context);
}

}  // namespace brisolde
