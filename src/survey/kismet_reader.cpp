// Kismet's own log (.kismet): every packet Kismet heard, with where and how
// strongly, and a JSON record per device. Observations are the packets of
// Wi-Fi access points.

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "channel.h"
#include "coordinate.h"
#include "dbm_signal.h"
#include "kismet_device.h"
#include "record_text.h"
#include "sqlite_rows.h"
#include "survey_data.h"
#include "survey_database.h"
#include "utc_time.h"

namespace brisolde {

namespace {

// A device as its packets need it.
struct Device {
    KismetRole Role;
    char Ssid[40];
    char Mac[20];
    SecurityClass Security;
    std::uint16_t Channel;
    // The seconds of its observations so far, each with its record: at most
    // one observation per second, the strongest packet of it.
    std::vector<std::pair<std::int64_t, std::size_t>> Seconds;
};

// "AA:BB:CC:DD:EE:FF" as a number; false for any other text.
bool ReadMac(std::string_view text, std::uint64_t& mac)
{
    if (text.size() != 17)
        return false;
    mac = 0;
    for (std::size_t i = 0; i < 17; ++i) {
        const char c = text[i];
        if (i % 3 == 2) {
            if (c != ':')
                return false;
            continue;
        }
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')
            digit = (c | 0x20) - 'a' + 10;
        else
            return false;
        mac = mac << 4 | static_cast<std::uint64_t>(digit);
    }
    return true;
}

// The phys met, numbered in the order met: a device is known by its phy's
// number and its MAC. Any count of phys is numbered in linear time.
class Phys {
public:
    std::uint64_t Number(std::string_view phy)
    {
        if (phy == last_)
            return lastNumber_;
        auto found = numbers_.find(phy);
        if (found == numbers_.end())
            found = numbers_.emplace(std::string(phy), numbers_.size()).first;
        last_ = found->first;
        lastNumber_ = found->second;
        return lastNumber_;
    }

private:
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };
    std::unordered_map<std::string, std::uint64_t, TextHash, std::equal_to<>> numbers_;
    std::string last_ = std::string(1, '\0');
    std::uint64_t lastNumber_ = 0;
};

// A device's phy number and MAC, each whole: no count of phys can make two
// devices one.
struct DeviceKey {
    std::uint64_t Phy;
    std::uint64_t Mac;
    bool operator==(const DeviceKey&) const = default;
};

struct DeviceKeyHash {
    std::size_t operator()(const DeviceKey& key) const
    {
        return static_cast<std::size_t>((key.Mac ^ (key.Phy * 0x9E3779B97F4A7C15ull)) * 0xBF58476D1CE4E5B9ull >> 16);
    }
};

}  // namespace

