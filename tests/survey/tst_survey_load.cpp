/*
 * Tests how survey files held in memory are opened, plain or gzip-packed, alone or several at
 * once, down to the record table, the selector list and the user's messages. ScannerLine and
 * WigleRow build input text, OpenFiles turns name and byte pairs into inputs for OpenSurveys, and
 * the tests read the outcome back from SurveyData, SelectorList and SurveyOpenResult. A slot
 * ending in `_data` fills the table of rows over which Qt Test runs the slot of the same name. The
 * two memory tests do their work in a forked child with a capped address space and get back a
 * single yes or no.
 */
#include <QTest>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "gzip_test_bytes.h"
#include "open_survey.h"
#include "item_texts.h"
#include "survey_records.h"
#include "messages.h"

using namespace brisolde;

namespace {

// A line of the scanner's export; `tail` holds the flags and channel-bits
// words (channel 6), or nothing for an export without them.
QByteArray ScannerLine(const char* lat, const char* lon, const char* ssid, const char* mac, const char* time,
                       int signal, const char* tail = "\t# (  )\t0011\t00000040")
{
    // snprintf cuts the text at 255 characters and ends it with a NUL, and the return converts up
    // to that NUL. Arguments long enough to fill the buffer would lose the line break, and the
    // next line would run into this one.
    char line[256];
    // The bracket holds signal less 49, signal, and 49, so the three figures agree: a signal of 60
    // gives `[ 11 60 49 ]`.
    std::snprintf(line, sizeof line, "%s\t%s\t( %s )\tBSS\t( %s )\t%s (GMT)\t[ %d %d 49 ]%s\r\n", lat, lon, ssid,
                  mac, time, signal - 49, signal, tail);
    return line;
}

const QByteArray kWigleHeader = "WigleWifi-1.6,appRelease=2.80\n"
                                "MAC,SSID,AuthMode,FirstSeen,Channel,Frequency,RSSI,CurrentLatitude,CurrentLongitude,"
                                "AltitudeMeters,AccuracyMeters,RCOIs,MfgrId,Type\n";

QByteArray WigleRow(const char* mac, const char* ssid, const char* when, int rssi, const char* lat = "10.5",
                    const char* lon = "20.5")
{
    char row[256];
    // The row has 14 fields, the two empty ones before WIFI being RCOIs and MfgrId. A change to
    // the header's columns needs the same change here, or values land under the wrong names.
    std::snprintf(row, sizeof row, "%s,%s,[WPA2-PSK-CCMP][ESS],%s,6,2437,%d,%s,%s,0,0,,,WIFI\n", mac, ssid, when, rssi,
                  lat, lon);
    return row;
}

using Files = QList<QPair<QByteArray, QByteArray>>;  // name, bytes

// Survey and list belong to the caller, so a test can open twice into the same pair, as notASurvey
// does. The selection comes as a plain int because the test tables hold it that way.
SurveyOpenResult OpenFiles(const Files& files, SurveyData& survey, SelectorList& list, int pointSelection = 0,
                           bool keepNoFix = false)
{
    std::vector<SurveyInput> inputs;
    // The order of the pairs becomes the file index that records and results carry, so the first
    // pair is file 0.
    for (const auto& [name, bytes] : files)
        inputs.push_back(Input(name.toStdString(), bytes));
    LoadOptions options;
    options.KeepNoFix = keepNoFix;
    return OpenSurveys(survey, list, std::move(inputs), PointSelection(pointSelection), options);
}

// Runs `body` in a child process whose address space is held to `limit`
// bytes above what it uses now; true when the child exits 0.
template <typename Body>
bool RunUnderMemoryLimit(std::size_t limit, Body body)
{
    // The limit can't be applied in the test process itself, as it would hold for the tests after
    // this one too. The child starts with a copy of the memory, so the body can use data the
    // parent prepared.
    const pid_t pid = fork();
    if (pid == 0) {
        long pages = 0;
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            // The first figure in statm is the whole size of the address space in pages. If it
            // can't be read, pages stays 0 and the limit counts from zero.
            if (std::fscanf(statm, "%ld", &pages) != 1)
                pages = 0;
            std::fclose(statm);
        }
        // RLIMIT_AS counts bytes, so pages are scaled by the page size: 50000 pages of 4096 bytes
        // are 204800000 bytes already in use, and the allowance is added on top.
        const rlim_t now = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
        // Soft and hard limit get the same value. Mappings that exist already are kept; a request
        // that would go past the limit fails, which operator new reports as std::bad_alloc.
        rlimit rl{now + limit, now + limit};
        setrlimit(RLIMIT_AS, &rl);
        // _exit skips the exit handlers and leaves the stdio buffers copied from the parent
        // unflushed, so test output isn't written twice. The exit code is all that comes back from
        // the body.
        _exit(body() ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child that ends by a signal, for example through abort after an uncaught exception, hasn't
    // exited normally and counts as false, just like exit code 1.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

// Qt Test finds the private slots through the meta-object and runs them as tests. A data slot has
// to keep its test's name plus `_data`, or the QFETCH calls in the test find no table.
class TestSurveyLoad : public QObject {
    Q_OBJECT

private slots:
    void noFixRule_data();
    void noFixRule();
    void dateLines();
    void severalFiles_data();
    void severalFiles();
    void errorInSecondFile();
    void gzip_data();
    void gzip();
    void notASurvey_data();
    void notASurvey();
    void messages_data();
    void messages();
    void summaryText_data();
    void summaryText();
    void commentLinesCostNoSlot();
    void gzipBombRunsOutOfMemory();
};

void TestSurveyLoad::noFixRule_data()
{
    QTest::addColumn<QByteArray>("survey");
    QTest::addColumn<bool>("hasFix");

    // Only the coordinates vary between rows; the other fields are valid, so the position alone
    // decides whether a row counts as having a fix.
    const auto scanner = [](const char* lat, const char* lon) { return ScannerLine(lat, lon, "a", "m", "01:00:00", 60); };
    const auto wigle = [](const char* lat, const char* lon) {
        return kWigleHeader + WigleRow("m", "a", "2024-05-01 10:00:00", -60, lat, lon);
    };
    QTest::newRow("scanner: a fix") << scanner("N 47.7111183", "W 91.0121750") << true;
    // A position counts as missing when both coordinates are zero, whatever the hemisphere letter
    // or the number of decimals. One zero is a real place on the equator or the prime meridian,
    // and 0.0000001 beside it is enough for a fix.
    QTest::newRow("scanner: both zero") << scanner("N 0.0000000", "E 0.0000000") << false;
    QTest::newRow("scanner: both zero, south and west") << scanner("S 0.0", "W 0") << false;
    QTest::newRow("scanner: one zero") << scanner("N 0.0000000", "E 0.0000001") << true;
    // The limits themselves are valid: 90 and 180 pass, while 90.0000001 and 180.5 do not.
    QTest::newRow("scanner: latitude 90") << scanner("N 90.0000000", "E 180.0") << true;
    QTest::newRow("scanner: latitude beyond 90") << scanner("S 90.0000001", "E 10.0") << false;
    QTest::newRow("scanner: longitude beyond 180") << scanner("N 10.0", "W 180.5") << false;
    QTest::newRow("scanner: longitude 1000") << scanner("N 10.0", "W 1000") << false;
    // Coordinates that aren't numbers are treated as a missing fix, not as a format error:
    // noFixRule expects the file to open and the count of unreadable rows to stay 0.
    QTest::newRow("scanner: not a number") << scanner("N 1.2.3", "E 5.0") << false;
    QTest::newRow("scanner: a point alone") << scanner("N .", "E 5.0") << false;
    QTest::newRow("scanner: empty") << scanner("N ", "E 5.0") << false;
    QTest::newRow("scanner: leading zeros") << scanner("N 0089.9", "E 0179") << true;
    QTest::newRow("WiGLE: a fix") << wigle("-33.8688", "151.2093") << true;
    // The minus sign on a zero makes no difference, so `0.0` with `-0.000` is still both zero.
    QTest::newRow("WiGLE: both zero") << wigle("0.0", "-0.000") << false;
    QTest::newRow("WiGLE: plain zeros") << wigle("0", "0") << false;
    QTest::newRow("WiGLE: latitude beyond 90") << wigle("-91", "10") << false;
    QTest::newRow("WiGLE: longitude beyond 180") << wigle("10", "180.01") << false;
}

void TestSurveyLoad::noFixRule()
{
    QFETCH(QByteArray, survey);
    QFETCH(bool, hasFix);

    // Every row runs with KeepNoFix off and on, with a fresh survey each time. With it on, a
    // record without a fix is kept and listed, and NoFixLeftOut stays 0 because that counts only
    // what was dropped.
    for (const bool keep : {false, true}) {
        SurveyData data;
        SelectorList list;
        QCOMPARE(int(OpenFiles({{"a", survey}}, data, list, 0, keep).Status), int(OpenStatus::Opened));
        const bool listed = hasFix || keep;
        QCOMPARE(data.PointCount, listed ? 1 : 0);
        QCOMPARE(int(list.size()), listed ? 1 : 0);
        QCOMPARE(int(data.Summary.NoFixLeftOut), listed ? 0 : 1);
        QCOMPARE(int(data.Summary.UnreadableRows), 0);
    }
}

void TestSurveyLoad::dateLines()
{
    // A date line dates the record lines after it; the time ordering compares
    // the date first, records without a date first of all.
    const QByteArray survey = ScannerLine("N 1.0", "E 1.0", "a", "m", "09:00:00", 60)
                              + "# $DateGMT: 2004-06-06\r\n" + ScannerLine("N 1.0", "E 1.0", "a", "m", "08:00:00", 60)
                              + "# $DateGMT: 2004-06-05\r\n" + ScannerLine("N 1.0", "E 1.0", "a", "m", "10:00:00", 60)
                              + "# $DateGMT: 2004-6-5\r\n" + ScannerLine("N 1.0", "E 1.0", "a", "m", "07:00:00", 60);
    // The four records are read with the dates 0, 20040606, 20040605 and 0. The last date line,
    // `2004-6-5`, isn't padded, and it sets the date back to unknown instead of leaving 20040605
    // in force.
    SurveyData data;
    SelectorList list;
    OpenFiles({{"a", survey}}, data, list);
    QByteArrayList order;
    // The table is read in its own order, as opening the file sorts it. The text of each entry is
    // the date as a number, then the time, so the 07:00:00 record comes first although it is last
    // in the file.
    for (int i = 0; i < data.PointCount; ++i)
        order << QByteArray::number(data.PointTable[i].Date) + ' ' + data.PointTable[i].Time;
    QCOMPARE(order, (QByteArrayList{"0 07:00:00", "0 09:00:00", "20040605 10:00:00", "20040606 08:00:00"}));
}

void TestSurveyLoad::severalFiles_data()
{
    QTest::addColumn<Files>("files");
    QTest::addColumn<int>("pointSelection");
    QTest::addColumn<QByteArrayList>("items");
    QTest::addColumn<QByteArrayList>("firstRecords");  // file index and time of each item's first record
    QTest::addColumn<bool>("extended");

    // The date line gives these records the same day as the WiGLE rows below, so under First the
    // time of day decides between the files.
    const QByteArray scannerA = "# $DateGMT: 2024-05-01\r\n" + ScannerLine("N 10.5", "E 20.5", "home", "00:11", "10:00:00", 95)
                                + ScannerLine("N 10.5", "E 20.5", "cafe", "00:22", "10:00:01", 60);
    // WiGLE signals are put on the scanner's scale by adding 149, so -60 becomes 89 and -70
    // becomes 79. The access point 00:11 is thus weaker here than the 95 it has in the scanner
    // file.
    const QByteArray wigleB = kWigleHeader + WigleRow("00:11", "home", "2024-05-01 09:00:00", -60)  // signal 89
                              + WigleRow("00:33", "shop", "2024-05-01 09:00:01", -70);
    // The empty tail leaves out the flags and channel words, so the channel of this record is 0.
    // Its signal of 99 is the strongest of the three for 00:11.
    const QByteArray plainC = ScannerLine("N 10.5", "E 20.5", "home", "00:11", "11:00:00", 99, "");

    // 00:11 is seen at 10:00:00 in file 0 and at 09:00:00 in file 1, so the first record of its
    // item is `1 09:00:00`. The item stays one although the two files are of different formats.
    QTest::newRow("same AP in two files, First picks the earlier time")
        << Files{{"a.txt", scannerA}, {"b.csv", wigleB}} << 1
        << QByteArrayList{"00:22  6 cafe", "00:11  6 home", "00:33  6 shop"}
        << QByteArrayList{"0 10:00:01", "1 09:00:00", "1 09:00:01"} << true;
    // The same files with the other choice: 95 in file 0 beats 89 in file 1, so the earlier time
    // no longer matters.
    QTest::newRow("Strongest chooses across files")
        << Files{{"a.txt", scannerA}, {"b.csv", wigleB}} << 2
        << QByteArrayList{"00:22  6 cafe", "00:11  6 home", "00:33  6 shop"}
        << QByteArrayList{"0 10:00:01", "0 10:00:00", "1 09:00:01"} << true;
    // The strongest record of 00:11 now comes from c.txt, so its item shows channel 0. One file
    // without the extended fields is enough to make HasExtendedFields false for the whole survey.
    QTest::newRow("a scanner file without the extended fields")
        << Files{{"a.txt", scannerA}, {"c.txt", plainC}, {"b.csv", wigleB}} << 2
        << QByteArrayList{"00:22  6 cafe", "00:11  0 home", "00:33  6 shop"}
        << QByteArrayList{"0 10:00:01", "1 11:00:00", "2 09:00:01"} << false;
}

void TestSurveyLoad::severalFiles()
{
    QFETCH(Files, files);
    QFETCH(int, pointSelection);
    QFETCH(QByteArrayList, items);
    QFETCH(QByteArrayList, firstRecords);
    QFETCH(bool, extended);

    SurveyData survey;
    SelectorList list;
    QCOMPARE(int(OpenFiles(files, survey, list, pointSelection).Status), int(OpenStatus::Opened));
    QCOMPARE(ItemTexts(list), items);
    QByteArrayList first;
    for (const SelectorItem& item : list) {
        // FirstRecord is an index into the sorted PointTable, so it can be followed only while the
        // table keeps the order in which the list was built.
        const TSurveyPoint& p = survey.PointTable[static_cast<std::size_t>(item.FirstRecord)];
        first << QByteArray::number(p.FileIndex) + ' ' + p.Time;
    }
    QCOMPARE(first, firstRecords);
    QCOMPARE(survey.HasExtendedFields, extended);
    QCOMPARE(int(survey.FileNames.size()), int(files.size()));
    // The lines of later files come after those of earlier ones.
    for (int i = 0; i < survey.PointCount; ++i)
        for (int j = 0; j < survey.PointCount; ++j)
            if (survey.PointTable[i].FileIndex < survey.PointTable[j].FileIndex)
                QVERIFY(survey.PointTable[i].Sequence < survey.PointTable[j].Sequence);
}

void TestSurveyLoad::errorInSecondFile()
{
    const QByteArray good = ScannerLine("N 10.5", "E 20.5", "home", "00:11", "10:00:00", 70);
    // The malformed row is the third line of the second file, after a comment and one good record.
    // The good record after it must not turn up in the list.
    const QByteArray bad = "# x\r\n" + ScannerLine("N 10.5", "E 20.5", "cafe", "00:22", "10:00:01", 60)
                           + "n 1 E 2 ( late ) ( m3 ) 3 [ 1 2 3 ]\r\n"
                           + ScannerLine("N 10.5", "E 20.5", "shop", "00:33", "10:00:02", 60);
    // Reading stops at the error, so this file's `park` must be missing from the items checked at
    // the end.
    const QByteArray third = ScannerLine("N 10.5", "E 20.5", "park", "00:44", "10:00:03", 60);
    SurveyData survey;
    SelectorList list;
    const SurveyOpenResult result = OpenFiles({{"/data/a.txt", good}, {"/data/b.txt", bad}, {"c.txt", third}}, survey, list);
    QCOMPARE(int(result.Status), int(OpenStatus::FormatError));
    QCOMPARE(result.FileIndex, 1);
    QCOMPARE(result.LineIndex, 2);
    QCOMPARE(SurveyOpenMessage(result, survey.FileNames),
             std::string("Format error in input file /data/b.txt at line 3."));
    // The records read before the bad line stay, ordered and listed.
    QCOMPARE(ItemTexts(list), (QByteArrayList{"00:22  6 cafe", "00:11  6 home"}));
}

void TestSurveyLoad::gzip_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("line");

    // One comment line and two records, three lines in all. The line numbers expected below build
    // on that count.
    const QByteArray scanner = "# $Creator\r\n" + ScannerLine("N 10.5", "E 20.5", "home", "00:11", "10:00:00", 70)
                               + ScannerLine("N 10.5", "E 20.5", "cafe", "00:22", "10:00:01", 60);
    const QByteArray wigle = SurveyTestFile("wigle-1.6.csv");
    const QByteArray packed = Gzip(scanner);
    const int opened = int(OpenStatus::Opened);
    const int cut = int(OpenStatus::PackedDataCut);
    // When all goes well the line is -1, as there is no place to report.
    QTest::newRow("scanner export") << packed << 2 << opened << -1;
    QTest::newRow("WiGLE CSV") << Gzip(wigle) << 5 << opened << -1;
    // The split after 40 bytes falls inside the first record, 28 bytes past the 12 bytes of the
    // comment line. The members' contents have to be joined without a gap, or that record would
    // break.
    QTest::newRow("two members") << Gzip(scanner.left(40)) + Gzip(scanner.mid(40)) << 2 << opened << -1;
    // Zero bytes after the last member are padding and are ignored; other trailing bytes count as
    // broken packed data, as the `junk` row shows.
    QTest::newRow("zero padding after the end") << packed + QByteArray(16, '\0') << 2 << opened << -1;
    QTest::newRow("empty content") << Gzip(QByteArray()) << 0 << opened << -1;
    // A cut or corrupt stream says after which whole line it breaks off;
    // the lines before it are read.
    QTest::newRow("cut short") << GzipCut(scanner.repeated(2) + "N 10.5\tE 2") << 4 << cut << 6;
    // Two header lines and two rows are whole, so the line is 4 and two records stay. The started
    // row `00:44,pa` is dropped and not reported as a format error.
    QTest::newRow("cut inside the WiGLE rows")
        << GzipCut(kWigleHeader + WigleRow("00:11", "home", "2024-05-01 09:00:00", -60)
                   + WigleRow("00:33", "shop", "2024-05-01 09:00:01", -70) + "00:44,pa")
        << 2 << cut << 4;
    QTest::newRow("garbage after the end") << packed + "junk" << 2 << cut << 3;
    QTest::newRow("only the magic bytes") << QByteArray("\x1F\x8B") << 0 << cut << 0;
    // A bad line before the cut is the format error it always was.
    QTest::newRow("bad line before the cut") << GzipCut(scanner + "X bad\r\n" + scanner) << 2
                                             << int(OpenStatus::FormatError) << 3;
}

void TestSurveyLoad::gzip()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, records);
    QFETCH(int, status);
    QFETCH(int, line);

