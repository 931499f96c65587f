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
        QTest::newRow("NUL and controls") << QByteArray("\0\x1f\x7f", 3) << true << C{0, 0x1F, 0x7F};
        QTest::newRow("Latin-1 byte") << QByteArray("caf\xe9") << false << C{'c', 'a', 'f', 0xE9};
        QTest::newRow("lone continuation byte") << QByteArray("\x80x") << false << C{0x80, 'x'};
        QTest::newRow("sequence cut at the end") << QByteArray("\xc3\xa9\xe2\x82") << false
                                                 << C{0xC3, 0xA9, 0xE2, 0x82};
        QTest::newRow("overlong form") << QByteArray("\xc0\xaf") << false << C{0xC0, 0xAF};
        QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << false << C{0xED, 0xA0, 0x80};
        QTest::newRow("above U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << false << C{0xF4, 0x90, 0x80, 0x80};
        QTest::newRow("five-byte lead") << QByteArray("\xf8\x88\x80\x80\x80") << false
                                        << C{0xF8, 0x88, 0x80, 0x80, 0x80};
        QTest::newRow("empty") << QByteArray() << true << C{};
    }

    // Valid UTF-8 is read as it is; anything else, every byte as Latin-1.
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
};

QTEST_APPLESS_MAIN(TestTextEncoding)
#include "tst_text_encoding.moc"
