/*
 * Splits texts into lines and counts those that start like a record, against a table with the
 * lines spelled out. Qt Test calls splits once for each row of splits_data and matches the columns
 * by name. Each text is first cut at its NUL and then drained through one LineReader, so a row
 * tests both steps together.
 */
#include <QTest>

#include "line_reader.h"

using namespace brisolde;

class TestLineReader : public QObject {
    Q_OBJECT

private slots:
    void splits_data();
    void splits();
};

void TestLineReader::splits_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<int>("recordLineBound");  // lines starting with N or S

    QTest::newRow("empty file") << QByteArray() << QByteArrayList{} << 0;
    QTest::newRow("one line, no break") << QByteArray("N1") << QByteArrayList{"N1"} << 1;
    QTest::newRow("one line, CR LF at end") << QByteArray("abc\r\n") << QByteArrayList{"abc"} << 0;
    QTest::newRow("two breaks at end add one empty line")
        << QByteArray("abc\r\n\r\n") << QByteArrayList{"abc", ""} << 0;
    QTest::newRow("LF alone") << QByteArray("N\nb\nS") << QByteArrayList{"N", "b", "S"} << 2;
    QTest::newRow("CR alone") << QByteArray("N\rS\rc\r") << QByteArrayList{"N", "S", "c"} << 2;
    QTest::newRow("CR LF") << QByteArray("a\r\nN\r\nS") << QByteArrayList{"a", "N", "S"} << 2;
    QTest::newRow("LF CR ends a line, then an empty one")
        << QByteArray("a\n\rN") << QByteArrayList{"a", "", "N"} << 1;
    QTest::newRow("blank line in the middle") << QByteArray("a\r\n\r\nb") << QByteArrayList{"a", "", "b"} << 0;
    // The length 7 keeps the bytes behind the NUL, which a bare literal would lose before CutAtNul
    // saw them.
    QTest::newRow("NUL ends the text") << QByteArray("N\nS\0N\nS", 7) << QByteArrayList{"N", "S"} << 2;
    QTest::newRow("NUL at start") << QByteArray("\0a\n", 3) << QByteArrayList{} << 0;
    QTest::newRow("0x1A after last break is its own line")
        << QByteArray("a\r\n\x1A") << QByteArrayList{"a", "\x1A"} << 0;
    // The literal is in two pieces because the b is a hexadecimal digit and would otherwise join
    // the escape before it.
    QTest::newRow("0x1A inside a line stays") << QByteArray("a\x1A" "b\n") << QByteArrayList{"a\x1A" "b"} << 0;
    QTest::newRow("nothing trimmed") << QByteArray("  N \t\n") << QByteArrayList{"  N \t"} << 0;
    QTest::newRow("only a break") << QByteArray("\n") << QByteArrayList{""} << 0;
    QTest::newRow("comments cost no record") << QByteArray("#\n#\r\n# N\nN") << QByteArrayList{"#", "#", "# N", "N"}
                                             << 1;
}

void TestLineReader::splits()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArrayList, lines);
    QFETCH(int, recordLineBound);

    // The view takes the array's full size, so it is CutAtNul that ends the text and not the
    // conversion.
    const std::string_view text = CutAtNul(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    LineReader reader(text);
    QByteArrayList got;
    std::string_view line;
    while (reader.Next(line))
        got << QByteArray(line.data(), static_cast<qsizetype>(line.size()));
    QCOMPARE(got, lines);
    // Only the first byte of a line is tested: "# N" does not count, so the last row expects 1
    // from four lines.
    QCOMPARE(int(CountLineStarts(text, [](unsigned char c) { return c == 'N' || c == 'S'; })), recordLineBound);
}

QTEST_APPLESS_MAIN(TestLineReader)
#include "tst_line_reader.moc"
