#include "kismet_device.h"

#include <sqlite3.h>

#include "ascii.h"
#include "wigle_reader.h"

namespace brisolde {

namespace {

constexpr std::string_view kWifiPhy = "IEEE802.11";
constexpr std::string_view kAccessPoint = "Wi-Fi AP";

// The JSON paths, in the order of the columns.
constexpr std::string_view kSsidRecord = "$.\"dot11.device\".\"dot11.device.last_beaconed_ssid_record\".";
struct DeviceField {
    std::string_view Operator;  // ->> for an SQL value, -> for JSON text
    std::string_view Path;
    bool InSsidRecord;
};
constexpr DeviceField kFields[] = {
    {"->>", "\"kismet.device.base.type\"", false},
    {"->>", "\"dot11.advertisedssid.ssid\"", true},
    {"->", "\"dot11.advertisedssid.crypt_bitfield\"", true},
    {"->", "\"dot11.advertisedssid.crypt_set\"", true},
    {"->>", "\"kismet.device.base.crypt\"", false},
    {"->>", "\"kismet.device.base.channel\"", false},
};
enum Column { Valid, Type, Ssid, CryptBitfield, CryptSet, CryptText, Channel };
static_assert(std::size(kFields) + 1 == kKismetDeviceColumns);

std::string_view Text(sqlite3_stmt* statement, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
                : std::string_view();
}

// A JSON number written as plain decimal digits.
bool ReadUnsigned(std::string_view text, std::uint64_t& value)
{
    if (text.empty() || text.size() > 20)
        return false;
    value = 0;
    for (char c : text) {
        if (!IsDigit(static_cast<unsigned char>(c)))
            return false;
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        if (value > (UINT64_MAX - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    return true;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Current logs: the general bits of crypt_bitfield. Kismet sets the WPA3 bit
// for SAE, OWE and Suite B networks too.
SecurityClass FromBitfield(std::uint64_t bits)
{
    constexpr std::uint64_t kWep = 1u << 0, kWpa = 1u << 1, kWpa1 = 1u << 2, kWpa2 = 1u << 3, kWpa3 = 1u << 4;
    if (bits & kWpa3)
        return SecurityClass::WPA3;
    if (bits & kWpa2)
        return SecurityClass::WPA2;
    if (bits & (kWpa | kWpa1))
        return SecurityClass::WPA;
    if (bits & kWep)
        return SecurityClass::WEP;
    return bits == 0 ? SecurityClass::Open : SecurityClass::Encrypted;
}

// Older logs: crypt_set, with its own bits.
SecurityClass FromCryptSet(std::uint64_t bits)
{
    constexpr std::uint64_t kWep = 1u << 1, kWpa = 1u << 6, kSae = 1u << 16, kOwe = 1u << 17,
                            kVersionWpa = 1u << 27, kVersionWpa2 = 1u << 28, kVersionWpa3 = 1u << 29;
    if (bits & (kVersionWpa3 | kSae | kOwe))
        return SecurityClass::WPA3;
    if (bits & kVersionWpa2)
        return SecurityClass::WPA2;
    if (bits & (kWpa | kVersionWpa))
        return SecurityClass::WPA;
    if (bits & kWep)
        return SecurityClass::WEP;
    return bits == 0 ? SecurityClass::Open : SecurityClass::Encrypted;
}

}  // namespace

std::string KismetDeviceColumnsSql(std::string_view json)
{
    const std::string valid = "json_valid(" + std::string(json) + ")";
    std::string sql = valid;
    for (const DeviceField& field : kFields) {
        sql += ", CASE WHEN " + valid + " THEN " + std::string(json) + ' ' + std::string(field.Operator) + " '";
        sql += field.InSsidRecord ? std::string(kSsidRecord) : std::string("$.");
        sql += std::string(field.Path) + "' END";
    }
    return sql;
}

KismetDevice ReadKismetDevice(sqlite3_stmt* statement, int column, std::string_view phyname)
{
    KismetDevice device;
    if (sqlite3_column_int(statement, column + Valid) == 0)
        return device;
    if (phyname != kWifiPhy) {
        device.Role = KismetRole::OtherRadio;
        return device;
    }
    device.Role = Text(statement, column + Type) == kAccessPoint ? KismetRole::AccessPoint : KismetRole::Client;
    if (device.Role != KismetRole::AccessPoint)
        return device;
    device.Ssid = UndoKismetEscapes(Text(statement, column + Ssid));
    device.Security = KismetSecurity(Text(statement, column + CryptBitfield), Text(statement, column + CryptSet),
                                     Text(statement, column + CryptText));
    device.Channel = KismetChannel(Text(statement, column + Channel));
    return device;
}

std::string UndoKismetEscapes(std::string_view text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\\' || i + 1 >= text.size()) {
            bytes += c;
            continue;
        }
        const char next = text[i + 1];
        if (next == '"' || next == '\\') {
            bytes += next;
            ++i;
        } else if (next == 'n' || next == 't') {
            bytes += next == 'n' ? '\n' : '\t';
            ++i;
        } else if (next == 'u' && i + 5 < text.size() && text[i + 2] == '0' && text[i + 3] == '0'
                   && HexDigit(text[i + 4]) >= 0 && HexDigit(text[i + 5]) >= 0) {
            bytes += static_cast<char>(HexDigit(text[i + 4]) * 16 + HexDigit(text[i + 5]));
            i += 5;
        } else {
            bytes += c;
        }
    }
    return bytes;
}

SecurityClass KismetSecurity(std::string_view cryptBitfield, std::string_view cryptSet, std::string_view cryptText)
{
    std::uint64_t bits = 0;
    if (ReadUnsigned(cryptBitfield, bits))
        return FromBitfield(bits);
    if (ReadUnsigned(cryptSet, bits))
        return FromCryptSet(bits);
    if (!cryptText.empty())
        return SecurityFromAuthMode(cryptText);
    return SecurityClass::Unknown;
}

std::uint16_t KismetChannel(std::string_view channel)
{
    std::uint32_t number = 0;
    for (std::size_t i = 0; i < channel.size() && IsDigit(static_cast<unsigned char>(channel[i])); ++i) {
        number = number * 10 + static_cast<std::uint32_t>(channel[i] - '0');
        if (number > 0xFFFF)
            return 0;
    }
    return static_cast<std::uint16_t>(number);
}

}  // namespace brisolde
