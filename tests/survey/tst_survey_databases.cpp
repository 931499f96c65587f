// Kismet logs and the WiGLE app's database, made here from the tables their
// writers create, read through the open step both programs use.

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <map>

#include "kismet_device.h"
#include "open_survey.h"
#include "sqlite_fixtures.h"
#include "survey_file.h"
#include "open_files.h"
#include "parallel_read.h"
#include "messages.h"
#include "survey_database.h"
#include "survey_records.h"

using namespace brisolde;
using fixtures::LogDevice;
using fixtures::LogPacket;

// QTest carries table values in QVariants, so the device and packet lists of kismetLogs_data need
// a metatype before addColumn and QFETCH can use them. The macro specializes a Qt template, which
// is why it stands at global scope and not in the namespace below.
Q_DECLARE_METATYPE(std::vector<fixtures::LogDevice>)
Q_DECLARE_METATYPE(std::vector<fixtures::LogPacket>)

namespace {

// In seconds, as the Kismet packets take it; the WiGLE databases below count in milliseconds. The
// expected records spell it out (kT is 22:13:20, kT + 61 is 22:14:21), so another value here means
// new strings there.
constexpr std::int64_t kT = 1700000000;  // 2023-11-14 22:13:20 UTC

// What one open gives, filled by OpenFiles. The tests declare it after their QTemporaryDir, so it
// is destroyed first and lets go of its files before the folder is removed.
struct Opened {
    QByteArray Error;  // the message when the files could not be opened
    SurveyData Survey;
    SelectorList List;

    // Built from the survey as it is at the call, so a test that replaces the survey has to take
    // the text before. The file names go in because the summary can name a file, as it does for a
    // log that was not closed cleanly.
    QByteArray Summary() const
    {
        return QByteArray::fromStdString(SurveySummaryText(Survey.Summary, Survey.FileNames));
    }
};

// Opens the files as the programs do: each got ready, then read as one survey.
void OpenFiles(Opened& opened, const std::vector<std::string>& names, const LoadOptions& options = {})
{
    // Only the load options come from the test; the other settings keep their defaults. Of the
    // result just the message is kept, so a test sees a refused file as a text in Error and an
    // opened one as an empty Error.
    OpenSettings settings;
    settings.Load = options;
    const OpenedFiles result = OpenSurveyFiles(names, opened.Survey, opened.List, settings);
    opened.Error = QByteArray::fromStdString(result.Message);
}

// The name in the file system's own encoding. The same bytes go to the fixtures, to the open step
// and into the expected messages, where refused puts them in place of FILE, so they must not be
// converted differently in one of these places.
std::string Path(const QTemporaryDir& dir, const char* name)
{
    return QFile::encodeName(dir.filePath(QString::fromUtf8(name))).toStdString();
}

// `ssidRecord` is a run of JSON fields without braces, as Named makes it. The channel is text, as
// Kismet writes it; an empty one makes the reader fall back on the packet's frequency, so a packet
// at 2462000 kHz then gives channel 11.
std::string Ap(const std::string& ssidRecord, const std::string& channel = "6")
{
    return fixtures::DeviceJson("Wi-Fi AP", channel, ssidRecord);
}

// `ssid` is put into the JSON as it stands, so the caller escapes it twice: once for Kismet and
// once for JSON. `more` has to bring its own leading comma; left alone, it gives a bitfield of 0,
// which the records show as Open.
std::string Named(const std::string& ssid, const std::string& more = ", \"dot11.advertisedssid.crypt_bitfield\": 0")
{
    return "\"dot11.advertisedssid.ssid\": \"" + ssid + "\"" + more;
}

// Every file of a folder with its bytes and modification time.
std::map<std::string, std::pair<QByteArray, std::int64_t>> Snapshot(const QString& folder)
{
    // Keyed by name, so that comparing two snapshots finds a file that appeared or vanished beside
    // the database as well as one that changed.
    std::map<std::string, std::pair<QByteArray, std::int64_t>> files;
    // Hidden and system files are asked for too; without these flags QDir would pass over a
    // leftover whose name starts with a dot.
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile file(QDir(folder).filePath(name));
        file.open(QIODevice::ReadOnly);
#ifdef _WIN32
        // Taking an error code keeps last_write_time from throwing. The count is in ticks of the
        // file clock, which is enough here because a time is only ever compared with another one
        // from this function.
        std::error_code code;
        const auto time = std::filesystem::last_write_time(std::filesystem::path(file.fileName().toStdWString()), code);
        files[name.toStdString()] = {file.readAll(), std::int64_t(time.time_since_epoch().count())};
#else
        // The modification time is taken and not the access time, which reading the file for the
        // snapshot could itself move. Seconds are widened to 64 bits before they become
        // nanoseconds: 1700000000 s is 1.7e18, which fits, while 32 bits would overflow.
        struct stat info {};
        stat(QFile::encodeName(file.fileName()).constData(), &info);
        files[name.toStdString()] = {file.readAll(), std::int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
#endif
    }
    return files;
}

// A snapshot to compare with one made before a read. The writer of the
// "wal-with-log" state runs in this process, where SQLite shares one mapping
// of the write-ahead index among all its connections: our read mark lands
// in the writer's own mapping. From another process the index is only read
// (tst_hostile_databases shows it with a writer of its own).
void LeaveOutSharedIndex(std::map<std::string, std::pair<QByteArray, std::int64_t>>& files, const QString& state)
{
    // In the other states the index file, if there is one, is compared in full. Both snapshots of
    // a pair must pass through here with the same state, or the cleared bytes of one would differ
    // from the full bytes of the other.
    if (state != "wal-with-log")
        return;
    // Only the bytes are dropped; the name and the time stay and are still compared. The length is
    // tested first because size() - 4 is unsigned: for a name of one letter it would wrap to a
    // huge position and compare would throw.
    for (auto& [name, file] : files)
        if (name.size() > 4 && name.compare(name.size() - 4, 4, "-shm") == 0)
            file.first.clear();
}

// Makes `path` from the database at `made` in `state` (as the rows of
// fileStates_data name them); `insert` adds a row of about `bytes` bytes. A
// writer that must stay open while the file is read is left in `writer`.
bool PutInState(const QString& state, const std::string& made, const std::string& path,
                const std::function<bool(fixtures::Db&, int bytes)>& insert, std::unique_ptr<fixtures::Db>& writer,
                const QString& folder)
{
    // Except for "hot-journal", which copies, the states below start by renaming the database, so
    // that `made` no longer exists and the folder holds just the file under test and what SQLite
    // keeps beside it.
    const QString file = QString::fromStdString(path);
    if (state == "hot-journal") {
        // A copy of the file and its journal taken in the middle of a change
        // that spilled to the file: what a power cut leaves.
        fixtures::Db db(made);
        // With room for two pages in the cache, SQLite has to write changed pages to the file
        // before the commit. The fifty rows of about 4000 bytes, some 200,000 bytes in all, go far
        // beyond that, so the file really holds half of a change.
        if (!db.Exec("PRAGMA cache_size = 2") || !db.Exec("BEGIN"))
            return false;
        for (int i = 0; i < 50; ++i)
            if (!insert(db, 4000))
                return false;
        // The copies must be taken while the transaction is open, since its end does away with the
        // journal. SQLite finds a journal by name alone, so the copy has to be called like the
        // copied database with "-journal" added. The first test makes sure that there is a journal
        // to copy.
        if (!QFile::exists(QString::fromStdString(made + "-journal")) || !QFile::copy(QString::fromStdString(made), file)
            || !QFile::copy(QString::fromStdString(made + "-journal"), file + "-journal"))
            return false;
        // Only the source is put back; the copies keep the unfinished change. A reader has to undo
        // the fifty rows by the journal, which is why fileStates still expects the two packets
        // committed before.
        db.Exec("ROLLBACK");
    } else if (!QFile::rename(QString::fromStdString(made), file)) {
        return false;
    }
    // BEGIN IMMEDIATE takes the write lock at once, and the row stays uncommitted as long as the
    // writer lives. A reader may still read beside that lock and must not see the row. Closing the
    // writer early would roll the change back and leave an ordinary file.
    if (state == "writing") {
        writer = std::make_unique<fixtures::Db>(path);
        return writer->Exec("BEGIN IMMEDIATE") && insert(*writer, 60);
    }
    // The connection ends with this block. As the last one on the file, it takes its log and index
    // away when it closes, while the header goes on saying WAL: a database that asks for files
    // which are not there.
    if (state == "wal") {
        fixtures::Db db(path);
        return db.Exec("PRAGMA journal_mode = WAL");
    }
    // Without automatic checkpoints the committed row stays in the "-wal" file and is not moved
    // into the database. The writer has to stay open, since closing the last connection would
    // checkpoint the log and delete it. A reader that looks at the main file alone misses this
    // row.
    if (state == "wal-with-log") {
        writer = std::make_unique<fixtures::Db>(path);
        return writer->Exec("PRAGMA journal_mode = WAL") && writer->Exec("PRAGMA wal_autocheckpoint = 0")
               && insert(*writer, 60) && QFile::exists(file + "-wal");
    }
    // With the folder closed to writing as well, no journal, index or copy can be made beside the
    // file. The caller must give the folder its write permission back, or QTemporaryDir cannot
    // delete what is in it.
    if (state == "read-only")
        return chmod(path.c_str(), 0444) == 0 && chmod(folder.toLocal8Bit().constData(), 0555) == 0;
    // "hot-journal" ends here once its copies are made. So would a name that no branch above
    // knows, as a plainly renamed file, so a new state in fileStates_data needs a branch of its
    // own here.
    return true;
}

// Overwrites a page three quarters into the file with bytes SQLite cannot read.
bool DamagePage(const std::string& path)
{
    // Offsets are counted in pages of this size, so the junk replaces one whole page and does not
    // straddle two. It has to match the page size of the databases the fixtures make.
    constexpr std::streamoff kPage = 4096;
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekg(0, std::ios::end);
    // A file that could not be opened gives a position of -1, and -1 / 4096 is 0 pages, so the
    // test on the page count below turns it down as well.
    const std::streamoff pages = file.tellg() / kPage;
    // Worked from left to right, this lands on the start of a page: with 50 pages, 50 * 3 / 4 is
    // 37 and the offset 151552. A file of eight pages or fewer is reported as a failure and not
    // written to, since the place could then be one of its first pages.
    file.seekp(pages * 3 / 4 * kPage);
    const std::string junk(kPage, '\xA5');
    return pages > 8 && file.write(junk.data(), kPage) && file.flush();
}

// What two readings of the same files must agree on. A record's capabilities stand in Table only
// as a number, so the list of texts is kept beside it: equal numbers would prove nothing if the
// lists were in a different order.
struct PartsRead {
    QByteArray Message;     // the open's message, or empty
    QByteArrayList Table;   // every field of each record, in the table's order
    QByteArray Summary;
    std::vector<std::string> Capabilities;
};

// The files read with `parts` parts per table of observations.
PartsRead ReadInParts(const std::vector<std::string>& paths, unsigned parts, bool keepNoFix)
{
    // The inputs are gathered in the order of `paths`, and the load takes them over, so they are
    // not to be used after it. Two files are enough to show whether numbering carries on properly
    // from one to the next.
    std::vector<SurveyInput> inputs;
    for (const std::string& path : paths)
        inputs.push_back(ReadSurveyFile(path).Input);
    ReadThreads threads;
    threads.Count = parts;
    // One row is enough for a part here. With a higher minimum a small fixture could be read in
    // fewer parts than asked for, and the comparison would be of one reading with itself.
    threads.MinPartRows = 1;
    LoadOptions options;
    options.KeepNoFix = keepNoFix;
    SurveyData survey;
    const SurveyOpenResult result = LoadSurveysWith(survey, std::move(inputs), options, threads);
    PartsRead read;
    // Left empty after a successful open, so that comparing messages also compares whether the
    // files opened at all.
    if (result.Status != OpenStatus::Opened)
        read.Message = QByteArray::fromStdString(SurveyOpenMessage(result, survey.FileNames));
    for (std::int32_t i = 0; i < survey.PointCount; ++i) {
        const TSurveyPoint& p = survey.PointTable.get()[i];
        // RecordText leaves out these fields, and they are the ones that reading in parts could
        // get wrong, above all Sequence and FileIndex. The bars keep neighbours apart: without
        // them 1 and 12 would read the same as 11 and 2.
        read.Table << RecordText(p) + '|' + QByteArray::number(p.Sequence) + '|' + QByteArray::number(p.FileIndex) + '|'
                          + QByteArray::number(p.Frequency) + '|' + QByteArray::number(p.Capabilities) + '|'
                          + QByteArray::number(p.Measured) + '|' + QByteArray::number(p.Altitude) + '|'
                          + QByteArray::number(p.Accuracy);
    }
    read.Summary = QByteArray::fromStdString(SurveySummaryText(survey.Summary, survey.FileNames));
    read.Capabilities = survey.CapabilityTexts;
    return read;
}

}  // namespace

