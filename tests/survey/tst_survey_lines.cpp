/*
 * Checks how `SurveyLineList` cuts a block of bytes into lines and that those lines stay readable
 * afterwards. The `_data` slot fills a table of inputs and expected lines, and Qt Test runs the
 * slot of the same name once per row. CR, LF and CR LF each end a line, a last break opens no
 * further line, and NUL ends the text.
 */
#include <QTest>

#include "survey_lines.h"

using brisolde::SurveyLineList;


class TestSurveyLines : public QObject {
    Q_OBJECT

private slots:
    void splits_data();
    void splits();
    void keepsLinesValidAfterMove();
};

void TestSurveyLines::splits_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArrayList>("lines");

    QTest::newRow("empty file") << QByteArray() << QByteArrayList{};
    QTest::newRow("one line, no break") << QByteArray("abc") << QByteArrayList{"abc"};
    QTest::newRow("one line, CR LF at end") << QByteArray("abc\r\n") << QByteArrayList{"abc"};
    QTest::newRow("two breaks at end add one empty line")
        << QByteArray("abc\r\n\r\n") << QByteArrayList{"abc", ""};
    QTest::newRow("LF alone") << QByteArray("a\nb\nc") << QByteArrayList{"a", "b", "c"};
    QTest::newRow("CR alone") << QByteArray("a\rb\rc\r") << QByteArrayList{"a", "b", "c"};
    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\nc") << QByteArrayList{"a", "b", "c"};
    QTest::newRow("LF CR ends a line, then an empty one")
        << QByteArray("a\n\rb") << QByteArrayList{"a", "", "b"};
    QTest::newRow("blank line in the middle") << QByteArray("a\r\n\r\nb") << QByteArrayList{"a", "", "b"};
    // The explicit length 7 carries the bytes past the NUL into the array; without it the literal
    // would stop at "a\nb" and the rule would go untested.
    QTest::newRow("NUL ends the text") << QByteArray("a\nb\0c\nd", 7) << QByteArrayList{"a", "b"};
    QTest::newRow("NUL at start") << QByteArray("\0a\n", 3) << QByteArrayList{};
    QTest::newRow("0x1A after last break is its own line")
        << QByteArray("a\r\n\x1A") << QByteArrayList{"a", "\x1A"};
    // The literal is split because "\x1Ab" would be read as one longer hex escape.
    QTest::newRow("0x1A inside a line stays") << QByteArray("a\x1A" "b\n") << QByteArrayList{"a\x1A" "b"};
    QTest::newRow("nothing trimmed") << QByteArray("  a \t\n") << QByteArrayList{"  a \t"};
    QTest::newRow("only a break") << QByteArray("\n") << QByteArrayList{""};
}

void TestSurveyLines::splits()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArrayList, lines);

    SurveyLineList list;
    list.Assign(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    QByteArrayList got;
    for (std::size_t i = 0; i < list.Count(); ++i) {
        const std::string_view line = list.Line(i);
        got << QByteArray(line.data(), static_cast<qsizetype>(line.size()));
    }
    QCOMPARE(got, lines);
}

void TestSurveyLines::keepsLinesValidAfterMove()
{
    // A short text lives inside the string object itself; the lines must
    // still point at the kept bytes.
    SurveyLineList list;
    std::string bytes = "N1\nS2";
    list.Assign(std::move(bytes));
    // Refilling the moved-from string with text of the same length exposes lines that still point
    // into it: they would read "xx" and "yy".
    bytes = "xx\nyy";
    QCOMPARE(QByteArray(list.Line(0).data(), 2), QByteArray("N1"));
    QCOMPARE(QByteArray(list.Line(1).data(), 2), QByteArray("S2"));
}

QTEST_APPLESS_MAIN(TestSurveyLines)
#include "tst_survey_lines.moc"