    SurveyData survey;
    SelectorList list;
    const SurveyOpenResult result = OpenFiles({{"s.gz", bytes}}, survey, list);
    QCOMPARE(int(result.Status), status);
    // What the line means depends on the status: for cut data it is the count of whole lines read,
    // for a format error the zero-based index of the bad line. An X line after three good ones
    // therefore gives 3.
    QCOMPARE(result.LineIndex, line);
    QCOMPARE(survey.PointCount, records);
}

void TestSurveyLoad::notASurvey_data()
{
    QTest::addColumn<Files>("files");
    QTest::addColumn<int>("badFile");  // -1: a survey after all

    const QByteArray record = ScannerLine("N 10.5", "E 20.5", "home", "00:11", "10:00:00", 70);
    // The length has to be given, since the data holds zero bytes and a conversion from the plain
    // literal would end at the first of them: 8 bytes of signature, 4 of length, 4 of type and 4
    // of width.
    const QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10", 20);
    QByteArray noise(512, '\0');
    // The seed must not be zero, because xorshift turns zero into zero and the noise would be all
    // NUL bytes.
    quint32 x = 2463534242u;  // xorshift: the same bytes every run
    for (char& c : noise) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    // Both lines begin with N, as a scanner record with a northern latitude does, so the first
    // letter can't be enough to recognise a survey.
    const QByteArray text = "Notes from the drive to Springfield\nN of the river the signal was weak\n";
    QTest::newRow("PNG") << Files{{"map.png", png}} << 0;
    QTest::newRow("random bytes") << Files{{"noise.bin", noise}} << 0;
    QTest::newRow("a text file starting with N") << Files{{"notes.txt", text}} << 0;
    // Only the first line decides: a good record on the second line does not save the file.
    QTest::newRow("blank first line") << Files{{"a.txt", "\r\n" + record}} << 0;
    QTest::newRow("byte-order mark before a text that is no survey") << Files{{"notes.txt", "\xEF\xBB\xBF" + text}} << 0;
    QTest::newRow("starts with NUL") << Files{{"a.txt", QByteArray(1, '\0') + record}} << 0;
    // The judgement is made on the unpacked content, so being valid gzip doesn't make a picture a
    // survey.
    QTest::newRow("packed PNG") << Files{{"map.png.gz", Gzip(png)}} << 0;
    // One foreign file refuses the whole set, even though the first file is good, and the index
    // points at the second.
    QTest::newRow("second of two") << Files{{"a.txt", record}, {"b.txt", text}} << 1;
    // What is a survey, though it may hold nothing or fail further on.
    QTest::newRow("empty file") << Files{{"a.txt", ""}} << -1;
    QTest::newRow("a record without a header") << Files{{"a.txt", record}} << -1;
    QTest::newRow("end-of-file mark") << Files{{"a.txt", "\x1A"}} << -1;
    QTest::newRow("WiGLE header") << Files{{"a.csv", kWigleHeader}} << -1;
    // This header has no coordinate columns. It is still recognised as WiGLE, so whatever is wrong
    // with it must be reported in another way than as a foreign file.
    QTest::newRow("bare WiGLE header") << Files{{"a.csv", "MAC,SSID,AuthMode\n"}} << -1;
    QTest::newRow("scanner file whose first record is bad") << Files{{"a.txt", "# $Creator\r\nN bad\r\n"}} << -1;
    QTest::newRow("packed scanner export") << Files{{"a.txt.gz", Gzip("# $Creator\r\n" + record)}} << -1;
}