// Qt Test finds the tests through the private slots: it calls a slot named x_data first and then
// runs x once for each row that one added. The tests share no state; each that needs files makes
// them in a temporary folder of its own, so they can run alone or in another order.
class TestSurveyDatabases : public QObject {
    Q_OBJECT

private slots:
    void kismetLogs_data();
    void kismetLogs();
    void kismetSecurity_data();
    void kismetSecurity();
    void kismetEscapes_data();
    void kismetEscapes();
    void wigleDatabase();
    void wigleDatabaseInParts_data();
    void wigleDatabaseInParts();
    void kismetMeasuresOnlyTheSignal();
    void kismetFrequencyAndAltitude();
    void fileStates_data();
    void fileStates();
    // The same states serve both tests, so a row added for one is run by the other too. The WiGLE
    // test fetches only the state; the number of observations and the summary's ending are what
    // the Kismet log gives.
    void wigleFileStatesInParts_data() { fileStates_data(); }
    void wigleFileStatesInParts();
    void refused_data();
    void refused();
    void gzipPackedDatabase();
    void mixedOpen();
};

void TestSurveyDatabases::kismetLogs_data()
{
    // A column's type must be exactly the one its QFETCH names. In the expected records the three
    // numbers before the security are signal, SNR and noise on the scanner's scale: -50 dBm is
    // stored as -50 + 149 = 99, and less the noise of 49 that leaves an SNR of 50, written
    // 99/50/49.
    QTest::addColumn<int>("version");
    QTest::addColumn<std::vector<LogDevice>>("devices");
    QTest::addColumn<std::vector<LogPacket>>("packets");
    QTest::addColumn<bool>("keepNoFix");
    QTest::addColumn<bool>("everyPacket");
    QTest::addColumn<QByteArrayList>("records");  // in the order of the packets, RecordText
    QTest::addColumn<QByteArray>("summary");

    const std::string home = "AA:BB:CC:00:00:01";
    // The bitfield is the one kismetSecurity_data names WPA2-PSK-CCMP, so the records of this
    // device say WPA2 where those with Named's default say Open.
    const std::vector<LogDevice> one{{home, Ap(Named("HomeNet", ", \"dot11.advertisedssid.crypt_bitfield\": 342052888586"))}};
    // A 2.4 GHz packet is logged at the frequency the radio was tuned to.
    const std::vector<LogPacket> twoPackets{{home, kT, 52.520008, 13.404954, -50, 2412000},
                                               {home, kT + 61, -33.8688, 151.2093, -67, 2462000}};
    // The second packet was heard at 2462 MHz, which is channel 11, yet its record must say 6 as
    // the device does. A reader that went by the packet's frequency would split one access point
    // over two channels.
    QTest::newRow("db_version 10: degrees; channel from the device, not the tuned frequency")
        << 10 << one << twoPackets << false << false
        << QByteArrayList{"AA:BB:CC:00:00:01|HomeNet|52.520008|13.404954|20231114 22:13:20|6|99/50/49|WPA2|10",
                          "AA:BB:CC:00:00:01|HomeNet|-33.8688|151.2093|20231114 22:14:21|6|82/33/49|WPA2|10"}
        << QByteArray("2 observations, 1 access point");
    // The same packets as above, but the log can hold only whole steps of 1/100000 degree:
    // 52.520008 is kept as 5252001 and comes back as 52.52001, 13.404954 as 13.40495. A reader
    // that missed the version would take such a number for degrees.
    QTest::newRow("db_version 4: whole 1/100000 degrees")
        << 4 << one << twoPackets << false << false
        << QByteArrayList{"AA:BB:CC:00:00:01|HomeNet|52.52001|13.40495|20231114 22:13:20|6|99/50/49|WPA2|10",
                          "AA:BB:CC:00:00:01|HomeNet|-33.8688|151.2093|20231114 22:14:21|6|82/33/49|WPA2|10"}
        << QByteArray("2 observations, 1 access point");

    // Letters after the channel number are to be ignored: "1W6e" is channel 1 and "11HT40-" is
    // channel 11, although that packet's 2437 MHz would make it 6. Only the device without a
    // channel takes it from the frequency, 2462 MHz giving 11.
    QTest::newRow("2.4, 5 and 6 GHz channels; the frequency when the device names none")
        << 10
        << std::vector<LogDevice>{{"AA:BB:CC:00:00:02", Ap(Named("five"), "36")},
                                     {"AA:BB:CC:00:00:03", Ap(Named("six"), "1W6e")},
                                     {"AA:BB:CC:00:00:04", Ap(Named("none"), "")},
                                     {"AA:BB:CC:00:00:05", Ap(Named("ht40"), "11HT40-")}}
        << std::vector<LogPacket>{{"AA:BB:CC:00:00:02", kT, 1.5, 2.5, -40, 5180000},
                                     {"AA:BB:CC:00:00:03", kT, 1.5, 2.5, -40, 5955000},
                                     {"AA:BB:CC:00:00:04", kT, 1.5, 2.5, -40, 2462000},
                                     {"AA:BB:CC:00:00:05", kT, 1.5, 2.5, -40, 2437000}}
        << false << false
        << QByteArrayList{"AA:BB:CC:00:00:02|five|1.5|2.5|20231114 22:13:20|36|109/60/49|Open|0",
                          "AA:BB:CC:00:00:03|six|1.5|2.5|20231114 22:13:20|1|109/60/49|Open|0",
                          "AA:BB:CC:00:00:04|none|1.5|2.5|20231114 22:13:20|11|109/60/49|Open|0",
                          "AA:BB:CC:00:00:05|ht40|1.5|2.5|20231114 22:13:20|11|109/60/49|Open|0"}
        << QByteArray("4 observations, 4 access points");

    QTest::newRow("hidden and escaped SSIDs, no reading")
        << 10
        << std::vector<LogDevice>{{"AA:BB:CC:00:00:06", Ap(Named(""))},
                                     {"AA:BB:CC:00:00:07", Ap(Named(R"(say \\\"hi\\\" a\\\\b)"))},
                                     {"AA:BB:CC:00:00:08", Ap(Named(R"(caf\\u00c3\\u00a9)"))},
                                     {"AA:BB:CC:00:00:09", Ap(Named(R"(two\\nlines\\ttab)"))},
                                     {"AA:BB:CC:00:00:0A", Ap(Named(R"(kept \\x \\u0100)"))}}
        << std::vector<LogPacket>{{"AA:BB:CC:00:00:06", kT, 1.5, 2.5, 0},
                                     {"AA:BB:CC:00:00:07", kT, 1.5, 2.5, 0},
                                     {"AA:BB:CC:00:00:08", kT, 1.5, 2.5, 0},
                                     {"AA:BB:CC:00:00:09", kT, 1.5, 2.5, 0},
                                     {"AA:BB:CC:00:00:0A", kT, 1.5, 2.5, 0}}
        << false << false
        << QByteArrayList{"AA:BB:CC:00:00:06||1.5|2.5|20231114 22:13:20|6|49/0/49|Open|0",
                          "AA:BB:CC:00:00:07|say \"hi\" a\\b|1.5|2.5|20231114 22:13:20|6|49/0/49|Open|0",
                          "AA:BB:CC:00:00:08|caf\xC3\xA9|1.5|2.5|20231114 22:13:20|6|49/0/49|Open|0",
                          "AA:BB:CC:00:00:09|two lines tab|1.5|2.5|20231114 22:13:20|6|49/0/49|Open|0",
                          "AA:BB:CC:00:00:0A|kept \\x \\u0100|1.5|2.5|20231114 22:13:20|6|49/0/49|Open|0"}
        << QByteArray("5 observations, 5 access points");

    // Both rows below read these packets, so only the switch differs. The packet without a fix
    // comes first, which lets the time 22:13:21 show that the right one was left out.
    const std::vector<LogPacket> withNoFix{{home, kT, 0, 0, -50}, {home, kT + 1, 10.25, 20.5, -60}};
    QTest::newRow("0,0 is no fix, left out")
        << 10 << one << withNoFix << false << false
        << QByteArrayList{"AA:BB:CC:00:00:01|HomeNet|10.25|20.5|20231114 22:13:21|6|89/40/49|WPA2|10"}
        << QByteArray("1 observation, 1 access point; 1 observation without a GPS fix left out");
    QTest::newRow("0,0 kept with the switch")
        << 10 << one << withNoFix << true << false
        << QByteArrayList{"AA:BB:CC:00:00:01|HomeNet|0|0|20231114 22:13:20|6|99/50/49|WPA2|10",
                          "AA:BB:CC:00:00:01|HomeNet|10.25|20.5|20231114 22:13:21|6|89/40/49|WPA2|10"}
        << QByteArray("2 observations, 1 access point");

    // Of nine packets one becomes a record and six are counted: three Bluetooth, two client and
    // one unreadable, the seventh, whose device's JSON lacks its closing brace. The packet with an
    // all-zero source and the one whose address has no device appear in neither the records nor
    // the summary.
    QTest::newRow("clients, Bluetooth and other radios skipped and counted; no source; an unreadable device")
        << 10
        << std::vector<LogDevice>{{home, Ap(Named("HomeNet"))},
                                     {"11:22:33:44:55:66", fixtures::DeviceJson("Wi-Fi Client", "6", "")},
                                     {"11:22:33:44:55:67", fixtures::DeviceJson("Wi-Fi Device", "6", "")},
                                     {"22:33:44:55:66:77", fixtures::DeviceJson("BR/EDR", "", ""), "Bluetooth"},
                                     {"22:33:44:55:66:78", fixtures::DeviceJson("BTLE", "", ""), "BTLE"},
                                     {"33:44:55:66:77:88", "{\"kismet.device.base.type\": \"Wi-Fi AP\""}}
        << std::vector<LogPacket>{{"11:22:33:44:55:66", kT, 1.5, 2.5, -50},
                                     {"11:22:33:44:55:67", kT, 1.5, 2.5, -50},
                                     {"22:33:44:55:66:77", kT, 1.5, 2.5, -50, 0, "Bluetooth"},
                                     {"22:33:44:55:66:77", kT, 1.5, 2.5, -50, 0, "Bluetooth"},
                                     {"22:33:44:55:66:78", kT, 1.5, 2.5, -50, 0, "BTLE"},
                                     {"00:00:00:00:00:00", kT, 1.5, 2.5, -50},
                                     {"33:44:55:66:77:88", kT, 1.5, 2.5, -50},
                                     {"44:55:66:77:88:99", kT, 1.5, 2.5, -50},
                                     {home, kT, 1.5, 2.5, -50}}
        << false << false
        << QByteArrayList{"AA:BB:CC:00:00:01|HomeNet|1.5|2.5|20231114 22:13:20|6|99/50/49|Open|0"}
        << QByteArray("1 observation, 1 access point; 3 Bluetooth and cell rows skipped; 2 client rows skipped; "
                      "1 unreadable row skipped (first at row 7)");

    // Ten beacons a second: the strongest of each second, even when a
    // packet of an earlier second comes late.
    const std::vector<LogPacket> beacons{{home, kT, 1.1, 2.1, -60}, {home, kT, 1.2, 2.2, -50},
                                            {home, kT, 1.3, 2.3, -55}, {home, kT + 1, 1.4, 2.4, -70},
                                            {home, kT, 1.5, 2.5, -45}, {home, kT + 1, 1.6, 2.6, -70}};
    // In the first second -45 dBm beats -60, -50 and -55, though it was logged after a packet of
    // the next second. In the next second two packets have -70, and the earlier one, at 1.4,
    // stays. Records stand where the kept packet stood, so 1.4 comes before 1.5, and six packets
    // less two records are four folded.
    QTest::newRow("one observation per access point and second, the strongest")
        << 10 << one << beacons << false << false
        << QByteArrayList{"AA:BB:CC:00:00:01|HomeNet|1.4|2.4|20231114 22:13:21|6|79/30/49|WPA2|10",
                          "AA:BB:CC:00:00:01|HomeNet|1.5|2.5|20231114 22:13:20|6|104/55/49|WPA2|10"}
        << QByteArray("2 observations, 1 access point; 4 packets folded into one observation per second");
    QTest::newRow("--every-packet keeps them all")
        << 10 << one << beacons << false << true
        << QByteArrayList{"AA:BB:CC:00:00:01|HomeNet|1.1|2.1|20231114 22:13:20|6|89/40/49|WPA2|10",
                          "AA:BB:CC:00:00:01|HomeNet|1.2|2.2|20231114 22:13:20|6|99/50/49|WPA2|10",
                          "AA:BB:CC:00:00:01|HomeNet|1.3|2.3|20231114 22:13:20|6|94/45/49|WPA2|10",
                          "AA:BB:CC:00:00:01|HomeNet|1.4|2.4|20231114 22:13:21|6|79/30/49|WPA2|10",
                          "AA:BB:CC:00:00:01|HomeNet|1.5|2.5|20231114 22:13:20|6|104/55/49|WPA2|10",
                          "AA:BB:CC:00:00:01|HomeNet|1.6|2.6|20231114 22:13:21|6|79/30/49|WPA2|10"}
        << QByteArray("6 observations, 1 access point");
}