DatabaseRead ReadKismetLog(SurveyData& survey, const SurveyDatabase& database, const ReadContext& context,
                           const ReadThreads&)
{
    DatabaseRead read;
    sqlite3* const db = database.Connection();
    SurveySummary& summary = survey.Summary;

    // Every device once, its JSON read by SQLite.
    Phys phys;
    std::unordered_map<DeviceKey, std::size_t, DeviceKeyHash> deviceIndex;
    std::vector<Device> devices;
    {
        SqlStatement statement(
            db, "SELECT phyname, devmac, " + KismetDeviceColumnsSql("CAST(device AS TEXT)") + " FROM devices");
        while (statement.NextRow()) {
            std::uint64_t mac;
            const std::string_view phy = ColumnText(statement.get(), 0);
            const std::string_view devmac = ColumnText(statement.get(), 1);
            if (!ReadMac(devmac, mac))
                continue;
            const KismetDevice found = ReadKismetDevice(statement.get(), 2, phy);
            Device device{found.Role, {}, {}, found.Security, found.Channel, {}};
            CopyCleanText(device.Ssid, found.Ssid);
            CopyCleanText(device.Mac, devmac);
            deviceIndex[DeviceKey{phys.Number(phy), mac}] = devices.size();
            devices.push_back(std::move(device));
        }
        if (StoppedEarly(statement.Done(), db, read))
            return read;
    }

    // Room for every packet; folding keeps fewer.
    NewRecords records(survey, QueryNumber(db, "SELECT max(rowid) FROM packets"));

    const bool degreesTimes100000 = database.KismetVersion() < 5;
    // Logs before version 5 keep no altitude worth reading; 0 is Kismet's
    // word for none.
    const bool altitudes = !degreesTimes100000 && HasColumns(db, "packets", {"alt"});
    SqlStatement statement(db, std::string("SELECT rowid, phyname, sourcemac, ts_sec, lat, lon, signal, frequency, ")
                                   + (altitudes ? "alt" : "NULL") + " FROM packets");
    std::uint64_t row = 0;
    TSurveyPoint point{};
    for (; statement.NextRow(); ++row) {
        sqlite3_stmt* const s = statement.get();
        std::uint64_t mac;
        const std::string_view sourcemac = ColumnText(s, 2);
        if (!ReadMac(sourcemac, mac) || mac == 0)
            continue;  // no source: nothing was heard from anyone in particular
        const auto found = deviceIndex.find(DeviceKey{phys.Number(ColumnText(s, 1)), mac});
        if (found == deviceIndex.end())
            continue;  // a device Kismet had not written yet
        Device& device = devices[found->second];
        switch (device.Role) {
        case KismetRole::AccessPoint:
            break;
        case KismetRole::Bluetooth:
            if (context.IncludeBluetooth)
                break;
            ++summary.OtherRadioRows;
            continue;
        case KismetRole::Client:
            ++summary.ClientRows;
            continue;
        case KismetRole::OtherRadio:
            ++summary.OtherRadioRows;
            continue;
        case KismetRole::Unreadable:
            summary.AddUnreadable(context.FileIndex, static_cast<std::uint64_t>(sqlite3_column_int64(s, 0)), true);
            continue;
        }

        const bool hasPosition = sqlite3_column_type(s, 4) != SQLITE_NULL && sqlite3_column_type(s, 5) != SQLITE_NULL;
        // Before db_version 5 whole hundred-thousandths, which are always written as they are.
        PositionKind position = PositionKind::NotNumbers;
        if (hasPosition && degreesTimes100000)
            position = ClassifyPosition(sqlite3_column_double(s, 4) * 1e-5, sqlite3_column_double(s, 5) * 1e-5);
        else if (hasPosition)
            position = ClassifyAsWritten(sqlite3_column_double(s, 4), sqlite3_column_double(s, 5));
        if (position == PositionKind::NotNumbers) {
            summary.AddUnreadable(context.FileIndex, static_cast<std::uint64_t>(sqlite3_column_int64(s, 0)), true);
            continue;
        }
        if (!context.KeepNoFix && position != PositionKind::Fix) {
            ++summary.NoFixLeftOut;
            continue;
        }
        // A time that is not a whole number of seconds (a text, a real) is
        // unknown: the row is kept without it, and folded with no other.
        const bool timed = sqlite3_column_type(s, 3) == SQLITE_INTEGER;
        const std::int64_t second = timed ? sqlite3_column_int64(s, 3) : 0;
        SetSignalFromDbm(point, IntegerColumn(s, 6));  // 0: no reading; the log has no noise

        // One observation per access point and second: the strongest packet.
        TSurveyPoint* target = nullptr;
        auto& seconds = device.Seconds;
        if (!context.EveryPacket && timed) {
            auto at = seconds.end();
            if (seconds.empty() || seconds.back().first >= second)
                at = std::lower_bound(seconds.begin(), seconds.end(), std::make_pair(second, std::size_t(0)));
            if (at != seconds.end() && at->first == second) {
                ++summary.FoldedPackets;
                if (SignalRank(point) <= SignalRank(records[at->second]))
                    continue;
                target = &records[at->second];
            } else {
                seconds.insert(at, {second, records.Count()});
            }
        }
        if (!target) {
            target = &records.Next();
            records.Keep();
        }
        // The texts are made only for what is kept.
        if (degreesTimes100000) {
            WriteHundredThousandths(point.Latitude, sqlite3_column_int64(s, 4));
            WriteHundredThousandths(point.Longitude, sqlite3_column_int64(s, 5));
        } else {
            WriteDegrees(point.Latitude, sqlite3_column_double(s, 4));
            WriteDegrees(point.Longitude, sqlite3_column_double(s, 5));
        }
        std::memcpy(point.SSID, device.Ssid, sizeof point.SSID);
        std::memcpy(point.MAC, device.Mac, sizeof point.MAC);
        if (timed) {
            WriteUtcTime(second, point.Date, point.Time);
        } else {
            point.Date = 0;
            std::memset(point.Time, 0, sizeof point.Time);
        }
        point.Security = device.Security;
        point.Flags = PrivacyFlag(device.Security);
        point.ChannelBits = 0;
        point.Channel = device.Channel
                            ? device.Channel
                            : static_cast<std::uint16_t>(ChannelFromFrequency(sqlite3_column_int64(s, 7)));
        // Kismet keeps the frequency in kHz.
        point.Frequency = FrequencyMhz(sqlite3_column_int64(s, 7));
        if (device.Role == KismetRole::Bluetooth)
            point.Channel = point.Frequency = 0;  // no Wi-Fi channel: Bluetooth hops
        const double altitude = sqlite3_column_double(s, 8);
        point.Altitude = static_cast<float>(altitude);
        if (altitude != 0 && std::isfinite(point.Altitude))
            point.Measured |= kMeasuredAltitude;
        else
            point.Altitude = 0;
        point.Sequence = static_cast<std::uint32_t>(context.FirstSequence + row);
        point.FileIndex = context.FileIndex;
        *target = point;
    }
    FinishRead(statement.Done(), db, read, records.Count(), row);
    return read;
}

}  // namespace brisolde