// A file whose first line no reader takes is named with what is read; the
// survey that was open stays as it was.
void TestSurveyLoad::notASurvey()
{
    QFETCH(Files, files);
    QFETCH(int, badFile);

    SurveyData survey;
    SelectorList list;
    const QByteArray before = "# $Creator\r\n" + ScannerLine("N 1.5", "E 2.5", "old", "00:99", "09:00:00", 60);
    // A survey is opened first so that the checks at the end have something that could be lost.
    QCOMPARE(int(OpenFiles({{"before.txt", before}}, survey, list).Status), int(OpenStatus::Opened));

    const SurveyOpenResult result = OpenFiles(files, survey, list);
    std::vector<std::string> names;
    for (const auto& file : files)
        names.push_back(file.first.toStdString());
    // For files that are recognised the new names replace the old ones, whether or not the content
    // then reads well; the status is only required to be something else than NotASurvey.
    if (badFile < 0) {
        QVERIFY(result.Status != OpenStatus::NotASurvey);
        QCOMPARE(survey.FileNames, names);
        return;
    }
    QCOMPARE(int(result.Status), int(OpenStatus::NotASurvey));
    QCOMPARE(result.FileIndex, badFile);
    // The names of the attempted files are passed here, because survey.FileNames still holds
    // `before.txt` after the refusal.
    QCOMPARE(SurveyOpenMessage(result, names),
             names[static_cast<std::size_t>(badFile)]
                 + " is not a survey file. Brisolde reads the NetStumbler text export, WiGLE CSV, airodump-ng logs, "
                   "Kismet logs and WiGLE app databases, also gzip-packed.");
    // Names, records and list are all checked, as replacing only one of them would leave the list
    // pointing into a table it wasn't built from.
    QCOMPARE(survey.FileNames, std::vector<std::string>{"before.txt"});
    QCOMPARE(survey.PointCount, 1);
    QCOMPARE(QByteArray(survey.PointTable[0].SSID), QByteArray("old"));
    QCOMPARE(int(list.size()), 1);
}