void TestSurveyDatabases::kismetLogs()
{
    // QFETCH looks a column up by the variable's name and type, so renaming one of these means
    // renaming the column in kismetLogs_data.
    QFETCH(int, version);
    QFETCH(std::vector<LogDevice>, devices);
    QFETCH(std::vector<LogPacket>, packets);
    QFETCH(bool, keepNoFix);
    QFETCH(bool, everyPacket);
    QFETCH(QByteArrayList, records);
    QFETCH(QByteArray, summary);

    QTemporaryDir dir;
    const std::string log = Path(dir, "Kismet-20231114-22-13-20-1.kismet");
    QVERIFY(fixtures::MakeKismetLog(log, version, devices, packets));
    Opened opened;
    LoadOptions options;
    options.KeepNoFix = keepNoFix;
    options.EveryPacket = everyPacket;
    OpenFiles(opened, {log}, options);
    QCOMPARE(opened.Error, QByteArray());
    // Compared in the order of the log, because the expected rows list the packets that way and
    // the folding row depends on where the kept packet stood.
    QCOMPARE(RecordsInFileOrder(opened.Survey), records);
    QCOMPARE(opened.Summary(), summary);
}

// The sources are tried in order: the bitfield, then crypt_set, then the device's crypt text, and
// with none of them the answer is Unknown. Rows that set only one source leave the others empty,
// so that the result cannot come from a different one.
void TestSurveyDatabases::kismetSecurity_data()
{
    // The fields of the last beaconed SSID record and the device's crypt text.
    QTest::addColumn<QByteArray>("ssidRecord");
    QTest::addColumn<QByteArray>("cryptText");
    QTest::addColumn<QByteArray>("security");

    const QByteArray bitfield = "\"dot11.advertisedssid.crypt_bitfield\": ";
    const QByteArray cryptSet = "\"dot11.advertisedssid.crypt_set\": ";
    QTest::newRow("bitfield: WPA2-PSK-CCMP") << bitfield + "342052888586" << QByteArray() << QByteArray("WPA2");
    // This is the value of the row above plus 2^63, beyond what a signed 64-bit number holds. It
    // has to be read unsigned, or the class bits below would be lost with it.
    QTest::newRow("bitfield: WPA2 with bit 63 set") << bitfield + "9223372378907664394" << QByteArray() << QByteArray("WPA2");
    QTest::newRow("bitfield: WPA3 with bit 63 set") << bitfield + "9223372036854775826" << QByteArray() << QByteArray("WPA3");
    // The strongest class wins when several are set. 8 alone is WPA2, as a row below shows, and 26
    // is 16 + 8 + 2, which must come out as WPA3.
    QTest::newRow("bitfield: WPA3 transition (WPA2 and WPA3)") << bitfield + "26" << QByteArray() << QByteArray("WPA3");
    QTest::newRow("bitfield: WPA and WPA2, the strongest") << bitfield + "14" << QByteArray() << QByteArray("WPA2");
    QTest::newRow("bitfield: WPA1") << bitfield + "6" << QByteArray() << QByteArray("WPA");
    QTest::newRow("bitfield: WEP") << bitfield + "1" << QByteArray() << QByteArray("WEP");
    QTest::newRow("bitfield: open") << bitfield + "0" << QByteArray() << QByteArray("Open");
    // The value is 2^40, a bit that belongs to no class. Since it is not 0, the network must not
    // be called Open, which would be the wrong way to fail for someone reading the map.
    QTest::newRow("bitfield: only bits of no class") << bitfield + "1099511627776" << QByteArray()
                                                     << QByteArray("Encrypted");
    // The two fields disagree on purpose: 8 in the bitfield is WPA2 and 2 in crypt_set is WEP, so
    // the result shows which was used. Their bits are numbered differently (WEP is 1 in one and 2
    // in the other), so a value cannot be moved between them.
    QTest::newRow("bitfield before crypt_set") << bitfield + "8, " + cryptSet + "2" << QByteArray() << QByteArray("WPA2");
    QTest::newRow("crypt_set: WPA2-PSK-AES") << cryptSet + "268436160" << QByteArray() << QByteArray("WPA2");
    QTest::newRow("crypt_set: SAE") << cryptSet + "536936448" << QByteArray() << QByteArray("WPA3");
    QTest::newRow("crypt_set: OWE") << cryptSet + "131072" << QByteArray() << QByteArray("WPA3");
    QTest::newRow("crypt_set: WPA") << cryptSet + "134217920" << QByteArray() << QByteArray("WPA");
    QTest::newRow("crypt_set: WEP") << cryptSet + "2" << QByteArray() << QByteArray("WEP");
    QTest::newRow("crypt_set: open") << cryptSet + "0" << QByteArray() << QByteArray("Open");
    QTest::newRow("crypt text: WPA2") << QByteArray() << QByteArray("WPA2 WPA2-PSK AES-CCMP") << QByteArray("WPA2");
    QTest::newRow("crypt text: WPA3") << QByteArray() << QByteArray("WPA3 SAE AES-CCMP") << QByteArray("WPA3");
    QTest::newRow("crypt text: WPA1") << QByteArray() << QByteArray("WPA1 WPA-PSK TKIP") << QByteArray("WPA");
    QTest::newRow("crypt text: WEP") << QByteArray() << QByteArray("WEP") << QByteArray("WEP");
    QTest::newRow("crypt text: Open") << QByteArray() << QByteArray("Open") << QByteArray("Open");
    QTest::newRow("nothing known") << QByteArray() << QByteArray() << QByteArray("Unknown");
    // As a number 26 would be WPA3. Here it is a JSON string, so the reader must pass it over and
    // go on to the crypt text, WEP.
    QTest::newRow("a bitfield that is not a number") << bitfield + "\"26\"" << QByteArray("WEP") << QByteArray("WEP");
}

