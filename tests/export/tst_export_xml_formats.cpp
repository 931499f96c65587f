/*
 * Builds KML, KMZ, GPX and GeoJSON map files from small surveys and checks them, as Qt tests,
 * against golden files, against schemas and through programs that read such files. A test fills a
 * SurveyData with records, gets the selector list that goes with it, and passes both with
 * ExportOptions to Build; the bytes and the counts in MapFileResult are then compared. A KMZ is an
 * archive, so its doc.kml is taken out with libzip before its text is looked at. Checks that need
 * xmllint, python3, ogrinfo, gpsbabel or gdalinfo are skipped where the program is not installed.
 * No survey is shared between tests: each row builds its own, so rows can run alone and in any
 * order.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <utility>

#include <zip.h>
#include <zlib.h>

#include "chunk_writer.h"
#include "deflate_stream.h"
#include "export_test_support.h"
#include "file_saver.h"
#include "save_map_file.h"
#include "tool_run.h"
#include "map_export.h"
#include "open_survey.h"
#include "point_details.h"
#include "json_text.h"
#include "xml_text.h"
#include "messages.h"

using namespace brisolde;

// Test columns keep their values in Qt's meta-type system, so a type of our own used with
// addColumn and QFETCH has to be declared to it. The macro specialises a template of Qt's, which
// is why it stands at global scope and outside the unnamed namespace.
Q_DECLARE_METATYPE(brisolde::ExportOptions)
Q_DECLARE_METATYPE(brisolde::OutputFormat)
Q_DECLARE_METATYPE(brisolde::SaveStep)

namespace {

// The macro has to expand to a string literal, because it is joined with "/schemas" while
// compiling; a path known at run time would not do here.
const QString kSchemas = QStringLiteral(BRISOLDE_TEST_DATA "/schemas");

using Position = std::pair<double, double>;  // longitude, latitude

// Where the survey of a test comes from.
enum class Source { ScannerSample, WigleLike, HostileNames, DrivesPast };

}  // namespace

// The enum must be defined before the macro names it, and the macro must stand at global scope. So
// the unnamed namespace is closed above and opened again below.
Q_DECLARE_METATYPE(Source)

namespace {

// The fields the reader gives the scanner's records: the channel of the
// channel bits, and the security the privacy flag tells.
void FillScannerFields(SurveyData& survey)
{
    // PointCount says how many records count, not the size of PointTable, so the loop goes by it.
    // An empty survey is left as it is.
    for (std::int32_t i = 0; i < survey.PointCount; ++i) {
        TSurveyPoint& p = survey.PointTable[static_cast<std::size_t>(i)];
        // Without the extended fields there are neither channel bits nor flags to go by. The
        // channel then becomes 0, which the exports leave out as unknown (see names_data), and the
        // security becomes Unknown instead of Open.
        p.Channel = survey.HasExtendedFields ? static_cast<std::uint16_t>(ChannelFromBits(p.ChannelBits)) : 0;
        if (!survey.HasExtendedFields)
            p.Security = SecurityClass::Unknown;
        else
            p.Security = (p.Flags & kWepFlag) ? SecurityClass::Encrypted : SecurityClass::Open;
    }
}

// A small survey of two files that shows each rule once: an access point
// seen under two security classes, a UTF-8 and a Latin-1 name, an empty
// SSID, a name with markup, unknown channel, date and time, a longitude of
// exactly 180, an observation without a valid position and an unticked
// access point (00:0e:...).
SurveyData GoldenSurvey()
{
    using S = SecurityClass;
    // Nine records of five access points. The record at latitude 95 has both the highest signal
    // (99) and the highest SNR (50) of its access point, so Strongest and Best SNR choose a record
    // that cannot be written. The first observation of that access point is the last of its four
    // lines, 1 May at 08:00, so line order and time order differ. A changed or added record
    // changes the golden files and the counts in goldenFiles_data.
    SurveyData survey = MakeSurvey(
        {Record({.Latitude = "40.7564200", .Longitude = "-73.9834100", .SSID = "linksys", .MAC = "00:0a:1b:2c:3d:4e",
                 .Time = "12:34:56", .Signal = 62, .SNR = 25, .Flags = 0x11, .ChannelBits = 64, .Date = 20240502,
                 .Channel = 6, .Security = S::WPA2}),
         Record({.Latitude = "40.7565100", .Longitude = "-73.9833000", .SSID = "linksys", .MAC = "00:0a:1b:2c:3d:4e",
                 .Time = "12:30:00", .Signal = 95, .SNR = 40, .Flags = 0x11, .ChannelBits = 64, .Date = 20240502,
                 .Channel = 6, .Security = S::WPA2}),
         Record({.Latitude = "95.0000000", .Longitude = "-73.9833000", .SSID = "linksys", .MAC = "00:0a:1b:2c:3d:4e",
                 .Time = "12:31:00", .Signal = 99, .SNR = 50, .Flags = 0x11, .ChannelBits = 64, .Date = 20240502,
                 .Channel = 6, .Security = S::WPA2}),
         Record({.Latitude = "40.7566000", .Longitude = "-73.9831500", .SSID = "linksys", .MAC = "00:0a:1b:2c:3d:4e",
                 .Time = "08:00:00", .Signal = 30, .SNR = 10, .Flags = 0x11, .ChannelBits = 64, .Date = 20240501,
                 .Channel = 6, .FileIndex = 1, .Security = S::WPA}),
         Record({.Latitude = "-33.8688000", .Longitude = "151.2093000", .SSID = "caf\xc3\xa9 & <bar>",
                 .MAC = "0f:11:22:33:44:55", .Time = "02:10:00", .Signal = 45, .SNR = 20, .Flags = 0x11,
                 .Channel = 36, .FileIndex = 1, .Security = S::WEP}),
         Record({.Latitude = "-33.8690000", .Longitude = "180.0000000", .SSID = "caf\xc3\xa9 & <bar>",
                 .MAC = "0f:11:22:33:44:55", .Time = "02:09:30", .Signal = 10, .SNR = 5, .Flags = 0x11,
                 .Channel = 36, .FileIndex = 1, .Security = S::WEP}),
         Record({.Latitude = "0.0000000", .Longitude = "0.0000000", .SSID = "", .MAC = "00:00:00:00:00:01",
                 .Signal = 80, .SNR = 30, .Date = 20240229, .Security = S::Open}),
         Record({.Latitude = "47.7111183", .Longitude = "-122.4194000", .SSID = "M\xfcller \"Gast\"",
                 .MAC = "0f:06:25:77:0d:1f", .Time = "25:00:00", .Signal = 150, .SNR = 60, .Date = 20240501,
                 .Channel = 11, .Security = S::Unknown}),
         Record({.Latitude = "12.5", .Longitude = "1.5", .SSID = "hidden-ap", .MAC = "00:0e:00:00:00:09",
                 .Signal = 50, .SNR = 20, .Channel = 1, .Security = S::Open})},
        true);
    // FileIndex counts from 0 and the highest one given above is 1, so two names are enough. A
    // record added with index 2 would need a third name.
    survey.FileNames = {"/data/day1.txt", "/data/day2.csv"};
    return survey;
}

// Unticks one access point, so that the golden files also show that an unticked item is neither
// written nor counted as left out. Of the nine records seven are written and one is counted as
// left out under All; the ninth is the unticked one.
SelectorList GoldenList(SurveyData& survey)
{
    // The list is opened from the same survey that is later passed to Build with it, so the two
    // have to be kept together.
    SelectorList list = OpenList(survey);
    // Searching backwards from position 0 can match only at the start of the text. The result is 0
    // for an item whose text begins with 00:0e: and npos for the others, so Checked becomes false
    // for that access point and true for the rest.
    for (SelectorItem& item : list)
        item.Checked = item.Text.rfind("00:0e:", 0) != 0;
    return list;
}

// WiGLE-like records: signed decimal degrees, channels of three bands, every
// security class, dates and times, three files.
SurveyData WigleLikeSurvey()
{
    using S = SecurityClass;
    // Eight records of seven access points. The position texts try the edges of the number rule:
    // -90 with 180 and 90.0 with -180.0 are valid corners, .5 with -.25 is valid without leading
    // digits, and 1.0E-4 is no valid latitude, since exponents are refused (see positions_data).
    // The last record is therefore left out and counted, and the other seven are written under
    // All.
    SurveyData survey = MakeSurvey(
        {Record({.Latitude = "-33.868800", .Longitude = "151.209300", .SSID = "Telstra1234", .MAC = "AA:BB:CC:00:00:01",
                 .Time = "14:34:06", .Signal = 82, .SNR = 33, .Flags = kWepFlag, .Date = 20210719, .Channel = 149,
                 .Security = S::WPA2}),
         Record({.Latitude = "-33.868812", .Longitude = "151.209377", .SSID = "Telstra1234", .MAC = "AA:BB:CC:00:00:01",
                 .Time = "14:35:10", .Signal = 88, .SNR = 39, .Flags = kWepFlag, .Date = 20210719, .Channel = 149,
                 .FileIndex = 1, .Security = S::WPA2}),
         Record({.Latitude = "51.5007", .Longitude = "-0.1246", .SSID = "BTWifi-X", .MAC = "aa:bb:cc:00:00:02",
                 .Time = "09:00:00", .Signal = 60, .SNR = 11, .Date = 20231231, .Channel = 1, .FileIndex = 2,
                 .Security = S::Open}),
         Record({.Latitude = "-90", .Longitude = "180", .SSID = "pole", .MAC = "aa:bb:cc:00:00:03", .Signal = 40,
                 .SNR = 1, .Flags = kWepFlag, .Channel = 37, .Security = S::WPA3}),
         Record({.Latitude = "90.0", .Longitude = "-180.0", .SSID = "north", .MAC = "aa:bb:cc:00:00:04", .Signal = 41,
                 .SNR = 2, .Flags = kWepFlag, .Channel = 13, .Security = S::WEP}),
         Record({.Latitude = "0.0", .Longitude = "0.0", .SSID = "null", .MAC = "aa:bb:cc:00:00:05", .Signal = 20,
                 .SNR = 3, .Flags = kWepFlag, .Channel = 6, .Security = S::WPA}),
         Record({.Latitude = ".5", .Longitude = "-.25", .SSID = "short", .MAC = "aa:bb:cc:00:00:06", .Signal = 5,
                 .SNR = 0, .Date = 20240101, .Security = S::Open}),
         Record({.Latitude = "1.0E-4", .Longitude = "5", .SSID = "exp", .MAC = "aa:bb:cc:00:00:07", .Signal = 5,
                 .Security = S::Open})},
        true);
    // The records above use the indices 0, 1 and 2, one for each name.
    survey.FileNames = {"a.csv", "b.csv.gz", "c.csv"};
    return survey;
}

// Names no byte of which may break a document.
SurveyData HostileSurvey()
{
    // The twenty two-byte letters are 40 bytes. Cut to 39 they end in a lone 0xC3, which makes the
    // whole name invalid UTF-8, so by the rule in xmlText_data every byte of it is then read as
    // Windows-1252. The names with \xe9 and \xc3\x28 are invalid from the start and take the same
    // way.
    const char* const names[] = {
        "a&b",           "<b>bold</b>",      "x]]>y",          "say \"hi\" 'x'",   "\x01\x02\x1f\x7f ctl",
        "caf\xe9",       "\xc3\x28 invalid", "\xef\xbf\xbe\xef\xbf\xbf nonchar", "tab\there",  "cr\rlf\nend",
        "\xf0\x9f\x93\xb6 bars",
        "0123456789012345678901234567890123456789",  // 40 bytes, cut to 39
        "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
        "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9",  // cut inside a character
        "",
        "&amp;&#0;&#x1;",
    };
    // Fifteen names and one odd MAC give sixteen records, each with its own MAC and its own
    // position, so none merges with another in the list.
    std::vector<TSurveyPoint> records;
    int i = 0;
    for (const char* name : names) {
        // The number is written in hexadecimal and padded to two digits, as in a MAC: the eleventh
        // name, with i = 10, gets 0f:00:00:00:00:0a. This works up to i = 255.
        const QByteArray mac = QByteArray("0f:00:00:00:00:") + QByteArray::number(i, 16).rightJustified(2, '0');
        // Steps of an eighth of a degree are exact in binary, so the text has no rounding in it: i
        // = 3 gives 10.3750000. The positions also lie far enough apart for SamePositions to tell
        // them from each other.
        const QByteArray latitude = QByteArray::number(10.0 + i * 0.125, 'f', 7);
        // The values vary with i so that the names meet different styles and folders. The signal
        // runs from 10 to 136, the first channel is 0 and so unknown, the privacy flag is set on
        // odd records, and i % 7 goes through the class values 0 to 6 twice and starts again at 0
        // for the last name. The texts passed as pointers belong to mac and latitude, which live
        // until the end of this round.
        records.push_back(Record({.Latitude = latitude.constData(), .Longitude = "-1.5", .SSID = name,
                                  .MAC = mac.constData(), .Time = "01:02:03", .Signal = 10 + 9 * i,
                                  .SNR = i, .Flags = (i % 2) ? kWepFlag : 0u, .Date = 20040605,
                                  .Channel = static_cast<unsigned>(i),
                                  .Security = static_cast<SecurityClass>(i % 7)}));
        ++i;
    }
    // A MAC text with markup of its own.
    records.push_back(Record({.Latitude = "1", .Longitude = "2", .SSID = "odd mac", .MAC = "<&\">", .Signal = 70}));
    SurveyData survey = MakeSurvey(records, true);
    // File names can be hostile too: the first has a Latin-1 byte and angle brackets, the second
    // an ampersand.
    survey.FileNames = {"caf\xe9/<one>.txt", "two&.txt"};
    return survey;
}

// The survey of a source and its list; false when the source is not here.
bool MakeSource(Source source, SurveyData& survey, SelectorList& list)
{
    // The scanner and drives-past sources are read from text and fill both the survey and the list
    // in OpenSurvey. The other two are made in memory, and their list is opened from the finished
    // survey. When the result is false, survey and list must not be used; the callers skip the
    // row.
    switch (source) {
    case Source::ScannerSample:
    case Source::DrivesPast: {
        // The drives past are access points with estimated areas.
        const bool sample = source == Source::ScannerSample;
        // The sample lies in the shared fixtures and the drives past in the test data of this
        // project, so one can be there without the other.
        const QString path = sample ? QStringLiteral(BRISOLDE_SHARED_FIXTURES "/survey-sample.txt")
                                    : QStringLiteral(BRISOLDE_TEST_DATA "/export/survey-estimated.txt");
        const QByteArray bytes = ReadTestFile(path);
        // ReadTestFile reports a failure in the text it returns, not by an empty array, so the
        // text has to be looked at before it is parsed as a survey.
        if (bytes.startsWith("<cannot read"))
            return false;
        // OpenSurvey returns -1 when it has read the whole text, so any other value counts as a
        // failure here.
        if (OpenSurvey(survey, list, bytes.toStdString(), PointSelection::All) != -1)
            return false;
        // Has to come after OpenSurvey, since it goes by the PointCount, the HasExtendedFields and
        // the records which that call has put into the survey. Without it the exports would lack
        // the channel and security that the scanner's bits and flags tell.
        FillScannerFields(survey);
        // The bare name is used because the directory differs from one checkout to the next.
        survey.FileNames = {QFileInfo(path).fileName().toStdString()};
        return true;
    }
    case Source::WigleLike:
        survey = WigleLikeSurvey();
        list = OpenList(survey);
        return true;
    case Source::HostileNames:
        survey = HostileSurvey();
        list = OpenList(survey);
        return true;
    }
    // Not reached for a named value of Source, because each case returns. It gives the function a
    // result on the remaining path and treats a value added to the enum without a case as a
    // missing source.
    return false;
}

// The one way by which the tests get the bytes of a map file without saving it. The conversion
// goes by the length of the string, so the NUL bytes of a KMZ survive. Callers that want the
// counts pass a result; for the others the null pointer is handed on.
QByteArray Build(SurveyData& survey, const SelectorList& list, const ExportOptions& options,
                 MapFileResult* result = nullptr)
{
    return QByteArray::fromStdString(BuildMapFile(survey, list, options, result));
}

// The positions a file of ours holds, as its text says.
QList<Position> WrittenPositions(const QByteArray& file, bool kml)
{
    // The KML pattern takes a coordinates element with exactly one pair in it. The ring of an
    // estimated area has many pairs, so a further comma follows where the pattern wants the
    // closing tag, and the ring is not taken for a point.
    static const QRegularExpression kmlPoint(QStringLiteral("<coordinates>([^,<]+),([^,<]+)</coordinates>"));
    static const QRegularExpression gpxPoint(QStringLiteral("<wpt lat=\"([^\"]+)\" lon=\"([^\"]+)\">"));
    QList<Position> positions;
    auto it = (kml ? kmlPoint : gpxPoint).globalMatch(QString::fromUtf8(file));
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const double a = m.captured(1).toDouble();
        const double b = m.captured(2).toDouble();
        // KML writes longitude first and GPX latitude first, while Position is longitude,
        // latitude. So a GPX waypoint with lat 1 and lon 2 is captured as a = 1, b = 2 and stored
        // as {2, 1}.
        positions << (kml ? Position{a, b} : Position{b, a});
    }
    return positions;
}

// The positions of a GeoJSON file of ours.
QList<Position> GeoJsonPositions(const QByteArray& file)
{
    // GeoJSON gives longitude first, which is already the order of Position, so nothing is swapped
    // here.
    static const QRegularExpression point(QStringLiteral("\"coordinates\":\\[([^,\\]]+),([^\\]]+)\\]"));
    QList<Position> positions;
    for (auto it = point.globalMatch(QString::fromUtf8(file)); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        positions << Position{m.captured(1).toDouble(), m.captured(2).toDouble()};
    }
    return positions;
}

// The members of a zip archive in their order, read with libzip; nothing
// when it cannot read the archive.
QList<std::pair<QByteArray, QByteArray>> ZipMembers(const QByteArray& archive)
{
    QList<std::pair<QByteArray, QByteArray>> members;
    zip_error_t error;
    zip_error_init(&error);
    // The 0 before the error tells libzip not to free the buffer: the bytes stay the property of
    // the archive argument, which has to outlive the zip. ZIP_CHECKCONS makes the opening fail
    // when the directory and the local headers do not agree, so a badly built archive shows up as
    // an empty list.
    zip_source_t* const source =
        zip_source_buffer_create(archive.constData(), static_cast<zip_uint64_t>(archive.size()), 0, &error);
    zip_t* const zip = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
    zip_error_fini(&error);
    if (!zip) {
        // zip_open_from_source takes over the source only when it succeeds, so after a failure it
        // has to be freed here. The call does nothing when the source itself could not be made and
        // is null.
        zip_source_free(source);
        return members;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t stat;
        // The stat comes first because it gives the uncompressed size that the buffer below needs.
        // When it fails the entry is not opened, and the null file ends the loop.
        zip_file_t* const file = zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &stat) == 0
                                     ? zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0)
                                     : nullptr;
        if (!file)
            break;
        QByteArray bytes(static_cast<qsizetype>(stat.size), '\0');
        const zip_int64_t read = zip_fread(file, bytes.data(), stat.size);
        zip_fclose(file);
        // A short or failed read ends the loop and leaves this member out. The caller then sees a
        // list that is too short, and its comparison of the names fails.
        if (read != static_cast<zip_int64_t>(stat.size))
            break;
        // The name in stat belongs to the zip and goes with it, so it is copied into a QByteArray
        // before zip_discard.
        members.push_back({QByteArray(stat.name), bytes});
    }
    // Closes the archive without writing anything back. It also frees the source, which the zip
    // has owned since it was opened.
    zip_discard(zip);
    return members;
}

// How each member of an archive would be extracted: "unix 100644" for a
// regular file of mode 0644 made on a Unix system.
QByteArrayList ZipMemberModes(const QByteArray& archive)
{
    QByteArrayList modes;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* const source =
        zip_source_buffer_create(archive.constData(), static_cast<zip_uint64_t>(archive.size()), 0, &error);
    // Opened in the same way as in ZipMembers, with the same ownership: the archive's bytes are
    // borrowed, and the source is freed by hand only when the opening fails.
    zip_t* const zip = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
    zip_error_fini(&error);
    if (!zip) {
        zip_source_free(source);
        return modes;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        // A member whose attributes cannot be read ends the loop, so the list comes out shorter
        // than the member list it is compared with.
        if (zip_file_get_external_attributes(zip, static_cast<zip_uint64_t>(i), 0, &system, &attributes) != 0)
            break;
        // For members made on Unix the upper 16 bits of the attributes hold the file mode. An
        // attribute value of 0x81A40000 gives 0x81A4 after the shift, which is 100644 in octal: a
        // regular file (100000) with mode 0644.
        modes << (system == ZIP_OPSYS_UNIX ? "unix " : "system " + QByteArray::number(system) + " ")
                     + QByteArray::number(attributes >> 16, 8);
    }
    zip_discard(zip);
    return modes;
}

// The document of a KMZ archive; empty when it has none.
QByteArray KmzDocument(const QByteArray& archive)
{
    // The document has to be the first member. One that comes later counts as none, so the
    // callers' checks for an empty result also keep the order of the archive.
    const auto members = ZipMembers(archive);
    return members.isEmpty() || members.front().first != "doc.kml" ? QByteArray() : members.front().second;
}

// Each step runs only if the one before succeeded, and a write error makes write return -1, which
// is never the size. The flush brings a late error into the result; the file is closed on return,
// so a program started afterwards can read all of it.
bool WriteTestFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

// The records of a CSV text (RFC 4180 quoting).
QList<QStringList> ParseCsv(const QString& text)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // Inside quotes a doubled quote stands for one quote. For "a ""b""" the first of each
            // pair is added to the field and the second skipped by the extra step of i, while the
            // single quote at the end closes the field. The length is tested first, so a quote at
            // the very end of the text is not read past.
            if (c == QLatin1Char('"') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                // Only the quoting ends here. The field goes on until the comma or line end, so an
                // empty quoted field still becomes a field of its own.
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            row << field;
            field.clear();
        } else if (c == QLatin1Char('\n')) {
            // A line end closes the field and the record. A blank line therefore gives a record
            // with one empty field, which is shorter than the callers' columns.
            row << field;
            field.clear();
            rows << row;
            row.clear();
        } else if (c != QLatin1Char('\r')) {
            // A carriage return outside quotes is dropped, so lines that end in CR LF read like
            // those that end in LF; inside quotes it is kept as part of the value.
            field += c;
        }
    }
    // The last record counts even when the text does not end in a line break. After a final line
    // break both are empty, and no extra record is made.
    if (!field.isEmpty() || !row.isEmpty())
        rows << (row << field);
    return rows;
}

// Compares as sets with repeats, to within 1e-6 degrees.
bool SamePositions(QList<Position> read, QList<Position> written, QString& why)
{
    // Both lists are copies, so they can be sorted without changing the caller's order. The sizes
    // are compared first because the loop below indexes both lists by the size of the first.
    if (read.size() != written.size()) {
        why = QStringLiteral("read %1 points, wrote %2").arg(read.size()).arg(written.size());
        return false;
    }
    std::sort(read.begin(), read.end());
    std::sort(written.begin(), written.end());
    for (qsizetype i = 0; i < read.size(); ++i) {
        // The limit has to be wider than the rounding of the readers: six decimals are off by up
        // to 5e-7, which is within 1e-6. The differences are taken pair by pair after sorting, so
        // a repeated position has to occur equally often on both sides.
        if (std::fabs(read[i].first - written[i].first) > 1e-6 || std::fabs(read[i].second - written[i].second) > 1e-6) {
            why = QStringLiteral("read %1,%2, wrote %3,%4")
                      .arg(read[i].first, 0, 'f', 9)
                      .arg(read[i].second, 0, 'f', 9)
                      .arg(written[i].first, 0, 'f', 9)
                      .arg(written[i].second, 0, 'f', 9);
            return false;
        }
    }
    return true;
}

// Indexed by the selection number that the tests pass to Options, from 0 to 4, so the order of the
// names matters.
const char* const kSelectionNames[] = {"All", "First", "Strongest", "Best SNR", "Estimated"};

// KMZ is in the list because its doc.kml is text, and the tests that loop over these formats
// unpack it before they look at it.
const std::pair<OutputFormat, const char*> kTextFormats[] = {
    {OutputFormat::Kml, "KML"}, {OutputFormat::Gpx, "GPX"}, {OutputFormat::GeoJson, "GeoJSON"}, {OutputFormat::Kmz, "KMZ"}};
// Indexed by the value of Source, so the names must stay in the order of that enum; a value added
// there needs a name here.
const char* const kSourceNames[] = {"scanner sample", "WiGLE-like", "hostile names", "drives past"};

}  // namespace

// Qt Test finds the slots through the meta-object that moc makes for this class. It runs a private
// slot as a test, and takes a slot with the same name and _data at the end as the one that fills
// its rows, so the two have to be renamed together.
class TestXmlFormats : public QObject {
    Q_OBJECT

private slots:
    void goldenFiles_data();
    void goldenFiles();
    void xmlText_data();
    void xmlText();
    void jsonText_data();
    void jsonText();
    void positions_data();
    void positions();
    void geoJsonCoordinates_data();
    void geoJsonCoordinates();
    void names_data();
    void names();
    void unknownValuesLeftOut_data();
    void unknownValuesLeftOut();
    void kmlAccessPointInOneFolder_data();
    void kmlAccessPointInOneFolder();
    void gpxTimeAndSymbol_data();
    void gpxTimeAndSymbol();
    void oneDateAndTimeRule_data();
    void oneDateAndTimeRule();
    void kmlStyles_data();
    void kmlStyles();
    void validAgainstSchemas_data();
    void validAgainstSchemas();
    void realReadersReadWhatWeWrote_data();
    void realReadersReadWhatWeWrote();
    void kmlDeclaresEveryField_data();
    void kmlDeclaresEveryField();
    void kmzHoldsTheKmlAndItsIcons_data();
    void kmzHoldsTheKmlAndItsIcons();
    void kmzSaveFaultKeepsTheOldFile_data();
    void kmzSaveFaultKeepsTheOldFile();
    void documentDeflatedTheSameHoweverCut_data();
    void documentDeflatedTheSameHoweverCut();
};

void TestXmlFormats::goldenFiles_data()
{
    QTest::addColumn<ExportOptions>("options");
    QTest::addColumn<QString>("golden");
    QTest::addColumn<int>("observations");
    QTest::addColumn<int>("accessPoints");
    QTest::addColumn<int>("leftOut");

    // KMZ has no golden file. Its document is derived from the KML of the same options in
    // kmzHoldsTheKmlAndItsIcons, so a change to the KML format is seen there too.
    const std::pair<OutputFormat, const char*> formats[] = {
        {OutputFormat::Kml, "kml"}, {OutputFormat::Gpx, "gpx"}, {OutputFormat::GeoJson, "geojson"}};
    for (const auto& [format, extension] : formats) {
        const QString ext = QLatin1String(extension);
        // Nine records less the unticked one and less the one at latitude 95 are seven written,
        // and these belong to four access points.
        QTest::addRow("%s, All, every option", extension)
            << Options(format, 0, {"channel", "ssid", "mac", "wep", "color", "size"}, 2, kRed)
            << "xml-all." + ext << 7 << 4 << 1;
        // First writes one observation for each of the four ticked access points. The earliest
        // observation of linksys, on 1 May, has a valid position, so nothing is left out.
        QTest::addRow("%s, First, SSID only, no size", extension)
            << Options(format, 1, {"ssid"}, -1, kGreen) << "xml-first." + ext << 4 << 4 << 0;
        // The strongest observation of linksys is the one at latitude 95. It is counted as left
        // out and no weaker one takes its place, so three access points remain.
        QTest::addRow("%s, Strongest, channel, MAC, WEP, colour code", extension)
            << Options(format, 2, {"channel", "mac", "wep", "color"}, 5, kBlue) << "xml-strongest." + ext << 3 << 3
            << 1;
        // The same record also has the best SNR of linksys, so the counts are those of Strongest,
        // though the written observations may differ for other surveys.
        QTest::addRow("%s, Best SNR, SSID and size code", extension)
            << Options(format, 3, {"ssid", "size"}, 0, kYellow) << "xml-best-snr." + ext << 3 << 3 << 1;
    }
}

// Whole files, byte for byte, and what the export says it wrote.
void TestXmlFormats::goldenFiles()
{
    QFETCH(ExportOptions, options);
    QFETCH(QString, golden);
    QFETCH(int, observations);
    QFETCH(int, accessPoints);
    QFETCH(int, leftOut);

    SurveyData survey = GoldenSurvey();
    const SelectorList list = GoldenList(survey);
    MapFileResult result;
    // The comparison below takes the bytes as they are, so a change in an indent, a line end or
    // the order of fields fails here as much as a wrong value does.
    const QByteArray actual = Build(survey, list, options, &result);
    QCOMPARE(actual, GoldenFile(golden, actual));
    // QCOMPARE wants the same type on both sides, hence the casts from the int columns to qint64.
    QCOMPARE(result.ObservationsWritten, qint64(observations));
    QCOMPARE(result.AccessPointsWritten, qint64(accessPoints));
    QCOMPARE(result.LeftOutWithoutPosition, qint64(leftOut));
    QVERIFY(!result.SinkFailed);
}

void TestXmlFormats::xmlText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("text");

    // Each row gives the bytes of a name and the text that must stand in the file for them. The
    // results are written as bytes, so \xef\xbf\xbd is U+FFFD, the replacement character.
    QTest::newRow("plain") << QByteArray("linksys 6") << QByteArray("linksys 6");
    QTest::newRow("markup characters") << QByteArray("a&b<c>d\"e'f") << QByteArray("a&amp;b&lt;c&gt;d&quot;e&apos;f");
    // XML does not allow the sequence ]]> in ordinary text, which is why > is escaped wherever it
    // stands.
    QTest::newRow("end of a CDATA section") << QByteArray("x]]>y") << QByteArray("x]]&gt;y");
    QTest::newRow("entity text stays text") << QByteArray("&amp;&#0;") << QByteArray("&amp;amp;&amp;#0;");
    // An XML reader turns a raw carriage return into a line feed, so it survives only as a
    // character reference. TAB and LF are kept by the reader within an element and need none.
    QTest::newRow("TAB and LF kept, CR as a reference") << QByteArray("a\tb\nc\rd") << QByteArray("a\tb\nc&#13;d");
    // XML 1.0 has no way to write these control characters, not even as a reference, so they are
    // replaced. DEL (0x7F) is allowed and stays. The length is given with the bytes.
    QTest::newRow("control bytes") << QByteArray("\x01x\x1f\x7f", 4) << QByteArray("\xef\xbf\xbdx\xef\xbf\xbd\x7f");
    // The length is needed because a NUL would end the text otherwise. The result is split into
    // two literals because b is a hexadecimal digit and would be read as part of the escape before
    // it.
    QTest::newRow("NUL") << QByteArray("a\0b", 3) << QByteArray("a\xef\xbf\xbd" "b");
    QTest::newRow("valid UTF-8 as it is") << QByteArray("caf\xc3\xa9 \xf0\x9f\x93\xb6")
                                          << QByteArray("caf\xc3\xa9 \xf0\x9f\x93\xb6");
    // Both are valid UTF-8 but are not characters that XML allows, so decoding alone does not
    // catch them.
    QTest::newRow("U+FFFE and U+FFFF") << QByteArray("\xef\xbf\xbe\xef\xbf\xbf")
                                       << QByteArray("\xef\xbf\xbd\xef\xbf\xbd");
    QTest::newRow("Windows-1252 letter") << QByteArray("caf\xe9") << QByteArray("caf\xc3\xa9");
    // The first two bytes would be one letter in UTF-8, but the lone 0xC3 at the end makes the
    // whole text invalid. The rule is then applied to every byte: 0xC3 becomes C3 83, 0xA9 becomes
    // C2 A9, and 0xC3 becomes C3 83 again. A text is never read half in one way and half in the
    // other.
    QTest::newRow("invalid UTF-8: every byte Windows-1252") << QByteArray("\xc3\xa9\xc3")
                                                            << QByteArray("\xc3\x83\xc2\xa9\xc3\x83");
    // No C1 control: a reader would show it raw or, for U+0085, break the line.
    QTest::newRow("0x80 to 0x9F as the code page maps them") << QByteArray("Caf\xe9 \x93Gast\x94\x85 \x80")
                                                             << QByteArray("Caf\xc3\xa9 \xe2\x80\x9cGast\xe2\x80\x9d"
                                                                           "\xe2\x80\xa6 \xe2\x82\xac");
    // Windows-1252 gives these five bytes no character, so they get the replacement character and
    // not the C1 control of the same number.
    QTest::newRow("undefined in the code page") << QByteArray("\x81\x8d\x8f\x90\x9d")
                                                << QByteArray("\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"
                                                              "\xef\xbf\xbd");
    QTest::newRow("Windows-1252 with markup and control") << QByteArray("\xff<\x02")
                                                          << QByteArray("\xc3\xbf&lt;\xef\xbf\xbd");
    // A quote grows from one byte to six, so six of them need 36 bytes. A writer that asked for
    // less room than that would fail in this row.
    QTest::newRow("six quotes at the bound") << QByteArray("\"\"\"\"\"\"")
                                             << QByteArray("&quot;&quot;&quot;&quot;&quot;&quot;");
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

// Through a chunk writer, so that the room asked for is checked.
static QByteArray ByTextRule(void (*put)(ChunkWriter&, std::string_view), const QByteArray& bytes)
{
    // Gathers what the chunk writer hands on. It accepts everything, so a refusal can only come
    // from the writer itself.
    class Collect final : public ByteSink {
    public:
        QByteArray Bytes;
        bool Put(std::string_view b) override
        {
            Bytes.append(b.data(), static_cast<qsizetype>(b.size()));
            return true;
        }
    } sink;
    ChunkWriter out(sink, 64);
    // The size is passed along with the pointer because some rows hold NUL bytes, at which a view
    // made from the pointer alone would end.
    put(out, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    // Finish has to run before sink.Bytes is read, since the writer may still hold the last bytes
    // until then. A failed Finish gives a text that no row expects, so it fails the comparison
    // instead of passing as a short result.
    return out.Finish() ? sink.Bytes : QByteArray("<refused>");
}

void TestXmlFormats::xmlText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, text);
    QCOMPARE(ByTextRule(PutXmlText, bytes), text);
}

void TestXmlFormats::jsonText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("text");

    // The characters &, < and > are valid in JSON as they are. Written as escapes they cannot end
    // a script element or start an entity when the JSON is put into a web page, and a JSON reader
    // gets the same characters back.
    QTest::newRow("markup for a web page's script") << QByteArray("a&b</script>'d")
                                                    << QByteArray("a\\u0026b\\u003c/script\\u003e'd");
    QTest::newRow("quote and backslash") << QByteArray("say \"hi\" \\o/") << QByteArray("say \\\"hi\\\" \\\\o/");
    // These five controls have short forms in JSON. The other ones below 0x20 take the form with
    // four hexadecimal digits, as the next row tests.
    QTest::newRow("short escapes") << QByteArray("a\bb\tc\nd\fe\rf") << QByteArray("a\\bb\\tc\\nd\\fe\\rf");
    // JSON forbids raw control characters below 0x20 but has an escape for them, so unlike in XML
    // none is lost. DEL is not among those and stays.
    QTest::newRow("other controls as \\u00XX, DEL as it is")
        << QByteArray("\x01x\x1f\x7f", 4) << QByteArray("\\u0001x\\u001f\x7f");
    QTest::newRow("NUL") << QByteArray("a\0b", 3) << QByteArray("a\\u0000b");
    QTest::newRow("valid UTF-8 as it is") << QByteArray("caf\xc3\xa9 \xf0\x9f\x93\xb6")
                                          << QByteArray("caf\xc3\xa9 \xf0\x9f\x93\xb6");
    // Both are valid in JSON, but older JavaScript takes them for line ends inside a string
    // literal. The bytes are split into several literals so that the b is not read as part of the
    // escape.
    QTest::newRow("line and paragraph separators") << QByteArray("a\xe2\x80\xa8" "b\xe2\x80\xa9")
                                                   << QByteArray("a\\u2028b\\u2029");
    // The last 0xC3 is followed by a quote and not by a continuation byte, so the whole text is
    // read as Windows-1252. The quote still gets its backslash after that.
    QTest::newRow("invalid UTF-8: every byte Windows-1252") << QByteArray("\xc3\xa9\xc3\"")
                                                            << QByteArray("\xc3\x83\xc2\xa9\xc3\x83\\\"");
    QTest::newRow("Windows-1252 with a control") << QByteArray("M\xfcller\x02\x80")
                                                 << QByteArray("M\xc3\xbcller\\u0002\xe2\x82\xac");
    // A control character becomes six bytes, the most that one byte can grow to here, so the six
    // of them need 36.
    QTest::newRow("six controls at the bound") << QByteArray("\x1f\x1f\x1f\x1f\x1f\x1f")
                                               << QByteArray("\\u001f\\u001f\\u001f\\u001f\\u001f\\u001f");
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestXmlFormats::jsonText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, text);
    QCOMPARE(ByTextRule(PutJsonText, bytes), text);
}

void TestXmlFormats::positions_data()
{
    QTest::addColumn<QByteArray>("latitude");
    QTest::addColumn<QByteArray>("longitude");
    QTest::addColumn<bool>("written");
    QTest::addColumn<QByteArray>("gpxLongitude");

    // A valid text has an optional minus, digits and at most one point, with a digit after the
    // point if there is one. So .5 passes while 12., a lone point, a lone minus, a plus sign and
    // an exponent do not. The value must also lie within 90 and 180 degrees, both ends included.
    QTest::newRow("0,0 is a position") << QByteArray("0.0000000") << QByteArray("0.0000000") << true
                                       << QByteArray("0.0000000");
    // The text is kept as it was given: -90 gets no decimals and -180.0 keeps the one it has.
    QTest::newRow("the corners") << QByteArray("-90") << QByteArray("-180.0") << true << QByteArray("-180.0");
    // The GPX schema allows longitudes from -180 up to but not including 180, so 180 is written as
    // -180, the same meridian. The number of decimals stays, and KML keeps 180.0000.
    QTest::newRow("longitude 180 is -180 in GPX") << QByteArray("90.0") << QByteArray("180.0000") << true
                                                  << QByteArray("-180.0000");
    QTest::newRow("no digits after the point: no number") << QByteArray("12.") << QByteArray("5") << false
                                                          << QByteArray();
    QTest::newRow("no digits before the point") << QByteArray(".5") << QByteArray("-.25") << true
                                                << QByteArray("-.25");
    // One unit in the seventh decimal is enough to be out of range, so the limit has to be
    // compared without rounding.
    QTest::newRow("latitude beyond 90") << QByteArray("90.0000001") << QByteArray("0") << false << QByteArray();
    QTest::newRow("longitude beyond 180") << QByteArray("0") << QByteArray("-180.5") << false << QByteArray();
    QTest::newRow("two points") << QByteArray("1.2.3") << QByteArray("0") << false << QByteArray();
    QTest::newRow("a point alone") << QByteArray(".") << QByteArray("0") << false << QByteArray();
    QTest::newRow("empty") << QByteArray() << QByteArray("1") << false << QByteArray();
    QTest::newRow("a minus alone") << QByteArray("1") << QByteArray("-") << false << QByteArray();
    QTest::newRow("plus sign") << QByteArray("+1") << QByteArray("1") << false << QByteArray();
    QTest::newRow("exponent") << QByteArray("1.0E-4") << QByteArray("1") << false << QByteArray();
    QTest::newRow("text") << QByteArray("N 1") << QByteArray("1") << false << QByteArray();
}

// Coordinates are written as the record's text; a record without a valid
// position is left out of both formats and counted.
void TestXmlFormats::positions()
{
    QFETCH(QByteArray, latitude);
    QFETCH(QByteArray, longitude);
    QFETCH(bool, written);
    QFETCH(QByteArray, gpxLongitude);

    // The survey holds a single record, so the counts can only be 0 or 1 and the message has its
    // singular form.
    SurveyData survey = MakeSurvey({Record({.Latitude = latitude.constData(), .Longitude = longitude.constData(),
                                            .SSID = "net", .MAC = "0a:01"})},
                                   true);
    const SelectorList list = OpenList(survey);
    for (const OutputFormat format : {OutputFormat::Kml, OutputFormat::Gpx}) {
        // A fresh result for each format, so that the counts of KML cannot add to those of GPX.
        MapFileResult result;
        const QByteArray file = Build(survey, list, Options(format, 0), &result);
        QCOMPARE(result.ObservationsWritten, qint64(written ? 1 : 0));
        QCOMPARE(result.LeftOutWithoutPosition, qint64(written ? 0 : 1));
        QCOMPARE(result.AccessPointsWritten, qint64(written ? 1 : 0));
        QCOMPARE(LeftOutMessage(result),
                 written ? std::string() : std::string("1 observation without a valid position left out"));
        // The test asks for equality with written and not for plain presence, so a refused record
        // must not leave its coordinates in the file either. KML is compared with the original
        // longitude, GPX with the column that has 180 turned into -180.
        if (format == OutputFormat::Kml)
            QCOMPARE(file.contains("<coordinates>" + longitude + ',' + latitude + "</coordinates>"), written);
        else
            QCOMPARE(file.contains("<wpt lat=\"" + latitude + "\" lon=\"" + gpxLongitude + "\">"), written);
    }
}

void TestXmlFormats::geoJsonCoordinates_data()
{
    QTest::addColumn<QByteArray>("latitude");
    QTest::addColumn<QByteArray>("longitude");
    QTest::addColumn<QByteArray>("coordinates");

    // GeoJSON coordinates are numbers with at most seven decimals, longitude first. Trailing zeros
    // go, so 40.7564200 becomes 40.75642.
    QTest::newRow("trailing zeros dropped") << QByteArray("40.7564200") << QByteArray("-73.9834100")
                                            << QByteArray("[-73.98341,40.75642]");
    // A minus before zero is dropped, and whole degrees lose their decimal point. JSON has no
    // number that begins with a point, so the next row expects a 0 to be put before it.
    QTest::newRow("whole degrees, 0 without a sign") << QByteArray("-0.0000000") << QByteArray("180")
                                                     << QByteArray("[180,0]");
    QTest::newRow("no digit before or after the point") << QByteArray(".5") << QByteArray("-.25")
                                                        << QByteArray("[-0.25,0.5]");
    // 12.3456789 is followed by 49. The first dropped digit decides, and 4 rounds down; rounding
    // 49 to 5 first and then up would give a wrong result.
    QTest::newRow("eighth decimal 4 rounds down") << QByteArray("12.345678949") << QByteArray("1")
                                                  << QByteArray("[1,12.3456789]");
    // 12.3456789 followed by 5 goes up to 12.3456790, of which the last zero is dropped. The
    // longitude goes from -0.00000005 to -0.0000001, away from zero and not up towards it.
    QTest::newRow("a half rounds away from zero") << QByteArray("12.34567895") << QByteArray("-0.00000005")
                                                  << QByteArray("[-0.0000001,12.345679]");
    // Less than half a unit of the seventh decimal leaves nothing, and the minus has to go along
    // with the digits.
    QTest::newRow("below half a unit is 0") << QByteArray("0.00000004999") << QByteArray("-0.00000004")
                                            << QByteArray("[0,0]");
    // The carry runs through all the nines: 89.9999999 followed by 5 becomes 90, and 179.9999999
    // followed by 51 becomes 180. The result reaches the limit but does not pass it.
    QTest::newRow("carry into the degrees") << QByteArray("-89.99999995") << QByteArray("179.999999951")
                                            << QByteArray("[180,-90]");
}

// Rounded from the digits of the text, never through a double.
void TestXmlFormats::geoJsonCoordinates()
{
    QFETCH(QByteArray, latitude);
    QFETCH(QByteArray, longitude);
    QFETCH(QByteArray, coordinates);

    SurveyData survey = MakeSurvey({Record({.Latitude = latitude.constData(), .Longitude = longitude.constData(),
                                            .SSID = "net", .MAC = "0a:01"})},
                                   true);
    const SelectorList list = OpenList(survey);
    const QByteArray file = Build(survey, list, Options(OutputFormat::GeoJson, 0));
    // The closing brace belongs to the geometry, so the match covers the whole pair and nothing
    // can follow the latitude unnoticed.
    QVERIFY2(file.contains("\"coordinates\":" + coordinates + "}"), file.constData());
}

void TestXmlFormats::names_data()
{
    QTest::addColumn<bool>("extended");
    QTest::addColumn<QByteArray>("ssid");
    QTest::addColumn<int>("channel");
    QTest::addColumn<ExportOptions>("options");
    QTest::addColumn<QByteArray>("name");

    const QByteArray ssid("cafe,free");
    // The format given here does not matter, since names() sets it for each round. Selection 1 is
    // First, which for a single record writes that record.
    const auto o = [](std::initializer_list<std::string_view> on) { return Options(OutputFormat::Kml, 1, on); };
    QTest::newRow("every part, no comma rule") << true << ssid << 6 << o({"channel", "ssid", "mac"})
                                               << QByteArray("6 cafe,free 00:0a:1b:2c:3d:4e");
    QTest::newRow("SSID only") << true << ssid << 6 << o({"ssid"}) << QByteArray("cafe,free");
    QTest::newRow("channel and MAC") << true << ssid << 149 << o({"channel", "mac"})
                                     << QByteArray("149 00:0a:1b:2c:3d:4e");
    // The parts stand in the fixed order channel, SSID, MAC with a blank between them, and a part
    // without a value takes its blank along. When no part is left the MAC is the name, so no
    // placemark is without one.
    QTest::newRow("channel only") << true << ssid << 6 << o({"channel"}) << QByteArray("6");
    QTest::newRow("no part: the MAC") << true << ssid << 6 << o({}) << QByteArray("00:0a:1b:2c:3d:4e");
    QTest::newRow("empty SSID left out") << true << QByteArray() << 6 << o({"channel", "ssid"}) << QByteArray("6");
    QTest::newRow("empty SSID only: the MAC") << true << QByteArray() << 6 << o({"ssid"})
                                              << QByteArray("00:0a:1b:2c:3d:4e");
    // Channel 0 means unknown and is left out of the name, as an empty SSID is.
    QTest::newRow("unknown channel left out") << true << ssid << 0 << o({"channel", "ssid"}) << ssid;
    // The record has channel 6, but a survey without the extended fields does not have channels at
    // all, so the value is not used.
    QTest::newRow("no extended fields: no channel") << false << ssid << 6 << o({"channel", "ssid", "mac"})
                                                    << QByteArray("cafe,free 00:0a:1b:2c:3d:4e");
    QTest::newRow("markup in the SSID") << true << QByteArray("<a&b>") << 6 << o({"ssid"})
                                        << QByteArray("&lt;a&amp;b&gt;");
}

// The same name in both formats.
void TestXmlFormats::names()
{
    QFETCH(bool, extended);
    QFETCH(QByteArray, ssid);
    QFETCH(int, channel);
    QFETCH(ExportOptions, options);
    QFETCH(QByteArray, name);

    SurveyData survey = MakeSurvey({Record({.Latitude = "1", .Longitude = "2", .SSID = ssid.constData(),
                                            .MAC = "00:0a:1b:2c:3d:4e", .Channel = static_cast<unsigned>(channel)})},
                                   extended);
    const SelectorList list = OpenList(survey);
    for (const OutputFormat format : {OutputFormat::Kml, OutputFormat::Gpx}) {
        // QFETCH made a copy of the row's options, so the format can be changed here without an
        // effect on the row.
        options.OutputFormat = format;
        const QByteArray file = Build(survey, list, options);
        // The indent tells the name of a placemark from that of a folder: in KML a folder's name
        // is indented by four blanks and a placemark's by six.
        const QByteArray indent = format == OutputFormat::Kml ? "      <name>" : "    <name>";
        QVERIFY2(file.contains(indent + name + "</name>\n"), file.constData());
    }
}

void TestXmlFormats::unknownValuesLeftOut_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("snr");
    QTest::addColumn<int>("measured");  // -1: as the scanner's reader marks them
    QTest::addColumn<QByteArray>("details");
    QTest::addColumn<QByteArray>("fields");  // GeoJSON's after the security

    // A signal of 94 is written as -55 dBm, which is 149 lower. The SNR is written as it is.
    QTest::newRow("scanner, full reading") << 94 << 45 << -1 << QByteArray("\nSignal: -55 dBm\nSNR: 45 dB")
                                           << QByteArray(",\"signal_dbm\":-55,\"snr_db\":45");
    QTest::newRow("scanner, no reading") << 0 << 0 << -1 << QByteArray() << QByteArray();
    // One of the two can be known without the other: signal 0 is left out while the SNR of 76 is
    // kept.
    QTest::newRow("scanner, one number [ 76 ]") << 0 << 76 << -1 << QByteArray("\nSNR: 76 dB")
                                                << QByteArray(",\"snr_db\":76");
    // The record has an SNR of 45, but only the signal is marked as measured, so the SNR is not
    // written. The mark decides here, not whether the number is zero.
    QTest::newRow("WiGLE: a signal, no noise") << 94 << 45 << int(kMeasuredSignal)
                                               << QByteArray("\nSignal: -55 dBm") << QByteArray(",\"signal_dbm\":-55");
    QTest::newRow("WiGLE without RSSI") << 49 << 0 << 0 << QByteArray() << QByteArray();
}

// Only what the survey measured is described, in every format, and given
// as a field (KML has no SNR field).
void TestXmlFormats::unknownValuesLeftOut()
{
    QFETCH(int, signal);
    QFETCH(int, snr);
    QFETCH(int, measured);
    QFETCH(QByteArray, details);
    QFETCH(QByteArray, fields);

    SurveyData survey = MakeSurvey({Record({.Latitude = "1", .Longitude = "2", .SSID = "net",
                                            .MAC = "00:0a:1b:2c:3d:4e", .Time = "10:00:00", .Signal = signal,
                                            .SNR = snr, .Security = SecurityClass::WPA2, .Measured = measured})},
                                   true);
    const SelectorList list = OpenList(survey);
    for (const OutputFormat format : {OutputFormat::Kml, OutputFormat::Gpx}) {
        const QByteArray file = Build(survey, list, Options(format, 0, {"ssid"}));
        // The text runs from the security to the opening bracket of the next tag, so a line for an
        // unmeasured value between them, or one after the time, makes the match fail.
        const QByteArray description = "Security: WPA2" + details + "\nTime: 10:00:00<";
        QVERIFY2(file.contains(description), file.constData());
        if (format == OutputFormat::Kml) {
            // The GeoJSON column also tells whether KML has a signal field. Since the record has
            // no date there is no time field, so without a signal the security is the last field,
            // and the pattern below checks that nothing stands after it.
            QCOMPARE(file.contains("<SimpleData name=\"signal_dbm\">-55</SimpleData>"), fields.contains("signal"));
            static const QRegularExpression securityLast(
                QStringLiteral("<SimpleData name=\"security\">WPA2</SimpleData>\\s*</SchemaData></ExtendedData>"));
            QCOMPARE(securityLast.match(QString::fromUtf8(file)).hasMatch(), !fields.contains("signal"));
        }
    }
    // No date: no time either.
    const QByteArray geoJson = Build(survey, list, Options(OutputFormat::GeoJson, 0));
    // The match ends with the closing brackets of the feature and of the whole file, so a further
    // property after the expected ones fails.
    QVERIFY2(geoJson.contains("\"security\":\"WPA2\"" + fields + "}}\n]}\n"), geoJson.constData());
}

void TestXmlFormats::kmlAccessPointInOneFolder_data()
{
    // A strength of 99 is a mark for the test: kmlAccessPointInOneFolder gives that observation
    // the latitude 95, so it is not written. The lists strengths and classes must have the same
    // length, three at most.
    QTest::addColumn<QList<int>>("strengths");  // of one access point's observations, in time order
    QTest::addColumn<QByteArrayList>("classes");
    QTest::addColumn<QByteArray>("folder");     // the one security folder of the access point

    using C = QByteArrayList;
    // The second observation, with 80 against 60, decides, so both go to WPA2 although the first
    // was seen as Encrypted.
    QTest::newRow("WPA2 strongest") << QList<int>{60, 80} << C{"Encrypted", "WPA2"} << QByteArray("WPA2");
    QTest::newRow("privacy bit strongest") << QList<int>{60, 80} << C{"WPA2", "Encrypted"}
                                           << QByteArray("Encrypted");
    // With 70 against 70 neither is stronger, so the result rests on the order of the lines. This
    // keeps the folder from changing between runs.
    QTest::newRow("tie: the earlier line") << QList<int>{70, 70} << C{"Encrypted", "WPA2"}
                                           << QByteArray("Encrypted");
    QTest::newRow("three classes") << QList<int>{50, 90, 70} << C{"WPA", "Open", "WEP"} << QByteArray("Open");
    // The strongest has no valid position: it is not written, yet decides.
    QTest::newRow("strongest without a position") << QList<int>{60, 99, 80} << C{"WPA2", "WPA3", "WPA2"}
                                                  << QByteArray("WPA3");
}

// With All, an access point seen under several classes has all its
// observations in one folder, the class of its strongest observation, as the
// list counts it, one after another; no folder of its own, which GIS
// programs would open as a layer of its own.
void TestXmlFormats::kmlAccessPointInOneFolder()
{
    QFETCH(QList<int>, strengths);
    QFETCH(QByteArrayList, classes);
    QFETCH(QByteArray, folder);

    const auto classOf = [](const QByteArray& name) {
        // Goes through the classes from 0 up to Unknown, so Unknown has to stay the last value of
        // the enum. A name that no class has gives Unknown as well.
        for (int c = 0; c <= int(SecurityClass::Unknown); ++c)
            if (SecurityName(SecurityClass(c)) == name.toStdString())
                return SecurityClass(c);
        return SecurityClass::Unknown;
    };
    std::vector<TSurveyPoint> records;
    // Three times, one for each observation; a row with more strengths than this would read beyond
    // the array. They rise with the index, so time order and line order agree.
    const char* times[] = {"10:00:00", "10:00:01", "10:00:02"};
    for (qsizetype i = 0; i < strengths.size(); ++i) {
        TSurveyPoint p = Record({.Latitude = strengths.at(i) == 99 ? "95" : "1", .Longitude = "2", .SSID = "net",
                                 .MAC = "00:0a:1b:2c:3d:4e", .Time = times[i], .Signal = strengths.at(i), .SNR = 20,
                                 .Flags = 0x10, .Security = classOf(classes.at(i))});
        // Numbers the records in line order, which the row with two equal strengths relies on.
        p.Sequence = static_cast<std::uint32_t>(i);
        records.push_back(p);
    }
    // A second access point of class Open. In the row where the first one is Open too, both share
    // a folder, and only there can its placemark come between the others.
    records.push_back(Record({.Latitude = "3", .Longitude = "4", .SSID = "other", .MAC = "00:0b:00:00:00:01",
                              .Time = "10:00:00", .Signal = 50, .SNR = 20, .Security = SecurityClass::Open}));
    SurveyData survey = MakeSurvey(records, true);
    const SelectorList list = OpenList(survey);
    MapFileResult result;
    const QByteArray file = Build(survey, list, Options(OutputFormat::Kml, 0, {"ssid"}), &result);

    const QByteArray classFolder = "  <Folder>\n    <name>" + folder + "</name>\n";
    QCOMPARE(file.count(classFolder), 1);
    const qsizetype at = file.indexOf(classFolder);
    // The part from the head of the folder to its closing line. Folders are not nested, so the
    // first closing line after the head is its own. The count of 1 checked above makes sure that
    // the head was found.
    const QByteArray inFolder = file.mid(at, file.indexOf("\n  </Folder>\n", at) - at);
    const int written = int(std::count_if(strengths.begin(), strengths.end(), [](int s) { return s != 99; }));
    // The same number in the whole file and inside the folder means that no observation of the
    // access point stands in another folder.
    QCOMPARE(int(file.count("<name>net</name>")), written);
    QCOMPARE(int(inFolder.count("<name>net</name>")), written);
    // One after another: nothing but its own placemarks between them.
    const qsizetype first = inFolder.indexOf("<name>net</name>");
    QVERIFY(!inFolder.mid(first, inFolder.lastIndexOf("<name>net</name>") - first).contains("<name>other</name>"));
    // The second access point is in Open, so there is one folder when the first is in Open as
    // well, and two otherwise. A folder for a class without placemarks would raise the count.
    QCOMPARE(file.count("<Folder>"), folder == "Open" ? 1 : 2);  // the other access point's is Open
    // The observations of the first access point with a valid position, and the one of the second.
    // Both access points count, as each row has at least one observation that is written.
    QCOMPARE(int(result.ObservationsWritten), written + 1);
    QCOMPARE(int(result.AccessPointsWritten), 2);
}

void TestXmlFormats::gpxTimeAndSymbol_data()
{
    QTest::addColumn<bool>("extended");
    QTest::addColumn<bool>("wepOption");
    QTest::addColumn<uint>("flags");
    QTest::addColumn<uint>("date");
    QTest::addColumn<QByteArray>("time");
    QTest::addColumn<QByteArray>("timeElement");
    QTest::addColumn<QByteArray>("symbol");

    // A time element needs a real date and a time within the day. The symbol depends on the WEP
    // code and the flag: green for open, red for encrypted, and Waypoint when the code is off.
    QTest::newRow("open, WEP code") << true << true << 0u << 20240501u << QByteArray("12:34:56")
                                    << QByteArray("<time>2024-05-01T12:34:56Z</time>") << QByteArray("Navaid, Green");
    QTest::newRow("encrypted, WEP code") << true << true << 0x11u << 20041231u << QByteArray("00:00:00")
                                         << QByteArray("<time>2004-12-31T00:00:00Z</time>")
                                         << QByteArray("Navaid, Red");
    QTest::newRow("encrypted, no WEP code") << true << false << 0x10u << 20240229u << QByteArray("23:59:59")
                                            << QByteArray("<time>2024-02-29T23:59:59Z</time>")
                                            << QByteArray("Waypoint");
    // The option is on and the flag is set, but without the extended fields the flag means
    // nothing, so the symbol is the plain one.
    QTest::newRow("no extended fields") << false << true << 0x10u << 0u << QByteArray("12:00:00") << QByteArray()
                                        << QByteArray("Waypoint");
    QTest::newRow("no date") << true << false << 0u << 0u << QByteArray("12:00:00") << QByteArray()
                             << QByteArray("Waypoint");
    QTest::newRow("no time") << true << false << 0u << 20240501u << QByteArray() << QByteArray()
                             << QByteArray("Waypoint");
    // The year 2023 has no 29 February, while the row above with 20240229 is a real day. A wrong
    // date removes the whole element and is not moved to 1 March.
    QTest::newRow("29 February of a common year") << true << false << 0u << 20230229u << QByteArray("12:00:00")
                                                  << QByteArray() << QByteArray("Waypoint");
    QTest::newRow("month 13") << true << false << 0u << 20241301u << QByteArray("12:00:00") << QByteArray()
                              << QByteArray("Waypoint");
    QTest::newRow("hour 24") << true << false << 0u << 20240501u << QByteArray("24:00:00") << QByteArray()
                             << QByteArray("Waypoint");
    // The hour 9 is valid and is padded to 09, because the time format of XML schemas needs two
    // digits.
    QTest::newRow("one-digit hour") << true << false << 0u << 20240501u << QByteArray("9:05:00")
                                    << QByteArray("<time>2024-05-01T09:05:00Z</time>") << QByteArray("Waypoint");
    QTest::newRow("time without seconds") << true << false << 0u << 20240501u << QByteArray("12:34")
                                          << QByteArray() << QByteArray("Waypoint");
}

void TestXmlFormats::gpxTimeAndSymbol()
{
    QFETCH(bool, extended);
    QFETCH(bool, wepOption);
    QFETCH(uint, flags);
    QFETCH(uint, date);
    QFETCH(QByteArray, time);
    QFETCH(QByteArray, timeElement);
    QFETCH(QByteArray, symbol);

    SurveyData survey = MakeSurvey({Record({.Latitude = "1", .Longitude = "2", .SSID = "n", .MAC = "0a:01",
                                            .Time = time.constData(), .Flags = flags, .Date = date})},
                                   extended);
    const SelectorList list = OpenList(survey);
    ExportOptions options = Options(OutputFormat::Gpx, 0);
    options.WEPCode = wepOption;
    const QByteArray file = Build(survey, list, options);
    // The count covers the whole file, so it also shows that the head of the file has no time of
    // its own. The value itself is tested only when one is expected.
    QCOMPARE(file.count("<time>"), timeElement.isEmpty() ? 0 : 1);
    if (!timeElement.isEmpty())
        QVERIFY(file.contains("    " + timeElement + "\n"));
    QVERIFY(file.contains("<sym>" + symbol + "</sym>"));
    // TimeStamp is the element KML uses for times and would not be valid in GPX.
    QVERIFY(!file.contains("TimeStamp"));
}

void TestXmlFormats::kmlStyles_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<uint>("flags");
    QTest::addColumn<ExportOptions>("options");
    QTest::addColumn<QByteArray>("style");  // id, colour, scale, icon

    // The arguments after the format are the selection, the options that are on, the default size
    // and the default colour. The two defaults count only where the matching code is off.
    const auto o = [](int selection, std::initializer_list<std::string_view> on, int size, int color) {
        return Options(OutputFormat::Kml, selection, on, size, color);
    };
    // Colours in KML are written as alpha, blue, green, red, so ff0000ff is opaque red and
    // ffff0000 opaque blue. With the size code the scale goes up by 0.2 from 0.6 for class 0 to
    // 1.4 for class 4.
    QTest::newRow("class 0, both codes") << 19 << 0u << o(0, {"color", "size"}, 5, kGreen)
                                         << QByteArray("signal0 ff000000 0.6 placemark_circle");
    // Signals 19 and 20 stand on either side of the limit between class 0 and class 1.
    QTest::newRow("class 1, both codes") << 20 << 0u << o(0, {"color", "size"}, 5, kGreen)
                                         << QByteArray("signal1 ff0000ff 0.8 placemark_circle");
    QTest::newRow("class 2 is yellow") << 45 << 0u << o(0, {"color", "size"}, 5, kGreen)
                                       << QByteArray("signal2 ff00ffff 1.0 placemark_circle");
    QTest::newRow("class 3 is blue") << 79 << 0u << o(0, {"color", "size"}, 5, kGreen)
                                     << QByteArray("signal3 ffff0000 1.2 placemark_circle");
    QTest::newRow("class 4 is green") << 250 << 0u << o(0, {"color", "size"}, 5, kGreen)
                                      << QByteArray("signal4 ff00ff00 1.4 placemark_circle");
    QTest::newRow("codes under Strongest too") << 79 << 0u << o(2, {"color", "size"}, 5, kGreen)
                                               << QByteArray("signal3 ffff0000 1.2 placemark_circle");
    // The colour follows the signal and the size does not: size 5 gives the scale 1.6, which no
    // signal class has. The row after it turns this round, with the default yellow and the scale
    // of class 3.
    QTest::newRow("colour code, default size") << 79 << 0u << o(1, {"color"}, 5, kGreen)
                                               << QByteArray("signal3 ffff0000 1.6 placemark_circle");
    QTest::newRow("size code, default colour") << 79 << 0u << o(3, {"size"}, 5, kYellow)
                                               << QByteArray("signal3 ff00ffff 1.2 placemark_circle");
    // Size -1 stands for none and has the same scale, 0.6, as size 0. The style is named default
    // because neither code makes it depend on the signal.
    QTest::newRow("default black, size none") << 79 << 0u << o(0, {}, -1, kBlack)
                                              << QByteArray("default ff000000 0.6 placemark_circle");
    QTest::newRow("default red") << 79 << 0u << o(0, {}, 0, kRed) << QByteArray("default ff0000ff 0.6 placemark_circle");
    QTest::newRow("default blue") << 79 << 0u << o(0, {}, 1, kBlue)
                                  << QByteArray("default ffff0000 0.8 placemark_circle");
    QTest::newRow("default green") << 79 << 0u << o(0, {}, 3, kGreen)
                                   << QByteArray("default ff00ff00 1.2 placemark_circle");
    QTest::newRow("default yellow") << 79 << 0u << o(0, {}, 4, kYellow)
                                    << QByteArray("default ff00ffff 1.4 placemark_circle");
    // The encrypted style needs an id of its own, since it differs from the default in the icon.
    QTest::newRow("WEP code, encrypted") << 79 << 0x10u << o(0, {"wep"}, 2, kRed)
                                         << QByteArray("default-wep ff0000ff 1.0 open-diamond");
    // 0xEF has all bits of the byte set but 0x10, so this shows that no other flag makes a record
    // count as encrypted.
    QTest::newRow("WEP code, open") << 79 << 0xEFu << o(0, {"wep"}, 2, kRed)
                                    << QByteArray("default ff0000ff 1.0 placemark_circle");
    QTest::newRow("encrypted without WEP code") << 79 << 0x10u << o(0, {}, 2, kRed)
                                                << QByteArray("default ff0000ff 1.0 placemark_circle");
}

// One observation: its placemark refers to the one style defined, whose
// colour, scale and icon follow the options.
void TestXmlFormats::kmlStyles()
{
    QFETCH(int, signal);
    QFETCH(uint, flags);
    QFETCH(ExportOptions, options);
    QFETCH(QByteArray, style);

    SurveyData survey = MakeSurvey(
        {Record({.Latitude = "1", .Longitude = "2", .SSID = "n", .MAC = "0a:01", .Signal = signal, .Flags = flags})},
        true);
    const SelectorList list = OpenList(survey);
    const QByteArray file = Build(survey, list, options);
    // The blanks between the elements are left open, the order of colour, scale and icon is not.
    // The four captures are the fields of the style column, joined with blanks below.
    static const QRegularExpression definition(QStringLiteral(
        "<Style id=\"([^\"]+)\">\\s*<IconStyle>\\s*<color>(\\w+)</color>\\s*<scale>([\\d.]+)</scale>\\s*"
        "<Icon><href>http://maps.google.com/mapfiles/kml/shapes/([\\w-]+)\\.png</href></Icon>"));
    // With one observation one style is enough, so a style defined but not used would fail here.
    // The blank after Style keeps longer element names out of the count.
    QCOMPARE(file.count("<Style "), 1);
    const QRegularExpressionMatch m = definition.match(QString::fromUtf8(file));
    QVERIFY2(m.hasMatch(), file.constData());
    QCOMPARE(QStringList({m.captured(1), m.captured(2), m.captured(3), m.captured(4)}).join(' ').toUtf8(), style);
    // The reference is the id with a # before it, which means a style in the same document.
    QVERIFY(file.contains("<styleUrl>#" + m.captured(1).toUtf8() + "</styleUrl>"));
}

void TestXmlFormats::validAgainstSchemas_data()
{
    QTest::addColumn<Source>("source");
    QTest::addColumn<ExportOptions>("options");

    // Four sources, four formats and five selections give 80 rows.
    for (const Source source : {Source::ScannerSample, Source::WigleLike, Source::HostileNames, Source::DrivesPast}) {
        for (const auto& [format, formatName] : kTextFormats) {
            for (int selection = 0; selection < 5; ++selection) {
                // Every option on for All, Strongest and Estimated, none for the others.
                const bool all = selection % 2 == 0;
                const ExportOptions options =
                    all ? Options(format, selection, {"channel", "ssid", "mac", "wep", "color", "size"}, 3, kBlue)
                        : Options(format, selection, {}, -1, kBlack);
                QTest::addRow("%s, %s, %s", kSourceNames[static_cast<int>(source)], formatName,
                              kSelectionNames[selection])
                    << source << options;
            }
        }
    }
}

// The official schemas, from the shared folder, read without the network:
// GPX 1.1, OGC KML 2.2 with its imports (for KMZ, of its doc.kml), and the
// GeoJSON FeatureCollection JSON Schema through python3-jsonschema.
void TestXmlFormats::validAgainstSchemas()
{
    QFETCH(Source, source);
    QFETCH(ExportOptions, options);

    const OutputFormat format = options.OutputFormat;
    const bool json = format == OutputFormat::GeoJson;
    // A program that is not on the path skips the row instead of failing it, since it belongs to
    // the machine and not to the code under test.
    const QString checker = QStandardPaths::findExecutable(json ? QStringLiteral("python3") : QStringLiteral("xmllint"));
    if (checker.isEmpty())
        QSKIP(json ? "python3 is not installed" : "xmllint (libxml2-utils) is not installed");
    // Python alone is not enough, so the import is tried first. Without this a missing module
    // would look like an invalid file.
    if (json && RunTool(checker, {"-c", "import jsonschema"}).ExitCode != 0)
        QSKIP("python3-jsonschema is not installed");
    // KMZ falls into the last case with KML, because it is the document inside the archive that is
    // checked.
    const QString schema = kSchemas + (json                          ? "/geojson-FeatureCollection.json"
                                       : format == OutputFormat::Gpx ? "/gpx11.xsd"
                                                                     : "/ogckml22.xsd");
    // The schemas are part of the checkout: one missing is a fault, not a reason to skip.
    QVERIFY2(QFile::exists(schema), qPrintable("the schema " + schema + " is missing"));
    SurveyData survey;
    SelectorList list;
    if (!MakeSource(source, survey, list))
        QSKIP("the shared scanner sample is not here");

    MapFileResult result;
    QByteArray bytes = Build(survey, list, options, &result);
    // An empty file can be valid too, so at least one observation has to be written for the check
    // to mean something.
    QVERIFY(result.ObservationsWritten > 0);
    if (format == OutputFormat::Kmz) {
        // The schema describes the document and not the archive. KmzDocument gives an empty text
        // when it does not find the document, hence the check.
        bytes = KmzDocument(bytes);
        QVERIFY(!bytes.isEmpty());
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("map");
    QVERIFY(WriteTestFile(path, bytes));

    if (json) {
        // Python's reader is strict: a raw control character in a string fails it.
        const ToolRun run = RunTool(checker, {"-c",
                                              "import json, sys, jsonschema\n"
                                              "schema = json.load(open(sys.argv[1], encoding='utf-8'))\n"
                                              "document = json.load(open(sys.argv[2], encoding='utf-8'))\n"
                                              "jsonschema.validate(document, schema)\n"
                                              "print(len(document['features']))\n",
                                              schema, path});
        QVERIFY(run.Started);
        QVERIFY2(run.ExitCode == 0, run.Err.constData());
        // The script prints how many features it has read, so the schema check also tells that
        // none was lost. The output ends in a line break, which is trimmed before it is read as a
        // number.
        QCOMPARE(run.Out.trimmed().toLongLong(), result.ObservationsWritten);
        return;
    }
    // With --nonet xmllint does not load anything from the network, so the imports of the schema
    // have to be found beside it. With --noout it does not print the document.
    const ToolRun run = RunTool(checker, {"--noout", "--nonet", "--schema", schema, path});
    QVERIFY(run.Started);
    QVERIFY2(run.ExitCode == 0, run.Err.constData());
    // The exit code alone would also be 0 if no validation took place, so its message is looked
    // for as well.
    QVERIFY2(run.Err.contains("validates"), run.Err.constData());
}

void TestXmlFormats::realReadersReadWhatWeWrote_data()
{
    QTest::addColumn<Source>("source");
    QTest::addColumn<OutputFormat>("format");
    QTest::addColumn<int>("selection");

    for (const Source source : {Source::ScannerSample, Source::WigleLike, Source::HostileNames, Source::DrivesPast}) {
        // Two selections are enough: 0 is All, with plain points, and 4 is Estimated, the one that
        // also writes areas.
        for (const int selection : {0, 4}) {
            for (const auto& [format, formatName] : kTextFormats) {
                QTest::addRow("%s, %s, %s", kSourceNames[static_cast<int>(source)], formatName,
                              kSelectionNames[selection])
                    << source << format << selection;
            }
        }
    }
}

// GDAL (and for KML and GPX GPSBabel) finds as many points as we wrote,
// where we wrote them, and every field of KML's ExtendedData and every
// GeoJSON property as often as we wrote it.
void TestXmlFormats::realReadersReadWhatWeWrote()
{
    QFETCH(Source, source);
    QFETCH(OutputFormat, format);
    QFETCH(int, selection);

    const QString ogrinfo = QStandardPaths::findExecutable(QStringLiteral("ogrinfo"));
    const QString gpsbabel = QStandardPaths::findExecutable(QStringLiteral("gpsbabel"));
    if (ogrinfo.isEmpty() || gpsbabel.isEmpty())
        QSKIP("ogrinfo (gdal-bin) or gpsbabel is not installed");
    SurveyData survey;
    SelectorList list;
    if (!MakeSource(source, survey, list))
        QSKIP("the shared scanner sample is not here");

    const bool json = format == OutputFormat::GeoJson;
    const bool kml = format == OutputFormat::Kml || format == OutputFormat::Kmz;
    MapFileResult result;
    const QByteArray bytes =
        Build(survey, list, Options(format, selection, {"channel", "ssid", "mac", "wep", "color", "size"}), &result);
    // From here on text is the document to search and bytes is the file as a user gets it; they
    // differ only for KMZ.
    const QByteArray text = format == OutputFormat::Kmz ? KmzDocument(bytes) : bytes;
    // The expected positions are read back from our own text and not taken from the survey, so the
    // comparison below is about what the readers make of the file. The count is checked against
    // the export's own.
    const QList<Position> written = json ? GeoJsonPositions(text) : WrittenPositions(text, kml);
    QCOMPARE(qint64(written.size()), result.ObservationsWritten);
    // Under All each record is either written or counted as left out, so the sum is the number of
    // records. Estimated gives one result for each access point, so the sum is the length of the
    // list.
    if (selection == 0)
        QCOMPARE(result.ObservationsWritten + result.LeftOutWithoutPosition, qint64(survey.PointCount));
    else
        QCOMPARE(result.ObservationsWritten + result.LeftOutWithoutPosition, qint64(list.size()));
    QTemporaryDir dir;
    const QString path = dir.filePath(json ? "map.geojson" : kml ? "map.kml" : "map.gpx");
    QVERIFY(WriteTestFile(path, text));
    const QString kmzPath = dir.filePath("map.kmz");
    QVERIFY(WriteTestFile(kmzPath, bytes));

    // GDAL: every feature of every layer (KML folders are layers); a KMZ
    // as the archive itself, as a user opens it.
    const QString opened = format == OutputFormat::Kmz ? kmzPath : path;
    // The options open the file read-only, print the features of all layers and leave out the
    // headings.
    const ToolRun gdal = RunTool(ogrinfo, {"-ro", "-al", "-q", opened});
    QVERIFY(gdal.Started);
    QVERIFY2(gdal.ExitCode == 0, gdal.Err.constData());
    // With the multiline option the anchors match at each line of the output. Lines with a
    // LINESTRING are not taken, so the areas do not count as points.
    static const QRegularExpression point(QStringLiteral("^  POINT \\((\\S+) (\\S+)\\)$"),
                                          QRegularExpression::MultilineOption);
    QList<Position> read;
    for (auto it = point.globalMatch(QString::fromUtf8(gdal.Out)); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        read << Position{m.captured(1).toDouble(), m.captured(2).toDouble()};
    }
    QString why;
    QVERIFY2(SamePositions(read, written, why), qPrintable("GDAL " + why));
    // How a field starts: a GeoJSON property, KML's declared field, KMZ's untyped one.
    const auto fieldTag = [json, format](const QByteArray& name) {
        // The KML tag is that of the value, SimpleData, so the declarations in the Schema, which
        // are SimpleField, are not counted with them.
        return json                          ? "\"" + name + "\":"
               : format == OutputFormat::Kmz ? "<Data name=\"" + name + "\"><value>"
                                             : "<SimpleData name=\"" + name + "\">";
    };
    if (format != OutputFormat::Gpx) {
        const char* const fields[] = {"name", "ssid",  "mac",  "channel",      "security", "signal_dbm",
                                      "snr_db", "time", "file", "observations", "radius_m"};
        for (const char* field : fields) {
            const QByteArray name(field);
            // KML puts the name into its own name element and has no field for SNR or file, so
            // there is nothing to compare for these three.
            if (kml && (name == "name" || name == "snr_db" || name == "file"))
                continue;  // the name is KML's own; no SNR or file fields
            const qsizetype ours = text.count(fieldTag(name));
            // GDAL prints a field for every feature of a layer and writes (null) where the feature
            // has none. The look-ahead skips those, so what is counted are the values that were in
            // the file.
            const QRegularExpression value(QStringLiteral("^  %1 \\((\\w+)\\) = (?!\\(null\\)$)").arg(field),
                                           QRegularExpression::MultilineOption);
            qsizetype theirs = 0;
            for (auto it = value.globalMatch(QString::fromUtf8(gdal.Out)); it.hasNext();) {
                const QString type = it.next().captured(1);
                ++theirs;
                // KML declares its numbers, which GDAL reads as such; KMZ's are text.
                const bool number = name == "channel" || name == "signal_dbm" || name == "observations"
                                    || name == "radius_m";
                // The type is tested for KML and KMZ only. In KML the Schema makes numbers of four
                // fields; in KMZ the fields are untyped, so even the channel is read as a string.
                if (kml)
                    QCOMPARE(type, number && format == OutputFormat::Kml ? QStringLiteral("Integer")
                                                                         : QStringLiteral("String"));
            }
            QVERIFY2(theirs == ours, qPrintable(QStringLiteral("%1: GDAL read %2, we wrote %3").arg(field).arg(theirs).arg(ours)));
        }
        if (!json)
            QCOMPARE(text.count("<ExtendedData>"), qsizetype(result.ObservationsWritten));
    }
    if (kml) {
        // Each observation's time as GDAL's timestamp; an estimate has none.
        const qsizetype stamps = text.count("<TimeStamp><when>");
        qsizetype timed = 0;
        // The first piece is the head before any placemark and has no time field. An estimate is
        // known by its observations field, and its time does not count as a timestamp, so a
        // placemark is counted when it has the first tag without the second.
        for (const QString& placemark : QString::fromUtf8(text).split(QStringLiteral("<Placemark>"))) {
            if (placemark.contains(QString::fromUtf8(fieldTag("time")))
                && !placemark.contains(QString::fromUtf8(fieldTag("observations"))))
                ++timed;
        }
        QCOMPARE(stamps, timed);
        QCOMPARE(gdal.Out.count("\n  timestamp (DateTime) = "), stamps);
        // A layer per folder, each a security class or the estimated areas.
        const ToolRun layers = RunTool(ogrinfo, {"-ro", "-q", opened});
        QVERIFY2(layers.ExitCode == 0, layers.Err.constData());
        // The pattern goes by the indent of a folder and takes the name that follows it directly,
        // so the names of placemarks are not among the results.
        static const QRegularExpression folder(QStringLiteral("\n  <Folder>\n    <name>([^<]*)</name>"));
        QStringList folders;
        for (auto it = folder.globalMatch(QString::fromUtf8(text)); it.hasNext();)
            folders << it.next().captured(1);
        // Hides the list of positions with the same name, but only within this block. The outer
        // one is used again for GPSBabel below.
        QStringList read;
        // A line such as "1: WPA2 (Point)" gives WPA2: the first group takes as little as it can,
        // and the geometry type in brackets goes to the optional second one.
        static const QRegularExpression layer(QStringLiteral("^\\d+: (.*?)( \\(.*\\))?$"),
                                              QRegularExpression::MultilineOption);
        for (auto it = layer.globalMatch(QString::fromUtf8(layers.Out)); it.hasNext();)
            read << it.next().captured(1);
        QCOMPARE(read, folders);
        // The classes are numbered from 0 to Unknown, which makes Unknown + 1 folders, and one
        // more is for the estimated areas.
        QVERIFY(folders.size() <= int(SecurityClass::Unknown) + 2);
    }
    // With Estimated, KML's estimated areas: a closed ring of 37 positions each.
    const qsizetype rings = text.count("<LineString>");
    // Each ring we wrote has to be read as a line, so a ring that GDAL drops or splits shows up
    // here. For formats without areas both counts are 0.
    QCOMPARE(gdal.Out.count("  LINESTRING ("), rings);
    // Guards the loop below, which would check nothing if no ring was written. It is asked only of
    // the source that is made to have areas.
    if (kml && selection == 4 && source == Source::DrivesPast)
        QVERIFY(rings > 0);
    static const QRegularExpression ring(QStringLiteral("^  LINESTRING \\((\\S+ \\S+),(.*),(\\S+ \\S+)\\)$"),
                                         QRegularExpression::MultilineOption);
    for (auto it = ring.globalMatch(QString::fromUtf8(gdal.Out)); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QCOMPARE(m.captured(3), m.captured(1));
        // The middle group holds the positions between the first and its repeat. 35 positions have
        // 34 commas between them, hence the + 1, and with the two at the ends there are 37.
        QCOMPARE(m.captured(2).count(QLatin1Char(',')) + 1, 35);  // between the first and its repeat
    }
    // GPSBabel is given the KML and GPX files only, so the rows for KMZ and GeoJSON end here.
    if (format != OutputFormat::Kml && format != OutputFormat::Gpx)
        return;

    // GPSBabel, as a CSV of its waypoints (six decimals: within 5e-7).
    const ToolRun babel = RunTool(gpsbabel, {"-i", kml ? "kml" : "gpx", "-f", path, "-o", "unicsv", "-F", "-"});
    QVERIFY(babel.Started);
    QVERIFY2(babel.ExitCode == 0, babel.Err.constData());
    QList<QStringList> rows = ParseCsv(QString::fromUtf8(babel.Out));
    QVERIFY(!rows.isEmpty());
    // Takes the heading out of the rows, so that those which remain are waypoints.
    const QStringList header = rows.takeFirst();
    // The columns are found by name, because which ones are there depends on what the waypoints
    // hold.
    const qsizetype lat = header.indexOf(QStringLiteral("Latitude"));
    const qsizetype lon = header.indexOf(QStringLiteral("Longitude"));
    QVERIFY2(lat >= 0 && lon >= 0, qPrintable(header.join(',')));
    // The list still holds the points GDAL has read, which would double the count.
    read.clear();
    const qsizetype time = header.indexOf(QStringLiteral("Time"));
    qsizetype times = 0;
    for (const QStringList& row : rows) {
        // A row can be shorter than the heading, and at() must not be called beyond its end.
        QVERIFY(row.size() > std::max(lat, lon));
        read << Position{row.at(lon).toDouble(), row.at(lat).toDouble()};
        // There is no Time column when no waypoint has a time; indexOf then gives -1 and nothing
        // is counted, which agrees with a file without times.
        if (time >= 0 && time < row.size() && !row.at(time).isEmpty())
            ++times;
    }
    QVERIFY2(SamePositions(read, written, why), qPrintable("GPSBabel " + why));
    // And the times we wrote.
    QCOMPARE(times, kml ? text.count("<TimeStamp><when>") : text.count("<time>"));
}

// One access point seen twice: at latitude 1 when the row under test says,
// and at latitude 2 on 2024-01-01 00:00:00. A date that is no real day is as
// unknown as a missing one (and so first in the order); a time out of the day
// is left out of the descriptions; GPX and KML write a time only for both.
void TestXmlFormats::oneDateAndTimeRule_data()
{
    QTest::addColumn<bool>("wigle");
    QTest::addColumn<QByteArray>("date");
    QTest::addColumn<QByteArray>("time");
    QTest::addColumn<bool>("dateKnown");
    QTest::addColumn<bool>("timeKnown");
    struct Case {
        const char* Date;
        const char* Time;
        bool DateKnown;
        bool TimeKnown;
    };
    // The known dates in the table must be later than 2024-01-01, the date of the other
    // observation, because the First check relies on it. 2023-02-29 sorts before that date as
    // text, but it is no real day and so is unknown like 2024-02-30. The second 60 counts as out
    // of the day.
    const Case cases[] = {
        {"2024-02-29", "12:00:00", true, true},  {"2023-02-29", "12:00:00", false, true},
        {"2024-02-30", "12:00:00", false, true}, {"2024-13-01", "12:00:00", false, true},
        {"2024-05-01", "23:59:59", true, true},  {"2024-05-01", "23:59:60", true, false},
        {"2024-05-01", "24:00:00", true, false},
    };
    // Each case is run through both readers, which makes fourteen rows, since the rule has to be
    // the same whichever file the date came from.
    for (const bool wigle : {true, false}) {
        for (const Case& c : cases) {
            const QByteArray name = QByteArray(wigle ? "WiGLE " : "scanner ") + c.Date + " " + c.Time;
            QTest::newRow(name.constData()) << wigle << QByteArray(c.Date) << QByteArray(c.Time) << c.DateKnown
                                            << c.TimeKnown;
        }
    }
}

void TestXmlFormats::oneDateAndTimeRule()
{
    QFETCH(bool, wigle);
    QFETCH(QByteArray, date);
    QFETCH(QByteArray, time);
    QFETCH(bool, dateKnown);
    QFETCH(bool, timeKnown);

    QByteArray text;
    if (wigle) {
        // Here the date and the time stand together in one field of the record, with a blank
        // between them.
        text = "WigleWifi-1.4,appRelease=1\n"
               "MAC,SSID,AuthMode,FirstSeen,Channel,RSSI,CurrentLatitude,CurrentLongitude,AltitudeMeters,"
               "AccuracyMeters,Type\n"
               "0a:00:00:00:00:01,net,[ESS]," + date + " " + time + ",6,-60,1.5,2.5,0,0,WIFI\n"
               "0a:00:00:00:00:01,net,[ESS],2024-01-01 00:00:00,6,-60,2.5,2.5,0,0,WIFI\n";
    } else {
        // Both lines end in the same tail, so they have the same signal and flags and differ only
        // in date, time and latitude. In this format the date is a line of its own that holds for
        // the records after it, so it is given again before the second one.
        const QByteArray tail = " (GMT)\t[ 25 62 37 ]\t# (  )\t0001\t00000040\t100\t110\t6\n";
        text = "# $DateGMT: " + date + "\n"
               "N 1.5\tE 2.5\t( net )\tBSS\t( 0a:00:00:00:00:01 )\t" + time + tail +
               "# $DateGMT: 2024-01-01\n"
               "N 2.5\tE 2.5\t( net )\tBSS\t( 0a:00:00:00:00:01 )\t00:00:00" + tail;
    }
    constexpr int kFirst = 1;
    for (const int selection : {0, kFirst}) {
        SurveyData survey;
        SelectorList list;
        // The length is passed with the text. A result of -1 means that it was read to its end,
        // also when the date in it is no real day: a wrong date does not make the file unreadable.
        QCOMPARE(OpenSurvey(survey, list, std::string_view(text.constData(), std::size_t(text.size())), PointSelection(selection)),
                 -1);
        // The two observations have the same MAC and so are one item; otherwise First would write
        // both.
        QCOMPARE(int(list.size()), 1);
        for (const OutputFormat format : {OutputFormat::Kml, OutputFormat::Gpx}) {
            const QByteArray file = Build(survey, list, Options(format, selection, {"ssid"}));
            // KML writes the latitude after the longitude and a comma, GPX as an attribute. The
            // value 1.5 is the mark of the observation under test, and the other has 2.5.
            const QByteArray latitude = format == OutputFormat::Kml ? ",1.5" : "lat=\"1.5";
            if (selection == kFirst) {
                // The first observation is the one under test when its date is unknown.
                QCOMPARE(file.contains(latitude), !dateKnown);
                continue;
            }
            QCOMPARE(file.count("\nDate: 2024-01-01"), 1);
            QCOMPARE(file.contains("\nDate: " + date), dateKnown);
            // The other observation always has its time line, so the count is 1 or 2. The time is
            // described without a date too, which the rows with an unknown date show.
            QCOMPARE(file.count("\nTime: "), timeKnown ? 2 : 1);
            QCOMPARE(file.contains("\nTime: " + time), timeKnown);
            if (format == OutputFormat::Gpx) {
                // The other observation has both parts and always gives one element. The one under
                // test adds a second only when date and time are both known, so 24:00:00 on a real
                // day gives none.
                QCOMPARE(file.count("<time>"), dateKnown && timeKnown ? 2 : 1);
                QCOMPARE(file.contains("<time>" + date + "T" + time + "Z</time>"), dateKnown && timeKnown);
            } else {
                QCOMPARE(file.count("<TimeStamp><when>"), dateKnown && timeKnown ? 2 : 1);
                QCOMPARE(file.contains("<TimeStamp><when>" + date + "T" + time + "Z</when></TimeStamp>"),
                         dateKnown && timeKnown);
            }
        }
    }
}

void TestXmlFormats::kmlDeclaresEveryField_data()
{
    QTest::addColumn<int>("selection");
    QTest::addColumn<QStringList>("declared");
    // Each entry is the name and the type with a colon between them, in the order in which the
    // Schema has to declare them.
    const QStringList plain{"ssid:string", "mac:string", "channel:int", "security:string", "signal_dbm:int",
                            "time:string"};
    QTest::newRow("All") << 0 << plain;
    QTest::newRow("Strongest") << 2 << plain;
    QTest::newRow("Estimated: the estimate's fields too")
        << 4 << plain + QStringList{"observations:int", "radius_m:int"};
}

// The Schema declares each field a placemark holds, with its type, and the
// placemarks hold them in the declared order, so that readers of the
// Schema (LIBKML, QGIS) drop none.
void TestXmlFormats::kmlDeclaresEveryField()
{
    QFETCH(int, selection);
    QFETCH(QStringList, declared);

    SurveyData survey = GoldenSurvey();
    const SelectorList list = GoldenList(survey);
    const QString kml = QString::fromUtf8(
        Build(survey, list, Options(OutputFormat::Kml, selection, {"channel", "ssid", "mac", "wep", "color", "size"})));
    static const QRegularExpression field(QStringLiteral("<SimpleField name=\"(\\w+)\" type=\"(\\w+)\"/>"));
    // Built in the same form as the column, so that one comparison covers names, types and order.
    QStringList schema;
    for (auto it = field.globalMatch(kml); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        schema << m.captured(1) + ':' + m.captured(2);
    }
    QCOMPARE(schema, declared);
    QStringList names;
    for (const QString& d : declared)
        names << d.section(':', 0, 0);
    static const QRegularExpression data(QStringLiteral("<SimpleData name=\"(\\w+)\">"));
    // The first piece is the head of the document before any placemark, with the Schema in it, and
    // is dropped.
    const QStringList placemarks = kml.split(QStringLiteral("<Placemark>")).mid(1);
    QVERIFY(!placemarks.isEmpty());
    QSet<QString> used;
    for (const QString& placemark : placemarks) {
        qsizetype last = -1;
        for (auto it = data.globalMatch(placemark); it.hasNext();) {
            const QString name = it.next().captured(1);
            const qsizetype at = names.indexOf(name);
            // indexOf gives -1 for a name that is not declared, which is never greater than last.
            // A field that comes too early or twice fails in the same way. The order starts anew
            // for each placemark; fields may be missing, because only the rise is checked.
            QVERIFY2(at > last, qPrintable(name + " undeclared or out of order"));
            last = at;
            used << name;
        }
    }
    // Makes sure that the loop has seen fields at all, since it would also pass if the pattern no
    // longer matched anything.
    QVERIFY(used.contains(QStringLiteral("mac")) && used.contains(QStringLiteral("channel")));
    QCOMPARE(used.contains(QStringLiteral("observations")), selection == 4);
}

void TestXmlFormats::kmzHoldsTheKmlAndItsIcons_data()
{
    QTest::addColumn<ExportOptions>("options");
    QTest::addColumn<QByteArrayList>("members");

    const QByteArrayList both{"doc.kml", "files/circle.png", "files/diamond.png"};
    // The diamond is the icon of encrypted access points and so is needed only with the WEP code.
    // The row without the code expects it to be left out of the archive.
    QTest::newRow("WEP code: both shapes") << Options(OutputFormat::Kmz, 0, {"wep", "color"}) << both;
    QTest::newRow("no WEP code: the circle alone") << Options(OutputFormat::Kmz, 2, {"ssid"})
                                                   << QByteArrayList{"doc.kml", "files/circle.png"};
    QTest::newRow("Estimated, with its areas") << Options(OutputFormat::Kmz, 4, {"wep", "size"}) << both;
}

// The archive holds the KML document, byte for byte, with our own icons in
// place of Google's addresses, and the icons it uses: PNGs GDAL reads.
void TestXmlFormats::kmzHoldsTheKmlAndItsIcons()
{
    QFETCH(ExportOptions, options);
    QFETCH(QByteArrayList, members);

    SurveyData survey = GoldenSurvey();
    const SelectorList list = GoldenList(survey);
    MapFileResult kmzResult;
    const QByteArray kmz = Build(survey, list, options, &kmzResult);
    // The same options with only the format changed, so that the two documents differ by nothing
    // but the rules for KMZ. The expected document is then made from the KML in the steps below.
    ExportOptions kmlOptions = options;
    kmlOptions.OutputFormat = OutputFormat::Kml;
    MapFileResult kmlResult;
    QByteArray kml = Build(survey, list, kmlOptions, &kmlResult);
    kml.replace("http://maps.google.com/mapfiles/kml/shapes/placemark_circle.png", "files/circle.png");
    kml.replace("http://maps.google.com/mapfiles/kml/shapes/open-diamond.png", "files/diamond.png");
    // And the fields untyped, without the Schema GDAL would not find in an archive.
    QString untyped = QString::fromUtf8(kml);
    untyped.remove(QRegularExpression(QStringLiteral("  <Schema [^\\n]*>\\n(    <SimpleField [^\\n]*/>\\n)*  </Schema>\\n")));
    untyped.replace(QStringLiteral("<ExtendedData><SchemaData schemaUrl=\"#details\">"), QStringLiteral("<ExtendedData>"));
    untyped.replace(QStringLiteral("</SchemaData></ExtendedData>"), QStringLiteral("</ExtendedData>"));
    // The dot does not match a line break, so this relies on each field having a line of its own.
    // <SimpleData name="channel">6</SimpleData> becomes <Data
    // name="channel"><value>6</value></Data>.
    untyped.replace(QRegularExpression(QStringLiteral("<SimpleData name=\"(\\w+)\">(.*)</SimpleData>")),
                    QStringLiteral("<Data name=\"\\1\"><value>\\2</value></Data>"));
    // If the layout of the KML changed, the patterns above could stop matching and do nothing.
    // This makes that visible here instead of as a difference between two long documents.
    QVERIFY(untyped.toUtf8() != kml);
    kml = untyped.toUtf8();

    const auto read = ZipMembers(kmz);
    QByteArrayList names;
    for (const auto& [name, bytes] : read)
        names << name;
    // Compares the order as well as the names. It also makes sure that the list is not empty
    // before front() is used below.
    QCOMPARE(names, members);
    // Extracted, every member is a plain file others cannot write.
    QCOMPARE(ZipMemberModes(kmz), QByteArrayList(members.size(), "unix 100644"));
    QCOMPARE(read.front().second, kml);
    // The counts must not depend on whether the document goes into an archive.
    QCOMPARE(kmzResult.ObservationsWritten, kmlResult.ObservationsWritten);
    QCOMPARE(kmzResult.LeftOutWithoutPosition, kmlResult.LeftOutWithoutPosition);
    QVERIFY(!kmzResult.SinkFailed);
    // The same survey and options, the same archive.
    QCOMPARE(Build(survey, list, options), kmz);

    const QString gdalinfo = QStandardPaths::findExecutable(QStringLiteral("gdalinfo"));
    if (gdalinfo.isEmpty())
        QSKIP("gdalinfo (gdal-bin) is not installed");
    QTemporaryDir dir;
    const QString path = dir.filePath("map.kmz");
    QVERIFY(WriteTestFile(path, kmz));
    // Starts at 1 because member 0 is the document. GDAL opens the icons inside the archive
    // through its /vsizip/ path, without unpacking them first.
    for (qsizetype i = 1; i < members.size(); ++i) {
        const ToolRun run = RunTool(gdalinfo, {"/vsizip/" + path + "/" + QString::fromUtf8(members[i])});
        QVERIFY2(run.ExitCode == 0, run.Err.constData());
        QVERIFY2(run.Out.contains("Driver: PNG/") && run.Out.contains("Size is 32, 32") &&
                     run.Out.contains("ColorInterp=Alpha"),
                 run.Out.constData());
    }
}