void TestSurveyLoad::messages_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("file");
    QTest::addColumn<int>("line");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QByteArray>("message");

    QTest::newRow("opened") << int(OpenStatus::Opened) << -1 << -1 << QStringList{"a"} << QByteArray();
    QTest::newRow("format error, one file") << int(OpenStatus::FormatError) << 0 << 6 << QStringList{"/data/a.txt"}
                                            << QByteArray("Format error in input file at line 7.");
    QTest::newRow("format error, several files")
        << int(OpenStatus::FormatError) << 1 << 6 << QStringList{"/data/a.txt", "/data/b.txt"}
        << QByteArray("Format error in input file /data/b.txt at line 7.");
    // Here the line is a count of whole lines and is shown unchanged, 138 as 138. The file is
    // named even when it is the only one.
    QTest::newRow("packed data cut") << int(OpenStatus::PackedDataCut) << 0 << 138 << QStringList{"/data/a.csv.gz"}
                                     << QByteArray("/data/a.csv.gz: the packed data ends early, after line 138; "
                                                   "the lines before were read.");
    QTest::newRow("packed data cut, second file")
        << int(OpenStatus::PackedDataCut) << 1 << 0 << QStringList{"a.txt", "b.gz"}
        << QByteArray("b.gz: the packed data ends early, after line 0; the lines before were read.");
    QTest::newRow("not a survey") << int(OpenStatus::NotASurvey) << 0 << 0 << QStringList{"/data/map.png"}
                                  << QByteArray("/data/map.png is not a survey file. Brisolde reads the NetStumbler "
                                                "text export, WiGLE CSV, airodump-ng logs, Kismet logs and WiGLE app "
                                                "databases, also gzip-packed.");
    // Running out of memory has no line, so -1 is passed and must not show up in the text.
    QTest::newRow("out of memory") << int(OpenStatus::OutOfMemory) << 0 << -1 << QStringList{"big.csv.gz"}
                                   << QByteArray("Cannot open file big.csv.gz: out of memory");
    QTest::newRow("out of memory, second file") << int(OpenStatus::OutOfMemory) << 1 << -1
                                                << QStringList{"a.txt", "b.gz"}
                                                << QByteArray("Cannot open file b.gz: out of memory");
}

