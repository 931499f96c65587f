// Feeds arbitrary bytes as a Kismet device record through the fields the
// Kismet log reader takes from it: the same SQL (SQLite's JSON functions)
// and the same decoding, and checks what the reader relies on. The first
// byte picks the device's phy, Wi-Fi or Bluetooth.

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "kismet_device.h"
#include "record_text.h"

using namespace brisolde;

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

sqlite3* Database()
{
    static sqlite3* db = [] {
        sqlite3* opened = nullptr;
        Require(sqlite3_open(":memory:", &opened) == SQLITE_OK);
        return opened;
    }();
    return db;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view phy = data[0] % 2 ? "IEEE802.11" : "Bluetooth";
    const std::string_view json(reinterpret_cast<const char*>(data) + 1, size - 1);

    static sqlite3_stmt* statement = [] {
        sqlite3_stmt* prepared = nullptr;
        const std::string sql = "SELECT " + KismetDeviceColumnsSql("CAST(?1 AS TEXT)");
        Require(sqlite3_prepare_v2(Database(), sql.c_str(), -1, &prepared, nullptr) == SQLITE_OK);
        return prepared;
    }();
    sqlite3_reset(statement);
    sqlite3_bind_blob(statement, 1, json.data(), static_cast<int>(json.size()), SQLITE_STATIC);
    // Whatever the bytes, the statement gives its row: invalid JSON is
    // never handed to the functions that would fail on it.
    Require(sqlite3_step(statement) == SQLITE_ROW);
    const KismetDevice device = ReadKismetDevice(statement, 0, phy);
    Require(device.Role <= KismetRole::Unreadable);
    Require(device.Security <= SecurityClass::BLE);
    if (device.Role == KismetRole::Bluetooth) {
        // A Bluetooth phy's device: its own class and its name, no channel.
        Require(phy == "Bluetooth");
        Require(device.Security == SecurityClass::Bluetooth || device.Security == SecurityClass::BLE);
        Require(device.Channel == 0);
    } else if (device.Role != KismetRole::AccessPoint) {
        Require(device.Ssid.empty() && device.Channel == 0 && device.Security == SecurityClass::Unknown);
    } else {
        Require(phy == "IEEE802.11");
        Require(device.Security <= SecurityClass::Unknown);
    }
    if (device.Role == KismetRole::AccessPoint || device.Role == KismetRole::Bluetooth) {
        char ssid[40];
        CopyCleanText(ssid, device.Ssid);
        for (char c : std::string_view(ssid))
            Require(static_cast<unsigned char>(c) >= 32);
    }
    if (phy != "IEEE802.11")
        Require(device.Role != KismetRole::AccessPoint && device.Role != KismetRole::Client);

    // Undoing Kismet's escapes never makes a text longer, and a text without
    // a backslash comes back as it was.
    const std::string undone = UndoKismetEscapes(json);
    Require(undone.size() <= json.size());
    if (json.find('\\') == std::string_view::npos)
        Require(undone == json);
    return 0;
}