void TestSurveyDatabases::kismetSecurity()
{
    QFETCH(QByteArray, ssidRecord);
    QFETCH(QByteArray, cryptText);
    QFETCH(QByteArray, security);

    // The comma is added only when fields follow, since a trailing one is not valid JSON and the
    // device could then not be read at all.
    const std::string record = "\"dot11.advertisedssid.ssid\": \"net\"" + std::string(ssidRecord.isEmpty() ? "" : ", ")
                               + ssidRecord.toStdString();
    QTemporaryDir dir;
    const std::string log = Path(dir, "a.kismet");
    const std::string mac = "AA:BB:CC:00:00:01";
    QVERIFY(fixtures::MakeKismetLog(
        log, 10, {{mac, fixtures::DeviceJson("Wi-Fi AP", "6", record, cryptText.toStdString())}},
        {{mac, kT, 1.5, 2.5, -50}}));
    Opened opened;
    OpenFiles(opened, {log});
    QCOMPARE(opened.Error, QByteArray());
    QCOMPARE(opened.Survey.PointCount, 1);
    QCOMPARE(QByteArray(SecurityLabel(opened.Survey.PointTable[0].Security)), security);
}

void TestSurveyDatabases::kismetEscapes_data()
{
    // These rows test the second layer alone, as JSON decoding leaves it; kismetLogs has SSIDs
    // that go through both.
    QTest::addColumn<QByteArray>("decoded");  // after JSON decoding
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("quote and backslash") << QByteArray(R"(a\"b\\c)") << QByteArray("a\"b\\c");
    QTest::newRow("line break and tab") << QByteArray(R"(a\nb\tc)") << QByteArray("a\nb\tc");
    QTest::newRow("a byte") << QByteArray(R"(\u00e9\u00C3)") << QByteArray("\xE9\xC3");
    // The length is given because the byte array would otherwise end at the NUL and expect just
    // "a".
    QTest::newRow("NUL byte") << QByteArray(R"(a\u0000b)") << QByteArray("a\0b", 3);
    QTest::newRow("not Kismet's: kept") << QByteArray(R"(\r \u0100 \u00g1 \x)") << QByteArray(R"(\r \u0100 \u00g1 \x)");
    // Three digits are one too few, so the text is kept whole, and the reader must not look past
    // its end for the fourth.
    QTest::newRow("cut escapes at the end") << QByteArray(R"(a\u00e)") << QByteArray(R"(a\u00e)");
    QTest::newRow("lone backslash at the end") << QByteArray("a\\") << QByteArray("a\\");
}