void TestSurveyLoad::messages()
{
    QFETCH(int, status);
    QFETCH(int, file);
    QFETCH(int, line);
    QFETCH(QStringList, names);
    QFETCH(QByteArray, message);
    std::vector<std::string> fileNames;
    for (const QString& name : names)
        fileNames.push_back(name.toStdString());
    // The empty braces value-initialise the fourth member, which these messages don't need.
    const SurveyOpenResult result{OpenStatus(status), file, line, {}};
    QCOMPARE(QByteArray::fromStdString(SurveyOpenMessage(result, fileNames)), message);
}

void TestSurveyLoad::summaryText_data()
{
    QTest::addColumn<QList<quint64>>("counts");  // observations, access points, no fix, other, unreadable
    QTest::addColumn<int>("files");
    QTest::addColumn<QByteArrayList>("parts");

    // Each count above zero adds its part, in this fixed order.
    QTest::newRow("every part") << QList<quint64>{991047, 46819, 12, 40, 3} << 1
                                << QByteArrayList{"991047 observations, 46819 access points",
                                                  "12 observations without a GPS fix left out",
                                                  "40 Bluetooth and cell rows skipped",
                                                  "3 unreadable rows skipped (first at line 57)"};
    QTest::newRow("several files name the file")
        << QList<quint64>{10, 2, 0, 0, 3} << 2
        << QByteArrayList{"10 observations, 2 access points", "3 unreadable rows skipped (first in /data/b.csv at line 57)"};
    QTest::newRow("singular") << QList<quint64>{1, 1, 1, 1, 1} << 1
                              << QByteArrayList{"1 observation, 1 access point",
                                                "1 observation without a GPS fix left out",
                                                "1 Bluetooth and cell row skipped",
                                                "1 unreadable row skipped (first at line 57)"};
    // The first part is present even when both of its counts are 0, so the summary isn't empty;
    // the parts for the other counts drop out at 0.
    QTest::newRow("nothing read") << QList<quint64>{0, 0, 0, 0, 0} << 1
                                  << QByteArrayList{"0 observations, 0 access points"};
}

