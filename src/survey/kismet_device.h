#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "survey_point.h"

struct sqlite3_stmt;

namespace brisolde {

// What a Kismet log's device record makes of the device's packets.
enum class KismetRole : std::uint8_t {
    AccessPoint,  // a Wi-Fi access point: its packets are observations
    Client,       // another Wi-Fi device
    Bluetooth,    // a Bluetooth or BLE device: an access point of its own kind where asked for
    OtherRadio,   // the other radios Kismet hears
    Unreadable,   // the device's JSON cannot be read
};

struct KismetDevice {
    KismetRole Role = KismetRole::Unreadable;
    std::string Ssid;  // the name's bytes as beaconed (a Bluetooth device's name); empty for a hidden network
    SecurityClass Security = SecurityClass::Unknown;
    std::uint16_t Channel = 0;  // 0 when the device names none
};

// The columns that read a device's fields out of its JSON (the text the SQL
// expression `json` gives), for a SELECT: kKismetDeviceColumns of them, which
// ReadKismetDevice takes from `column` on. SQLite's own JSON functions do
// the reading, all fields in one pass over the record; they come back as
// JSON text, so that no bit of the 64-bit security fields is lost to a
// floating-point value.
std::string KismetDeviceColumnsSql(std::string_view json);
inline constexpr int kKismetDeviceColumns = 2;

// The device of a row of such a statement; `phyname` is the device's phy
// ("IEEE802.11" for Wi-Fi; "Bluetooth", whose device type tells "BTLE", and
// "BTLE" for Bluetooth devices).
KismetDevice ReadKismetDevice(sqlite3_stmt* statement, int column, std::string_view phyname);

// The elements of a JSON array as written (strings with their quotes),
// or false when the text is not one.
bool SplitJsonArray(std::string_view array, std::vector<std::string_view>& elements);

// A JSON string element ("\"caf\\u00e9\"") as its text: JSON's escapes
// undone, \u escapes as UTF-8. False for any other element.
bool ReadJsonString(std::string_view element, std::string& text);

// Kismet escapes an SSID once more before it writes its JSON: after JSON
// decoding, \" \\ \n \t and \u00XX (the byte XX) are Kismet's own and are
// undone here; any other backslash stays.
std::string UndoKismetEscapes(std::string_view text);

// The security class of a device's last beaconed SSID: the 64-bit
// crypt_bitfield (as decimal text) of current logs, else the older 32-bit
// crypt_set, else the device's crypt text ("WPA2 WPA2-PSK AES-CCMP"); where
// several are advertised, the strongest. Each argument is empty when the
// JSON does not have it.
SecurityClass KismetSecurity(std::string_view cryptBitfield, std::string_view cryptSet, std::string_view cryptText);

// The channel number of Kismet's channel text ("6", "36", "1W6e", "11HT40-"):
// its leading digits, 0 when it has none.
std::uint16_t KismetChannel(std::string_view channel);

}  // namespace brisolde