void TestSurveyDatabases::kismetEscapes()
{
    QFETCH(QByteArray, decoded);
    QFETCH(QByteArray, bytes);
    QCOMPARE(QByteArray::fromStdString(UndoKismetEscapes(decoded.toStdString())), bytes);
}

void TestSurveyDatabases::wigleDatabase()
{
    QTemporaryDir dir;
    const std::string path = Path(dir, "backup-1714554900000.sqlite");
    const std::int64_t t = 1714554900000;  // 2024-05-01 09:15:00 UTC
    // Eight observations for five networks: four become records, the one at 0,0 has no fix, two
    // belong to networks of types B and L, and the fourth row names a network that is not in the
    // file. The channels come from the networks' frequencies: 2437 is 6, 5180 is 36 and 5955 is 1.
    QVERIFY(fixtures::MakeWigleDatabase(
        path,
        {{"00:11:22:33:44:55", "Cafe", 2437, "[WPA2-PSK-CCMP][ESS]"},
         {"66:77:88:99:aa:bb", "", 5180, "[ESS]"},
         {"0a:0b:0c:0d:0e:0f", "Lab", 5955, "[RSN-SAE-CCMP][ESS]"},
         {"cc:dd:ee:ff:00:11", "Headphones", 0, "Misc [BT]", "B"},
         {"310260_56_1234", "T-Mobile", 0, "LTE;us", "L"}},
        {{"00:11:22:33:44:55", -55, 51.5, -0.12, t},
         {"66:77:88:99:aa:bb", -70, 51.5001, -0.1201, t + 1000},
         {"cc:dd:ee:ff:00:11", -60, 51.5, -0.12, t},
         {"de:ad:be:ef:00:00", -60, 51.5, -0.12, t},
         {"310260_56_1234", -90, 51.5, -0.12, t},
         {"00:11:22:33:44:55", -50, 0, 0, t + 2000},
         {"0a:0b:0c:0d:0e:0f", -65, 51.50021, -0.12021, t + 2500},
         // Shortest as "-0.11999000000000001", too long for the field.
         {"0a:0b:0c:0d:0e:0f", -65, 51.50021, -0.12 + 1e-5, t + 3000}}));
    Opened opened;
    OpenFiles(opened, {path});
    QCOMPARE(opened.Error, QByteArray());
    // The time is cut to whole seconds and not rounded: t + 2500 ms is written as 09:15:02. The
    // last longitude must lose its excess digits and come out as -0.11999, not as a text broken
    // off at the end of its field.
    QCOMPARE(RecordsInFileOrder(opened.Survey),
             (QByteArrayList{"00:11:22:33:44:55|Cafe|51.5|-0.12|20240501 09:15:00|6|94/45/49|WPA2|10",
                             "66:77:88:99:aa:bb||51.5001|-0.1201|20240501 09:15:01|36|79/30/49|Open|0",
                             "0a:0b:0c:0d:0e:0f|Lab|51.50021|-0.12021|20240501 09:15:02|1|84/35/49|WPA3|10",
                             "0a:0b:0c:0d:0e:0f|Lab|51.50021|-0.11999|20240501 09:15:03|1|84/35/49|WPA3|10"}));
    QCOMPARE(opened.Summary(), QByteArray("4 observations, 3 access points; 1 observation without a GPS fix left out; "
                                          "2 Bluetooth and cell rows skipped; 1 unreadable row skipped (first at row 4)"));
    // The level is the RSSI; the app has no noise.
    QCOMPARE(MeasuredInFileOrder(opened.Survey), QByteArray("S S S S"));
    // The network's frequency and capabilities, the fix's altitude and accuracy.
    QCOMPARE(DetailsInFileOrder(opened.Survey),
             QByteArray("2437|[WPA2-PSK-CCMP][ESS]|12.5|4 5180|[ESS]|12.5|4 5955|[RSN-SAE-CCMP][ESS]|12.5|4 "
                        "5955|[RSN-SAE-CCMP][ESS]|12.5|4"));
}