void TestSurveyLoad::summaryText()
{
    QFETCH(QList<quint64>, counts);
    QFETCH(int, files);
    QFETCH(QByteArrayList, parts);
    SurveySummary summary;
    summary.Observations = counts[0];
    summary.AccessPoints = counts[1];
    summary.NoFixLeftOut = counts[2];
    summary.OtherRadioRows = counts[3];
    for (quint64 i = 0; i < counts[4]; ++i)
        summary.AddUnreadable(files - 1, 57 + i);
    const std::vector<std::string> names =
        files == 1 ? std::vector<std::string>{"/data/a.csv"} : std::vector<std::string>{"/data/a.csv", "/data/b.csv"};
    QByteArrayList got;
    for (const std::string& part : SurveySummaryParts(summary, names))
        got << QByteArray::fromStdString(part);
    QCOMPARE(got, parts);
    // The one-line text must be the same parts joined by a semicolon and a blank, so the two
    // functions can't drift apart.
    QCOMPARE(QByteArray::fromStdString(SurveySummaryText(summary, names)), parts.join("; "));
}

void TestSurveyLoad::commentLinesCostNoSlot()
{
    if (InSanitizerBuild())
        QSKIP("the sanitizers reserve more address space than the limit allows");
    // 50 million comment lines: one slot per line would ask for 7.4 GB.
    const bool ok = RunUnderMemoryLimit(std::size_t(4) << 30, [] {
        // The text takes 100000000 bytes, two for each line, which fits well within the 4 GiB
        // allowed. A table sized by lines would not.
        constexpr std::size_t kLines = 50000000;
        ByteBuffer bytes(kLines * 2);
        for (std::size_t i = 0; i < kLines; ++i) {
            bytes.data()[2 * i] = '#';
            bytes.data()[2 * i + 1] = '\n';
        }
        bytes.SetSize(kLines * 2);
        SurveyData survey;
        SelectorList list;
        // The single-file call returns -1 when there is no bad line. The buffer is moved in, so
        // the text isn't held twice under the limit.
        return OpenSurvey(survey, list, std::move(bytes), PointSelection::All) == -1 && survey.PointCount == 0;
    });
    QVERIFY(ok);
}