void TestXmlFormats::documentDeflatedTheSameHoweverCut_data()
{
    QTest::addColumn<int>("cut");
    QTest::addColumn<unsigned>("helpers");
    // Taken from the class, so that the rows on either side of the piece size stay at that limit
    // when it changes.
    constexpr int piece = static_cast<int>(DeflateStream::kPieceSize);
    QTest::newRow("small pieces, here") << 4099 << 0u;
    QTest::newRow("small pieces, one helper") << 4099 << 1u;
    QTest::newRow("odd pieces, three helpers") << 77777 << 3u;
    QTest::newRow("deflate's own piece size, two helpers") << piece << 2u;
    // The sum binds more tightly than <<, so the first cell is the piece size plus one and the
    // second is the number of helpers.
    QTest::newRow("one byte past it, two helpers") << piece + 1 << 2u;
    // A cut of 0 stands for the document in one piece; documentDeflatedTheSameHoweverCut turns it
    // into the document's size.
    QTest::newRow("whole, seven helpers") << 0 << 7u;
}

// A KMZ's document is deflated as the writers hand it on, in pieces whose
// sizes vary with the threads, and deflated by helper threads: the archive
// must not vary.
void TestXmlFormats::documentDeflatedTheSameHoweverCut()
{
    QFETCH(int, cut);
    QFETCH(unsigned, helpers);
    std::string document;
    std::uint32_t state = 12345;
    // The document is longer than three pieces of the stream, so there is more than one block for
    // helpers to work on and the last one is not full. The numbers come from a fixed start value
    // and wrap in 32 bits, so the document is the same in each run while its lines differ.
    while (document.size() < 3 * DeflateStream::kPieceSize + 12345) {
        state = state * 1103515245u + 12345u;
        document += "<Placemark><name>" + std::to_string(state >> 8) + "</name></Placemark>\n";
    }
    struct Deflated {
        std::string Bytes;
        std::uint64_t Size;
        std::uint32_t Crc32;
    };
    // Runs one whole stream and gathers its blocks in order. The piece must not be 0, or the loop
    // would not move on; substr cuts the last piece to what is left.
    const auto deflated = [&](std::size_t piece, unsigned helperCount) {
        DeflateStream stream(helperCount);
        for (std::size_t done = 0; done < document.size(); done += piece)
            stream.Put(std::string_view(document).substr(done, piece));
        // The size, the checksum and the blocks are read after Finish, because before it pieces
        // may still be waiting to be deflated.
        stream.Finish();
        Deflated out{std::string(), stream.Size(), stream.Crc32()};
        for (const std::string& block : stream.Blocks())
            out.Bytes += block;
        return out;
    };
    // The result to compare with: one piece and no helper threads.
    const Deflated whole = deflated(document.size(), 0);
    const Deflated cutUp = deflated(cut == 0 ? document.size() : static_cast<std::size_t>(cut), helpers);
    QVERIFY(cutUp.Bytes == whole.Bytes);
    QCOMPARE(cutUp.Size, document.size());
    // The stream's checksum is of the document and not of the deflated bytes, as a zip directory
    // needs it. zlib's own crc32 over the whole text gives the expected value.
    QCOMPARE(cutUp.Crc32, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(document.data()),
                                                           static_cast<uInt>(document.size()))));
    const std::string& bytes = cutUp.Bytes;
    // And it inflates to the document.
    std::string inflated(document.size() + 1, '\0');
    // The braces set all members to zero, so zlib uses its own memory functions.
    z_stream z{};
    // A negative window size means raw deflate data without the zlib header and checksum, the form
    // in which zip archives hold it.
    QCOMPARE(inflateInit2(&z, -15), Z_OK);
    // next_in is not a pointer to const in zlib's default interface, hence the cast; inflate only
    // reads from it.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(inflated.data());
    z.avail_out = static_cast<uInt>(inflated.size());
    // One call is enough because all input is there and the output has room for one byte more than
    // the document. Z_STREAM_END comes only when the last block has been read to its end, so a
    // stream without a proper end fails.
    const int status = inflate(&z, Z_FINISH);
    // Takes off the part of the buffer that was not filled. With the right document that is the
    // one spare byte; a longer output would use it and then differ.
    inflated.resize(inflated.size() - z.avail_out);
    // Comes before the checks, because a failing check returns from the function and would leave
    // zlib's memory behind.
    inflateEnd(&z);
    QCOMPARE(status, Z_STREAM_END);
    QVERIFY(inflated == document);
}