void TestSurveyDatabases::wigleDatabaseInParts_data()
{
    // The rows write 2u and not 2, since Qt Test stops on a value whose type is not exactly the
    // column's.
    QTest::addColumn<unsigned>("parts");
    QTest::addColumn<bool>("keepNoFix");
    QTest::addColumn<bool>("damaged");

    QTest::newRow("two parts") << 2u << false << false;
    QTest::newRow("three parts, keeping the rows without a fix") << 3u << true << false;
    QTest::newRow("eight parts, some with no rows left") << 8u << false << false;
    QTest::newRow("sixty-four parts") << 64u << true << false;
    QTest::newRow("a damaged page, two parts") << 2u << false << true;
    QTest::newRow("a damaged page, five parts") << 5u << false << true;
}

// A table read in parts side by side comes out as one reading of it does:
// the same records in the same order with the same numbers, the same counts
// and the same first unreadable row, also for a second file after the first;
// a damaged page in any part stops the open with the same message.
void TestSurveyDatabases::wigleDatabaseInParts()
{
    QFETCH(unsigned, parts);
    QFETCH(bool, keepNoFix);
    QFETCH(bool, damaged);

    QTemporaryDir dir;
    const std::string first = Path(dir, "first.sqlite");
    const std::string second = Path(dir, "second.sqlite");
    // Both files have the same content, so the second brings the same access points and
    // capabilities again, where numbering could go wrong. It is also the one that gets damaged,
    // which makes the failure come after a file that reads well.
    QVERIFY(fixtures::MakeMixedWigleDatabase(first) && fixtures::MakeMixedWigleDatabase(second));
    if (damaged)
        QVERIFY(DamagePage(second));

    // One part is the measure: the expected result is what the plain reading gives, not a text
    // written down here, so a change to the fixture needs no change in this test.
    const PartsRead whole = ReadInParts({first, second}, 1, keepNoFix);
    const PartsRead split = ReadInParts({first, second}, parts, keepNoFix);
    QCOMPARE(split.Message, whole.Message);
    if (damaged) {
        // Two empty messages would also be equal, so this makes sure that the open did fail, and
        // over the damaged file. Nothing more is compared after a failed open.
        QVERIFY(whole.Message.contains(QByteArray::fromStdString(second)));
        return;
    }
    QCOMPARE(whole.Message, QByteArray());
    // Makes sure that the fixture has the rows that are hard to count across parts. The last
    // condition holds in just two cases: the summary mentions rows without a fix and they were not
    // kept, or it does not and they were.
    QVERIFY2(whole.Summary.contains("unreadable") && whole.Summary.contains("Bluetooth")
                 && whole.Summary.contains("without a GPS fix") != keepNoFix,
             whole.Summary.constData());
    // The sizes come first, so that a lost or doubled row is reported as two numbers before the
    // long lists are compared.
    QCOMPARE(split.Table.size(), whole.Table.size());
    QCOMPARE(split.Table, whole.Table);
    QCOMPARE(split.Summary, whole.Summary);
    QCOMPARE(split.Capabilities, whole.Capabilities);
}

// Kismet logs a signal and no noise; a signal of 0 is no reading, and the
// strongest packet of a second is one with a reading.
void TestSurveyDatabases::kismetMeasuresOnlyTheSignal()
{
    QTemporaryDir dir;
    const std::string log = Path(dir, "Kismet-20231114-22-13-20-1.kismet");
    const std::string home = "AA:BB:CC:00:00:01";
    // Four packets in three seconds. The one alone in its second with a signal of 0 is kept as a
    // record without a reading; in the last second the packet at -90 dBm takes the place of the
    // one with 0. That gives "S - S".
    QVERIFY(fixtures::MakeKismetLog(log, 10, {{home, Ap(Named("HomeNet"))}},
                                    {{home, kT, 1.5, 2.5, -50}, {home, kT + 1, 1.5, 2.5, 0},
                                     {home, kT + 2, 1.5, 2.5, 0}, {home, kT + 2, 1.5, 2.5, -90}}));
    Opened opened;
    OpenFiles(opened, {log});
    QCOMPARE(opened.Error, QByteArray());
    QCOMPARE(MeasuredInFileOrder(opened.Survey), QByteArray("S - S"));
}

// The packet's frequency (kHz in the log) and altitude (0: none); logs
// before version 5 keep no altitude worth reading.
void TestSurveyDatabases::kismetFrequencyAndAltitude()
{
    QTemporaryDir dir;
    const std::string mac = "AA:BB:CC:00:00:01";
    for (const int version : {4, 10}) {
        const std::string log = Path(dir, version < 5 ? "v4.kismet" : "v10.kismet");
        // Both versions get the altitude 312 in the first packet, but only version 10 may show it;
        // in the second packet 0 means none. 5180000 kHz becomes 5180 MHz in either version.
        QVERIFY(fixtures::MakeKismetLog(log, version, {{mac, Ap(Named("HomeNet"))}},
                                        {{mac, kT, 1.5, 2.5, -50, 5180000, "IEEE802.11", 312},
                                         {mac, kT + 1, 1.5, 2.5, -50, 2412000, "IEEE802.11", 0}}));
        Opened opened;
        OpenFiles(opened, {log});
        QCOMPARE(opened.Error, QByteArray());
        QCOMPARE(DetailsInFileOrder(opened.Survey),
                 QByteArray(version < 5 ? "5180|-|-|- 2412|-|-|-" : "5180|-|312|- 2412|-|-|-"));
    }
}