void TestSurveyLoad::gzipBombRunsOutOfMemory()
{
    if (InSanitizerBuild())
        QSKIP("the sanitizers reserve more address space than the limit allows");
    // 1 GiB of comment lines in 256 small members, opened as the second file
    // with 512 MiB of address space to spare.
    const QByteArray member = Gzip(QByteArray("#\n").repeated(2 << 20));
    // A member unpacks to 2097152 lines of two bytes, 4 MiB, and 256 of them make the 1 GiB. The
    // packed data is built before the fork, so it counts as memory in use and not against the
    // allowance.
    const QByteArray bomb = member.repeated(256);
    const QByteArray good = ScannerLine("N 10.5", "E 20.5", "home", "00:11", "10:00:00", 70);
    const bool ok = RunUnderMemoryLimit(std::size_t(512) << 20, [&] {
        SurveyData survey;
        SelectorList list;
        const SurveyOpenResult result = OpenFiles({{"a.txt", good}, {"bomb.gz", bomb}}, survey, list);
        // Unlike a format error or cut data, running out of memory leaves no partial survey: even
        // the good record of a.txt is gone and the list is empty. The names of the new files are
        // kept, as the message takes its name from them.
        return result.Status == OpenStatus::OutOfMemory && result.FileIndex == 1 && list.empty()
               && survey.PointCount == 0
               && SurveyOpenMessage(result, survey.FileNames) == "Cannot open file bomb.gz: out of memory";
    });
    QVERIFY(ok);
}

// This main runs the slots without creating an application object. The moc output has to be
// included below because the Q_OBJECT class is declared in this source file.
QTEST_APPLESS_MAIN(TestSurveyLoad)
#include "tst_survey_load.moc"
