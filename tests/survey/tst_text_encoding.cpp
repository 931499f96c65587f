/*
 * Checks how raw bytes become characters: IsValidUtf8 decides whether a text is UTF-8, and
 * ForEachCharacter hands the characters it reads to a callback that collects them in a list. A
 * table of byte strings covers both outcomes, and a loop covers the bytes from 0x80 to 0xFF one at
 * a time. The choice falls on the whole text, so one bad sequence also changes how the good ones
 * before it are read.
 */
#include <QTest>

#include <string_view>

#include "text_encoding.h"

using namespace brisolde;

class TestTextEncoding : public QObject {
    Q_OBJECT

private slots:
    void characters_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("utf8");
        QTest::addColumn<QList<uint>>("characters");

        using C = QList<uint>;
        QTest::newRow("ASCII") << QByteArray("ab 1") << true << C{'a', 'b', ' ', '1'};
        QTest::newRow("long ASCII run") << QByteArray("0123456789abcdef\xc3\xa9") << true
                                        << C{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd',
                                             'e', 'f', 0xE9};
        QTest::newRow("two, three and four bytes") << QByteArray("\xc3\xa9\xe2\x82\xac\xf0\x9f\x93\xb6") << true
                                                   << C{0xE9, 0x20AC, 0x1F4F6};
        QTest::newRow("highest code point") << QByteArray("\xf4\x8f\xbf\xbf") << true << C{0x10FFFF};
        // The length 3 is given because a QByteArray built from a bare C string would end at the
        // leading NUL and hold nothing.
        QTest::newRow("NUL and controls") << QByteArray("\0\x1f\x7f", 3) << true << C{0, 0x1F, 0x7F};
        QTest::newRow("Windows-1252 letter") << QByteArray("caf\xe9") << false << C{'c', 'a', 'f', 0xE9};
        QTest::newRow("lone continuation byte") << QByteArray("\x80x") << false << C{0x20AC, 'x'};
        // The first two bytes alone would be valid and give 0xE9, but the cut sequence after them
        // turns the whole text into Windows-1252: four bytes, four characters, with 0x82 read as
        // 0x201A.
        QTest::newRow("sequence cut at the end") << QByteArray("\xc3\xa9\xe2\x82") << false
                                                 << C{0xC3, 0xA9, 0xE2, 0x201A};
        QTest::newRow("overlong form") << QByteArray("\xc0\xaf") << false << C{0xC0, 0xAF};
        QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << false << C{0xED, 0xA0, 0x20AC};
        // 0x90 has no character in Windows-1252, so it comes out as the replacement character
        // 0xFFFD.
        QTest::newRow("above U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << false
                                        << C{0xF4, 0xFFFD, 0x20AC, 0x20AC};
        QTest::newRow("five-byte lead") << QByteArray("\xf8\x88\x80\x80\x80") << false
                                        << C{0xF8, 0x02C6, 0x20AC, 0x20AC, 0x20AC};
        QTest::newRow("curly quotes, ellipsis, euro") << QByteArray("Caf\xe9 \x93Gast\x94\x85 \x80") << false
                                                      << C{'C', 'a', 'f', 0xE9, ' ', 0x201C, 'G', 'a', 's', 't',
                                                           0x201D, 0x2026, ' ', 0x20AC};
        QTest::newRow("empty") << QByteArray() << true << C{};
    }

    // Valid UTF-8 is read as it is; anything else, every byte as Windows-1252.
    void characters()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, utf8);
        QFETCH(QList<uint>, characters);

        const std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        QCOMPARE(IsValidUtf8(view), utf8);
        QList<uint> read;
        ForEachCharacter(view, [&read](char32_t c) { read << static_cast<uint>(c); });
        QCOMPARE(read, characters);
    }

    // Every byte from 0x80 up, alone after an ASCII letter (never valid
    // UTF-8): the code page's own table, no C1 control left.
    void everyHighByteAsWindows1252()
    {
        // 0x80 to 0x9F; 0 where the code page defines nothing.
        const char32_t high[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                   0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
        // The counter is wider than a byte: an unsigned char would wrap from 0xFF to 0 and the
        // loop would not end.
        for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
            const char bytes[] = {'x', static_cast<char>(byte)};
            QList<uint> read;
            ForEachCharacter(std::string_view(bytes, 2), [&read](char32_t c) { read << static_cast<uint>(c); });
            // For example 0x93 takes high[0x13], which is 0x201C; 0xE9 is its own code point; 0x81
            // finds 0 and becomes 0xFFFD below.
            char32_t expected = byte >= 0xA0 ? byte : high[byte - 0x80];
            if (expected == 0)
                expected = 0xFFFD;
            // The extra parentheses keep the macro from splitting the list at its comma.
            QCOMPARE(read, (QList<uint>{'x', static_cast<uint>(expected)}));
            QVERIFY(read.at(1) >= 0xA0);
        }
    }
};

QTEST_APPLESS_MAIN(TestTextEncoding)
#include "tst_text_encoding.moc"
