#include <QSet>
#include <QTest>

#include <cmath>

#include "export_test_support.h"
#include "map_export.h"
#include "open_survey.h"

using namespace brisolde;

namespace {

// Reads a PCX5 waypoint file the way column-based readers do: the title line
// "H  IDNT ..." gives the column where each field starts, and a field runs to
// the start of the next.
class ColumnReader {
public:
    explicit ColumnReader(const QByteArray& file)
    {
        for (QByteArray line : file.split('\n')) {
            if (line.endsWith('\r'))
                line.chop(1);
            if (line.startsWith("H  IDNT"))
                ReadTitles(line);
            else if (line.startsWith('W'))
                waypoints_ << line;
        }
    }

    bool HasTitles() const { return !starts_.isEmpty(); }
    const QByteArrayList& Waypoints() const { return waypoints_; }

    QByteArray Field(const QByteArray& waypoint, const QByteArray& title) const
    {
        const qsizetype i = titles_.indexOf(title);
        if (i < 0)
            return {};
        const qsizetype end = i + 1 < starts_.size() ? starts_.at(i + 1) : waypoint.size();
        return waypoint.mid(starts_.at(i), end - starts_.at(i)).trimmed();
    }

private:
    void ReadTitles(const QByteArray& line)
    {
        // The record type "H" is no column; ";waypts" is a comment.
        for (qsizetype i = 1; i < line.size(); ++i) {
            if (line.at(i) != ' ' && line.at(i - 1) == ' ' && line.at(i) != ';') {
                const qsizetype end = line.indexOf(' ', i);
                titles_ << line.mid(i, (end < 0 ? line.size() : end) - i);
                starts_ << i;
            }
        }
    }

    QByteArrayList titles_;
    QList<qsizetype> starts_;
    QByteArrayList waypoints_;
};

// "N4045.38520" or "W07359.00482" in decimal degrees: the last eight
// characters are the minutes.
double Degrees(const QByteArray& field, bool& ok)
{
    ok = field.size() >= 10 && QByteArray("NSEW").contains(field.at(0));
    if (!ok)
        return 0;
    bool degreesOk = false;
    bool minutesOk = false;
    const QByteArray digits = field.mid(1);
    const double value =
        digits.chopped(8).toInt(&degreesOk) + digits.right(8).toDouble(&minutesOk) / 60.0;
    ok = degreesOk && minutesOk;
    return (field.at(0) == 'S' || field.at(0) == 'W') ? -value : value;
}

}  // namespace

class TestPcx5Readback : public QObject {
    Q_OBJECT

private slots:
    void positions_data();
    void positions();
};

void TestPcx5Readback::positions_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("selection");

    QTest::newRow("own survey, All") << QStringLiteral(BRISOLDE_TEST_DATA "/export/survey-small.txt") << 0;
    QTest::newRow("own survey, Best SNR") << QStringLiteral(BRISOLDE_TEST_DATA "/export/survey-small.txt") << 3;
    QTest::newRow("scanner sample, All") << QStringLiteral(BRISOLDE_SHARED_FIXTURES "/survey-sample.txt") << 0;
}

// Every waypoint is found at the columns of the titles, and its position is
// that of the table record its identifier names.
void TestPcx5Readback::positions()
{
    QFETCH(QString, path);
    QFETCH(int, selection);

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        QSKIP(qPrintable(QStringLiteral("survey %1 is not here; skipping its read-back").arg(path)));
    SurveyData survey;
    SelectorList list;
    QCOMPARE(OpenSurvey(survey, list, file.readAll().toStdString(), PointSelection::All), -1);
    QVERIFY(survey.PointCount > 0);

    ExportOptions options;
    options.OutputFormat = OutputFormat::Pcx5;
    options.PointSelection = PointSelection(selection);
    options.IncludeChannel = false;
    options.IncludeSSID = options.IncludeMAC = options.WEPCode = true;
    const ColumnReader reader(QByteArray::fromStdString(BuildMapFile(survey, list, options)));
    QVERIFY(reader.HasTitles());
    QCOMPARE(reader.Waypoints().size(), selection == 0 ? qsizetype(survey.PointCount) : qsizetype(list.size()));

    // Single precision keeps the degrees to within half a unit in the last
    // place (under 7.7e-6 below 256 degrees), and the minutes are cut after
    // five decimals (under 1.7e-7 degrees).
    const double tolerance = 1e-5;
    QSet<int> seen;
    for (const QByteArray& waypoint : reader.Waypoints()) {
        bool ok = false;
        const int id = reader.Field(waypoint, "IDNT").toInt(&ok);
        QVERIFY2(ok && id >= 0 && id < survey.PointCount && !seen.contains(id), waypoint.constData());
        seen.insert(id);
        const TSurveyPoint& point = survey.PointTable[id];

        const double latitude = Degrees(reader.Field(waypoint, "LATITUDE"), ok);
        QVERIFY2(ok, waypoint.constData());
        QVERIFY2(std::fabs(latitude - QByteArray(point.Latitude).toDouble()) <= tolerance, waypoint.constData());
        const double longitude = Degrees(reader.Field(waypoint, "LONGITUDE"), ok);
        QVERIFY2(ok, waypoint.constData());
        QVERIFY2(std::fabs(longitude - QByteArray(point.Longitude).toDouble()) <= tolerance, waypoint.constData());

        QCOMPARE(reader.Field(waypoint, "DESCRIPTION"),
                 (QByteArray(point.SSID) + ' ' + QByteArray(point.MAC)).left(40).trimmed());
        QCOMPARE(reader.Field(waypoint, "SYMBOL"), QByteArray((point.Flags & kWepFlag) ? "3" : "2"));
    }
}

QTEST_APPLESS_MAIN(TestPcx5Readback)
#include "tst_export_pcx5_readback.moc"
