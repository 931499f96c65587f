// A writer of a WiGLE app database in WAL mode, in a process of its own, as
// the app or Kismet writes while the survey is read:
//   wal_writer PATH
// makes the database with 200 observations, prints "ready", and once a line
// comes on standard input commits 20 more observations at a time, with
// checkpoints among them, until it is ended (at most a minute).

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

bool Exec(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool AddObservations(sqlite3* db, int& next, int count)
{
    if (!Exec(db, "BEGIN"))
        return false;
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_prepare_v2(db,
                           "INSERT INTO location (bssid, level, lat, lon, altitude, accuracy, time) "
                           "VALUES ('00:11:22:33:44:55', -50, ?, ?, 0, 4, ?)",
                           -1, &insert, nullptr)
        != SQLITE_OK)
        return false;
    bool ok = true;
    for (int i = 0; i < count && ok; ++i, ++next) {
        sqlite3_bind_double(insert, 1, 40 + next * 1e-6);
        sqlite3_bind_double(insert, 2, -73 - next * 1e-6);
        sqlite3_bind_int64(insert, 3, 1714554900000 + next * 1000LL);
        ok = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    return ok && Exec(db, "COMMIT");
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 2)
        return 2;
    sqlite3* db = nullptr;
    if (sqlite3_open(argv[1], &db) != SQLITE_OK)
        return 1;
    int next = 0;
    const bool made =
        Exec(db, "PRAGMA journal_mode = WAL") && Exec(db, "PRAGMA wal_autocheckpoint = 16")
        && Exec(db, "CREATE TABLE network (bssid text primary key not null, ssid text not null, frequency int not "
                    "null, capabilities text not null, lasttime long not null, lastlat double not null, lastlon "
                    "double not null, type text not null default 'W')")
        && Exec(db, "CREATE TABLE location (_id integer primary key autoincrement, bssid text not null, level "
                    "integer not null, lat double not null, lon double not null, altitude double not null, accuracy "
                    "float not null, time long not null)")
        && Exec(db, "INSERT INTO network VALUES ('00:11:22:33:44:55', 'Cafe', 2437, '[ESS]', 0, 0, 0, 'W')")
        && AddObservations(db, next, 200);
    if (!made)
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    char line[16];
    if (!std::fgets(line, sizeof line, stdin))
        return 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < end)
        if (!AddObservations(db, next, 20))
            return 1;
    sqlite3_close(db);
    return 0;
}