void TestSurveyDatabases::fileStates_data()
{
    // The names are the keys PutInState and LeaveOutSharedIndex go by, so a changed spelling has
    // to be changed there too. Only "wal-with-log" expects a third observation, because only its
    // extra row was committed.
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("observations");
    QTest::addColumn<QByteArray>("unclean");  // the summary's last part, or empty

    QTest::newRow("a read-only file in a read-only folder") << "read-only" << 2 << QByteArray();
    QTest::newRow("a log Kismet is still writing: as of its last commit") << "writing" << 2 << QByteArray();
    QTest::newRow("a log left in the middle of a change (hot journal)")
        << "hot-journal" << 2 << QByteArray(" was not closed cleanly; read as Kismet last committed it");
    QTest::newRow("a WAL file without its log") << "wal" << 2 << QByteArray();
    QTest::newRow("a WAL file with its log beside it") << "wal-with-log" << 3 << QByteArray();
}

// Whatever state the file is in, reading it changes no byte and no time of
// it and leaves nothing beside it.
void TestSurveyDatabases::fileStates()
{
    QFETCH(QString, state);
    QFETCH(int, observations);
    QFETCH(QByteArray, unclean);

    QTemporaryDir dir;
    const std::string made = Path(dir, "made.kismet");
    const std::string mac = "AA:BB:CC:00:00:01";
    QVERIFY(fixtures::MakeKismetLog(made, 10, {{mac, Ap(Named("net"))}},
                                    {{mac, kT, 1.5, 2.5, -50}, {mac, kT + 1, 1.5, 2.5, -50}}));
    const std::string log = Path(dir, "log.kismet");
    // The packet falls into a second of its own, so it would be seen as a third observation and
    // not folded into one of the other two. The blob gives the row its size, which the hot journal
    // needs to be large.
    const auto insertPacket = [&](fixtures::Db& db, int blob) {
        return db.Insert("INSERT INTO packets (ts_sec, phyname, sourcemac, lat, lon, signal, frequency, packet) "
                         "VALUES (?, 'IEEE802.11', ?, 1.5, 2.5, -50, 2437000, zeroblob(?))",
                         {kT + 2, mac, blob});
    };
    // Declared after the folder, so that the writer is closed before the folder is removed, also
    // when a check ends the test early.
    std::unique_ptr<fixtures::Db> writer;
    QVERIFY(PutInState(state, made, log, insertPacket, writer, dir.path()));

    // Taken after PutInState, whose journal, log or index belong to the state. The second snapshot
    // is taken while the survey is still open, so a private copy put beside the file would show up
    // in it.
    auto before = Snapshot(dir.path());
    Opened opened;
    OpenFiles(opened, {log});
    auto after = Snapshot(dir.path());
    LeaveOutSharedIndex(before, state);
    LeaveOutSharedIndex(after, state);
    // The folder gets its permission back, and the writer is closed, before the first check that
    // can end the test; otherwise a failure in the read-only state would leave a folder behind
    // that cannot be deleted. Closing the writer any sooner would change the files before the
    // second snapshot.
    chmod(dir.path().toLocal8Bit().constData(), 0755);
    writer.reset();

    QCOMPARE(opened.Error, QByteArray());
    QCOMPARE(opened.Survey.PointCount, observations);
    const QByteArray summary = opened.Summary();
    // For the hot journal the note must be the end of the summary and name this log; in the other
    // states there must be no such note at all.
    QVERIFY2(unclean.isEmpty() ? !summary.contains("cleanly") : summary.endsWith(QByteArray::fromStdString(log) + unclean),
             summary.constData());
    QCOMPARE(after.size(), before.size());
    QVERIFY(after == before);
    // The private copy is gone with the survey.
    opened.Survey = SurveyData();
}

// Read in parts, each on a connection of its own, a WiGLE database in any of
// these states gives what one connection reads, and still changes nothing
// of the file and leaves nothing beside it.
void TestSurveyDatabases::wigleFileStatesInParts()
{
    QFETCH(QString, state);

    QTemporaryDir dir;
    const std::string made = Path(dir, "made.sqlite");
    QVERIFY(fixtures::MakeMixedWigleDatabase(made));
    const std::string path = Path(dir, "backup.sqlite");
    std::int64_t time = 1714554900000;
    // An observation of a network the file does not have: an unreadable row once committed.
    const auto insertRow = [&](fixtures::Db& db, int bytes) {
        // The address of `bytes` letters makes the row as large as PutInState asks, and it belongs
        // to no network. The advancing time keeps the rows of the hot journal apart.
        return db.Insert("INSERT INTO location (bssid, level, lat, lon, altitude, accuracy, time) "
                         "VALUES (?, -50, 1.5, 2.5, 0, 0, ?)",
                         {std::string(static_cast<std::size_t>(bytes), 'x'), time++});
    };
    std::unique_ptr<fixtures::Db> writer;
    QVERIFY(PutInState(state, made, path, insertRow, writer, dir.path()));

    auto before = Snapshot(dir.path());
    LeaveOutSharedIndex(before, state);
    // Opens the database anew for each call, so neither reading profits from the other. The error,
    // summary, records and their sequence numbers go into one text, which makes one comparison
    // cover them all. If the database does not open, that text is the error alone.
    const auto read = [&](unsigned parts, std::size_t& used) {
        DatabaseOpening opening = OpenSurveyDatabase(path, path);
        if (!opening.Database)
            return opening.Error;
        SurveyData survey;
        survey.FileNames = {path};
        ReadThreads threads;
        threads.Count = parts;
        threads.MinPartRows = 1;
        const DatabaseRead outcome = ReadSurveyDatabase(survey, *opening.Database, ReadContext(), threads);
        used = outcome.Parts;
        QByteArrayList texts;
        for (std::int32_t i = 0; i < outcome.Outcome.RecordCount; ++i)
            texts << RecordText(survey.PointTable.get()[i]) + '|' + QByteArray::number(survey.PointTable.get()[i].Sequence);
        return outcome.Error + SurveySummaryText(survey.Summary, survey.FileNames) + '\n'
               + texts.join('\n').toStdString();
    };
    std::size_t one = 0;
    std::size_t three = 0;
    const std::string whole = read(1, one);
    const std::string split = read(3, three);
    auto after = Snapshot(dir.path());
    LeaveOutSharedIndex(after, state);
    chmod(dir.path().toLocal8Bit().constData(), 0755);
    writer.reset();

    // Without this a reader that quietly fell back on one connection would pass the test.
    QCOMPARE(three, std::size_t(3));
    // Two readings that failed alike would be equal too, so one of them has to show that
    // observations were read.
    QVERIFY(whole.find("observations") != std::string::npos);
    QCOMPARE(split, whole);
    QVERIFY(after == before);
}

void TestSurveyDatabases::refused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("message");  // FILE stands for the file's name

    QTest::newRow("damaged SQLite file") << "damaged" << QByteArray("Cannot open file FILE: file is not a database");
    QTest::newRow("another kind of SQLite file")
        << "other" << QByteArray("FILE is an SQLite file but not a Kismet log or a WiGLE database");
    QTest::newRow("a KISMET table of another module")
        << "other-module" << QByteArray("FILE is an SQLite file but not a Kismet log or a WiGLE database");
    QTest::newRow("WiGLE-like tables without the columns")
        << "wigle-like" << QByteArray("FILE is an SQLite file but not a Kismet log or a WiGLE database");
    QTest::newRow("only the magic") << "magic" << QByteArray("Cannot open file FILE: file is not a database");
    QTest::newRow("damaged among its packets, found while reading")
        << "damaged-packets" << QByteArray("Cannot open file FILE: database disk image is malformed");
}