void TestXmlFormats::kmzSaveFaultKeepsTheOldFile_data()
{
    QTest::addColumn<SaveStep>("step");
    QTest::addColumn<int>("error");

    // Each row names the step at which saving breaks and the system error that the save has to
    // report.
    QTest::newRow("disk full while writing") << SaveStep::Write << ENOSPC;
    QTest::newRow("sync fails") << SaveStep::Sync << EIO;
    QTest::newRow("rename fails") << SaveStep::Rename << EACCES;
}

// The archive is saved as every map file is: a fault at any step leaves the
// old file as it was; the next save writes the whole archive.
void TestXmlFormats::kmzSaveFaultKeepsTheOldFile()
{
    QFETCH(SaveStep, step);
    QFETCH(int, error);

    SurveyData survey = GoldenSurvey();
    const SelectorList list = GoldenList(survey);
    const ExportOptions options = Options(OutputFormat::Kmz, 0, {"wep"});
    QTemporaryDir dir;
    const std::string path = dir.filePath("map.kmz").toStdString();
    const QByteArray old("the old file");
    // The old content is not an archive at all, so it cannot be mistaken for a new one.
    QVERIFY(WriteTestFile(QString::fromStdString(path), old));
    const std::vector<std::string> names;
    const std::vector<FileIdentity> identities;

    InjectSaveFaultForTesting(step, 1, error);
    const SavedMapFile failed = SaveMapFile(path, survey, list, options, {names, identities});
    // The faults are cleared before the first check. A failing check returns at once, and the
    // fault would otherwise stay set for the next row.
    ClearSaveFaultsForTesting();
    QCOMPARE(failed.Outcome, SaveOutcome::CannotCreate);
    // The error has to be that of the step that failed, not one from cleaning up after it.
    QCOMPARE(failed.Error, error);
    QCOMPARE(ReadTestFile(QString::fromStdString(path)), old);
    // The old file is the only one in the directory, so the failed save has left no temporary file
    // beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"map.kmz"});

    // The same call with the same arguments, so the earlier failure must not have changed the
    // survey or the list in a way that matters. The bytes are compared with a fresh Build, which
    // works because the same survey and options give the same archive.
    const SavedMapFile saved = SaveMapFile(path, survey, list, options, {names, identities});
    QCOMPARE(saved.Outcome, SaveOutcome::Saved);
    QCOMPARE(ReadTestFile(QString::fromStdString(path)), Build(survey, list, options));
}

// Makes a main function without an application object, which these tests do not need. The moc
// output is included after it because the class with Q_OBJECT is defined in a source file and not
// in a header.
QTEST_APPLESS_MAIN(TestXmlFormats)
#include "tst_export_xml_formats.moc"
