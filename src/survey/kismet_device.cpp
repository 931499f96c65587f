/*
 * Builds the SQL columns that pull a device's fields out of its JSON, and turns a row of them into
 * a KismetDevice. SQLite gives a validity flag and one JSON array. ReadKismetDevice splits the
 * array into elements, decodes the strings and works out role, name, security class and channel.
 * The list of paths and the Field enum are the contract between the two halves: an element is
 * known only by its position. A field the record lacks comes back as null, which the string and
 * number readers refuse, so it ends as an empty text or passes to the next source.
 */
#include "kismet_device.h"

#include <sqlite3.h>

#include "ascii.h"
#include "sqlite_rows.h"
#include "wigle_reader.h"

namespace brisolde {

namespace {

constexpr std::string_view kWifiPhy = "IEEE802.11";
// The device types Kismet gives access points: a WDS AP relays for others
// and beacons as any other access point does.
constexpr std::string_view kAccessPointTypes[] = {"Wi-Fi AP", "Wi-Fi WDS AP"};

// Kismet's Bluetooth phys: classic Bluetooth, whose devices may also speak
// Low Energy (their type tells), and the Low Energy sniffers' own phy.
constexpr std::string_view kBluetoothPhy = "Bluetooth";
constexpr std::string_view kBlePhy = "BTLE";
constexpr std::string_view kBleTypeWord = "BTLE";  // in a device type: "BTLE", "BR/EDR+BTLE"

// The class of a device of a Bluetooth phy; Unknown for the other radios.
SecurityClass BluetoothClass(std::string_view phyname, std::string_view type)
{
    // Compared whole and before the other phy: a device of this phy is BLE whatever its type says.
    if (phyname == kBlePhy)
        return SecurityClass::BLE;
    if (phyname != kBluetoothPhy)
        return SecurityClass::Unknown;
    return type.find(kBleTypeWord) != std::string_view::npos ? SecurityClass::BLE : SecurityClass::Bluetooth;
}

bool IsAccessPointType(std::string_view type)
{
    for (std::string_view known : kAccessPointTypes)
        if (type == known)
            return true;
    return false;
}

// The JSON paths of the fields, in the order json_extract gives them.
constexpr std::string_view kSsidRecord = "$.\"dot11.device\".\"dot11.device.last_beaconed_ssid_record\".";
// Entries without a leading "$" are relative to kSsidRecord, which KismetDeviceColumnsSql puts
// before them. They go into the SQL inside single quotes, so a path must not contain one.
constexpr std::string_view kPaths[] = {
    "$.\"kismet.device.base.type\"",
    "\"dot11.advertisedssid.ssid\"",
    "\"dot11.advertisedssid.crypt_bitfield\"",
    "\"dot11.advertisedssid.crypt_set\"",
    "$.\"kismet.device.base.crypt\"",
    "$.\"kismet.device.base.channel\"",
    "$.\"kismet.device.base.name\"",
};
// Each enumerator is the index of its path above and of its element in the split array, so a new
// field goes at the same place in both lists. The assertion below checks the count, not the order.
enum Field { Type, Ssid, CryptBitfield, CryptSet, CryptText, Channel, Name, kFields };
static_assert(std::size(kPaths) == kFields);

// Needs `fields` to hold kFields elements, which ReadKismetDevice checks first. ReadJsonString can
// fail halfway with part of the text written, hence the clearing: null, a number or a bad escape
// all give an empty text.
std::string StringField(const std::vector<std::string_view>& fields, Field field)
{
    std::string text;
    if (!ReadJsonString(fields[field], text))
        text.clear();
    return text;
}

void AppendUtf8(std::string& text, std::uint32_t code)
{
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        // Two bytes carry 5 and 6 bits: U+00E9 gives C0 | 03 = C3, then 80 | 29 = A9.
        text += static_cast<char>(0xC0 | code >> 6);
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text += static_cast<char>(0xE0 | code >> 12);
        text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | code >> 18);
        text += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// A JSON number written as plain decimal digits.
bool ReadUnsigned(std::string_view text, std::uint64_t& value)
{
    // The largest 64-bit value has 20 digits, so a longer text is refused at once; so is null, by
    // its letters.
    if (text.empty() || text.size() > 20)
        return false;
    value = 0;
    for (char c : text) {
        if (!IsDigit(static_cast<unsigned char>(c)))
            return false;
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, as unsigned arithmetic would wrap silently. With
        // 1844674407370955161 read so far, a digit 5 still fits (the limit is that same number),
        // while a 6 lowers the limit by one and is refused.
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

// Where a layout of security bits keeps each class.
struct CryptBits {
    // A mask may hold several bits, any one of which names the class. The layouts must not be
    // mixed: the value 2 is WPA in kBitfield but WEP in kCryptSet.
    std::uint64_t Wpa3, Wpa2, Wpa, Wep;
};
// Current logs: the general bits of crypt_bitfield. Kismet sets the WPA3 bit
// for SAE, OWE and Suite B networks too.
constexpr CryptBits kBitfield{1u << 4, 1u << 3, (1u << 1) | (1u << 2), 1u << 0};
// Older logs: crypt_set (WPA3 version, SAE, OWE; WPA2 version; WPA, WPA
// version; WEP).
constexpr CryptBits kCryptSet{(1u << 29) | (1u << 16) | (1u << 17), 1u << 28, (1u << 6) | (1u << 27), 1u << 1};

// The strongest class the bits name; bits of no class are encryption of
// an unknown kind.
SecurityClass FromBits(std::uint64_t bits, const CryptBits& layout)
{
    // Strongest first, so the order of the tests is the ranking: a bitfield of 10 (8 + 2) has both
    // the WPA2 and a WPA bit and gives WPA2.
    if (bits & layout.Wpa3)
        return SecurityClass::WPA3;
    if (bits & layout.Wpa2)
        return SecurityClass::WPA2;
    if (bits & layout.Wpa)
        return SecurityClass::WPA;
    if (bits & layout.Wep)
        return SecurityClass::WEP;
    return bits == 0 ? SecurityClass::Open : SecurityClass::Encrypted;
}

}  // namespace

std::string KismetDeviceColumnsSql(std::string_view json)
{
    const std::string valid = "json_valid(" + std::string(json) + ")";
    // json_extract raises an SQL error on malformed JSON, which would end the whole query; the
    // CASE gives NULL for that row instead. With several paths it returns a single JSON array, in
    // path order.
    std::string sql = valid + ", CASE WHEN " + valid + " THEN json_extract(" + std::string(json);
    for (std::string_view path : kPaths) {
        sql += ", '";
        if (path[0] != '$')
            sql += kSsidRecord;
        sql += std::string(path) + "'";
    }
    return sql + ") END";
}

KismetDevice ReadKismetDevice(sqlite3_stmt* statement, int column, std::string_view phyname)
{
    KismetDevice device;
    std::vector<std::string_view> fields;
    // The flag reads as 0 for invalid JSON and for a NULL record alike. Returning the untouched
    // device leaves its role Unreadable, which the log reader counts per packet.
    if (sqlite3_column_int(statement, column) == 0 || !SplitJsonArray(ColumnText(statement, column + 1), fields)
        || fields.size() != kFields)
        return device;
    if (phyname != kWifiPhy) {
        device.Security = BluetoothClass(phyname, StringField(fields, Type));
        device.Role = device.Security == SecurityClass::Unknown ? KismetRole::OtherRadio : KismetRole::Bluetooth;
        if (device.Role == KismetRole::Bluetooth)
            device.Ssid = StringField(fields, Name);
        return device;
    }
    device.Role = IsAccessPointType(StringField(fields, Type)) ? KismetRole::AccessPoint : KismetRole::Client;
    // A client keeps the default name, security and channel; its packets are only counted.
    if (device.Role != KismetRole::AccessPoint)
        return device;
    // The order matters: JSON's escapes come off first, and only then are Kismet's own visible.
    device.Ssid = UndoKismetEscapes(StringField(fields, Ssid));
    // The two bit fields are passed as written, being bare numbers; the crypt text is a quoted
    // string and needs decoding.
    device.Security = KismetSecurity(fields[CryptBitfield], fields[CryptSet], StringField(fields, CryptText));
    device.Channel = KismetChannel(StringField(fields, Channel));
    return device;
}

// The elements are views into `array` and live no longer than its buffer. On false, `elements` may
// already hold some. For example, ["a,b",[1,2],null] splits into "a,b", [1,2] and null, since
// commas within strings or nested values do not separate.
bool SplitJsonArray(std::string_view array, std::vector<std::string_view>& elements)
{
    elements.clear();
    const auto space = [&](std::size_t& i) {
        while (i < array.size() && (array[i] == ' ' || array[i] == '\t' || array[i] == '\n' || array[i] == '\r'))
            ++i;
    };
    std::size_t i = 0;
    space(i);
    if (i >= array.size() || array[i++] != '[')
        return false;
    space(i);
    // Without this case the loop would report one empty element for an empty array.
    if (i < array.size() && array[i] == ']')
        return true;
    for (;;) {
        space(i);
        const std::size_t start = i;
        int depth = 0;
        bool inString = false;
        for (; i < array.size(); ++i) {
            const char c = array[i];
            if (inString) {
                // Steps over the escaped character, so that \" does not end the string. If that
                // runs past the end, the check after the loop catches it.
                if (c == '\\')
                    ++i;
                else if (c == '"')
                    inString = false;
            } else if (c == '"') {
                inString = true;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (depth == 0)
                    break;
                --depth;
            } else if (c == ',' && depth == 0) {
                break;
            }
        }
        if (i >= array.size() || inString)
            return false;
        std::size_t end = i;
        while (end > start && (array[end - 1] == ' ' || array[end - 1] == '\n' || array[end - 1] == '\r'
                               || array[end - 1] == '\t'))
            --end;
        elements.push_back(array.substr(start, end - start));
        // Moves past the separator either way: a comma leads to the next element, the closing
        // bracket to the check that only blanks follow.
        if (array[i++] == ']')
            break;
    }
    space(i);
    return i == array.size();
}

bool ReadJsonString(std::string_view element, std::string& text)
{
    text.clear();
    if (element.size() < 2 || element.front() != '"' || element.back() != '"')
        return false;
    const std::string_view body = element.substr(1, element.size() - 2);
    const auto hex4 = [&](std::size_t at, std::uint32_t& value) {
        if (at + 4 > body.size())
            return false;
        value = 0;
        for (std::size_t k = at; k < at + 4; ++k) {
            const int digit = HexDigit(body[k]);
            if (digit < 0)
                return false;
            value = value << 4 | static_cast<std::uint32_t>(digit);
        }
        return true;
    };
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] != '\\') {
            text += body[i];
            continue;
        }
        if (++i >= body.size())
            return false;
        std::uint32_t code = 0;
        switch (body[i]) {
        case '"': text += '"'; break;
        case '\\': text += '\\'; break;
        case '/': text += '/'; break;
        case 'b': text += '\b'; break;
        case 'f': text += '\f'; break;
        case 'n': text += '\n'; break;
        case 'r': text += '\r'; break;
        case 't': text += '\t'; break;
        case 'u':
            if (!hex4(i + 1, code))
                return false;
            // Leaves `i` on the last hex digit; the loop's own increment moves past it.
            i += 4;
            // A surrogate pair is one character.
            if (code >= 0xD800 && code < 0xDC00 && i + 2 < body.size() && body[i + 1] == '\\' && body[i + 2] == 'u') {
                std::uint32_t low = 0;
                if (hex4(i + 3, low) && low >= 0xDC00 && low < 0xE000) {
                    // Each half carries 10 bits: D83D DE00 gives 10000 + (3D << 10) + 200 = 1F600,
                    // all in hex.
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    i += 6;
                }
            }
            AppendUtf8(text, code);
            break;
        default:
            return false;
        }
    }
    return true;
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
            // Only the backslash is copied; the characters after it follow as ordinary text.
            bytes += c;
        }
    }
    return bytes;
}

SecurityClass KismetSecurity(std::string_view cryptBitfield, std::string_view cryptSet, std::string_view cryptText)
{
    std::uint64_t bits = 0;
    // A bitfield of 0 is an answer, Open, and does not fall through to the older fields. Only a
    // text that is no number does.
    if (ReadUnsigned(cryptBitfield, bits))
        return FromBits(bits, kBitfield);
    if (ReadUnsigned(cryptSet, bits))
        return FromBits(bits, kCryptSet);
    if (!cryptText.empty())
        return SecurityFromAuthMode(cryptText);
    return SecurityClass::Unknown;
}

std::uint16_t KismetChannel(std::string_view channel)
{
    std::uint32_t number = 0;
    for (std::size_t i = 0; i < channel.size() && IsDigit(static_cast<unsigned char>(channel[i])); ++i) {
        number = number * 10 + static_cast<std::uint32_t>(channel[i] - '0');
        // Checked at each digit, which also keeps `number` far from overflowing its 32 bits.
        // "65536" gives 0, and for 0 the log reader takes a Wi-Fi packet's channel from its
        // frequency.
        if (number > 0xFFFF)
            return 0;
    }
    return static_cast<std::uint16_t>(number);
}

}  // namespace brisolde