void TestSurveyDatabases::refused()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, message);

    QTemporaryDir dir;
    const std::string path = Path(dir, "file.sqlite");
    if (kind == "damaged") {
        QVERIFY(fixtures::MakeKismetLog(path, 10, {}, {}));
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        // The first 16 bytes, the magic, are left, and 84 more fill the header's 100. The file is
        // still recognized as SQLite, and it is SQLite itself that turns it down.
        file.seekp(16);
        const std::string junk(84, '\xA5');
        file.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    } else if (kind == "damaged-packets") {
        std::vector<fixtures::LogPacket> packets;
        // Enough packets, each in its own second, that the page three quarters into the file lies
        // among them. The header and the tables' definitions stay whole, so the damage comes to
        // light only once rows are being read.
        for (int i = 0; i < 3000; ++i)
            packets.push_back({"AA:BB:CC:00:00:01", kT + i, 1.5, 2.5, -50});
        QVERIFY(fixtures::MakeKismetLog(path, 10, {{"AA:BB:CC:00:00:01", Ap(Named("net"))}}, packets));
        const auto size = static_cast<std::streamoff>(std::filesystem::file_size(path));
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        // Rounds down to the start of a page: for a file of 204800 bytes, three quarters are
        // 153600, which is 37 whole pages, so the junk starts at 151552.
        file.seekp(size * 3 / 4 / 4096 * 4096);
        const std::string junk(4096, '\xA5');
        file.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    } else if (kind == "other") {
        fixtures::Db db(path);
        QVERIFY(db.Exec("CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT)"));
    } else if (kind == "other-module") {
        QVERIFY(fixtures::MakeKismetLog(path, 10, {}, {}));
        fixtures::Db db(path);
        // The tables are those of a Kismet log; only the module's name tells the difference, so
        // the reader must look at it and not just at the tables.
        QVERIFY(db.Exec("UPDATE KISMET SET db_module = 'kismetalerts'"));
    } else if (kind == "wigle-like") {
        fixtures::Db db(path);
        QVERIFY(db.Exec("CREATE TABLE network (bssid TEXT, ssid TEXT); CREATE TABLE location (bssid TEXT, lat REAL)"));
    } else {
        // The length is given so that the NUL that ends the magic is written as well. The
        // temporary stream is closed at the end of the statement, so the bytes are in the file
        // before the snapshot.
        std::ofstream(path, std::ios::binary).write("SQLite format 3\0", 16);
    }
    const auto before = Snapshot(dir.path());
    Opened opened;
    OpenFiles(opened, {path});
    // A copy of the message is changed, since replace works in place.
    QCOMPARE(opened.Error, QByteArray(message).replace("FILE", QByteArray::fromStdString(path)));
    // Holds for the file damaged among its packets too: the rows read before the bad page must not
    // remain as half a survey.
    QCOMPARE(opened.Survey.PointCount, 0);
    QCOMPARE(opened.List.size(), std::size_t(0));
    QVERIFY(Snapshot(dir.path()) == before);
}

void TestSurveyDatabases::gzipPackedDatabase()
{
#ifdef _WIN32
    QSKIP("Windows has no gzip command to pack the log with");
#endif
    QTemporaryDir dir;
    const std::string log = Path(dir, "a.kismet");
    const std::string mac = "AA:BB:CC:00:00:01";
    QVERIFY(fixtures::MakeKismetLog(log, 10, {{mac, Ap(Named("packed"))}}, {{mac, kT, 1.5, 2.5, -50}}));
    // gzip puts a.kismet.gz in the place of a.kismet, which is why only the packed file is
    // expected at the end. With -n it stores neither name nor time.
    QVERIFY(std::system(("gzip -n " + log).c_str()) == 0);
    Opened opened;
    OpenFiles(opened, {log + ".gz"});
    QCOMPARE(opened.Error, QByteArray());
    QCOMPARE(RecordsInFileOrder(opened.Survey),
             QByteArrayList{"AA:BB:CC:00:00:01|packed|1.5|2.5|20231114 22:13:20|6|99/50/49|Open|0"});
    // The private file it was unpacked to goes with the survey.
    opened.Survey = SurveyData();
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"a.kismet.gz"});
}

// A Kismet log, a WiGLE CSV file and a scanner export as one survey: one
// item per access point across them, whatever letter case the MACs are in.
void TestSurveyDatabases::mixedOpen()
{
    QTemporaryDir dir;
    const std::string log = Path(dir, "a.kismet");
    // The log writes the addresses in capitals; the text file below has the first of them in small
    // letters, and the CSV file repeats the second. Together the files hold five observations of
    // three access points.
    QVERIFY(fixtures::MakeKismetLog(log, 10,
                                    {{"00:0A:1B:2C:3D:4E", Ap(Named("linksys"))},
                                     {"10:20:30:40:50:60", Ap(Named("Harbour Wifi"), "36")}},
                                    {{"00:0A:1B:2C:3D:4E", kT, 40.72, -73.92, -60},
                                     {"10:20:30:40:50:60", kT, 40.73, -73.93, -55}}));
    const std::string csv = Path(dir, "b.csv");
    std::ofstream(csv, std::ios::binary) << "WigleWifi-1.4,appRelease=2.26\n"
                          "MAC,SSID,AuthMode,FirstSeen,Channel,RSSI,CurrentLatitude,CurrentLongitude,"
                          "AltitudeMeters,AccuracyMeters,Type\n"
                          "10:20:30:40:50:60,Harbour Wifi,[WPA2-PSK-CCMP][ESS],2024-05-01 10:00:00,36,-50,40.731,"
                          "-73.931,0,5,WIFI\n"
                          "00:0a:1b:2c:3d:99,cafe,[ESS],2024-05-01 10:00:01,13,-70,40.70,-73.90,0,5,WIFI\n";
    const std::string text = Path(dir, "c.txt");
    std::ofstream(text, std::ios::binary) << "# tiny survey\r\n"
                           "N 40.7564200\tW 73.9834100\t( linksys )\tBSS\t( 00:0a:1b:2c:3d:4e )\t01:00:00 (GMT)\t"
                           "[ 13 62 49 ]\t# (  )\t0011\t00000040\t100\t110\t6\r\n";
    Opened opened;
    OpenFiles(opened, {log, csv, text});
    QCOMPARE(opened.Error, QByteArray());
    QByteArrayList items;
    for (const SelectorItem& item : opened.List)
        items << QByteArray::fromStdString(item.Text);
    // Ordered by SSID without regard to letter case: by bytes alone "Harbour Wifi" would come
    // before "cafe". The channel is padded to two places, hence the two spaces before 6.
    QCOMPARE(items, (QByteArrayList{"00:0a:1b:2c:3d:99 13 cafe", "10:20:30:40:50:60 36 Harbour Wifi",
                                    "00:0a:1b:2c:3d:4e  6 linksys"}));
    QCOMPARE(opened.Survey.PointCount, 5);
}

// Runs the tests with a QCoreApplication, so no display is needed. The include after it brings in
// the code moc makes for a Q_OBJECT class that is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestSurveyDatabases)
#include "tst_survey_databases.moc"
