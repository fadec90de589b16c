// What a report writes to a terminal: a story's control characters escaped
// so that none reaches the terminal and none cuts the line short, the rest
// of the text as it is; and a system name's stray bytes shown as bytes.

#include "os/reporttext.h"

#include <cstdio>
#include <QtTest>

// Checks the two conversions that reports go through: reportBytes for text bound for a stream,
// nameForReport for the raw bytes of a name. Two table-driven tests compare exact results, and a
// third sends text through printReport into a temporary file and reads it back.
class TestReportText : public QObject {
    Q_OBJECT
private slots:
    void controlCharactersAreEscaped_data();
    void controlCharactersAreEscaped();
    void printedWholePastANul();
    void namesShowTheirStrayBytes_data();
    void namesShowTheirStrayBytes();
};

void TestReportText::controlCharactersAreEscaped_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("written");

    // The line feed is the one control character here that passes unescaped, since reports span
    // lines.
    QTest::newRow("plain, Japanese and line ends")
        << QStringLiteral("第一章: \"abc\"\n次\n") << QStringLiteral("第一章: \"abc\"\n次\n").toUtf8();
    // The explicit length 3 keeps the NUL inside the string; the result is the escape \x00
    // followed by the digit 2.
    QTest::newRow("NUL") << QString::fromUtf16(u"1\u00002", 3) << QByteArray("1\\x002");
    QTest::newRow("terminal title and clear")
        << QStringLiteral("\x1b[2J\x1b]0;pwned\x07") << QByteArray("\\x1b[2J\\x1b]0;pwned\\x07");
    QTest::newRow("tab and carriage return") << QStringLiteral("a\tb\rc") << QByteArray("a\\x09b\\x0dc");
    QTest::newRow("DEL") << QStringLiteral("a\x7f") << QByteArray("a\\x7f");
    // C1 characters take two bytes each in UTF-8, so the escape gives the character's number in
    // four digits, not its bytes.
    QTest::newRow("C1, as characters") << QString(QChar(0x9b)) + QStringLiteral("2J") + QChar(0x85)
                                       << QByteArray("\\u009b2J\\u0085");
    QTest::newRow("just past C1") << QString(QChar(0xa0)) << QString(QChar(0xa0)).toUtf8();
}

void TestReportText::controlCharactersAreEscaped()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, written);
    QCOMPARE(reportBytes(text), written);
}

void TestReportText::printedWholePastANul()
{
    std::FILE *stream = std::tmpfile();
    QVERIFY(stream);
    printReport(stream, QString::fromUtf16(u"a\u0000b\n", 4) + QStringLiteral("1 error\n"));
    // Switching a stream from writing to reading needs a reposition in between.
    std::rewind(stream);
    char buffer[64] = {};
    const size_t read = std::fread(buffer, 1, sizeof buffer, stream);
    std::fclose(stream);
    // Building the array from the count read lets a raw NUL show up as a difference instead of
    // ending the comparison.
    QCOMPARE(QByteArray(buffer, qsizetype(read)), QByteArray("a\\x00b\n1 error\n"));
}

void TestReportText::namesShowTheirStrayBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");

    QTest::newRow("valid") << QStringLiteral("物語/dat").toUtf8() << QStringLiteral("物語/dat");
    QTest::newRow("stray byte at the end") << QByteArray("sd/bad\xff") << QStringLiteral("sd/bad\\xff");
    QTest::newRow("a sequence cut short") << QByteArray("a\xe7\x89") << QStringLiteral("a\\xe7\\x89");
    // Decoded leniently, these two bytes would give 0x2f, a slash that the name does not hold.
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << QStringLiteral("\\xc0\\xaf");
    QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << QStringLiteral("\\xed\\xa0\\x80");
    QTest::newRow("valid after stray") << QByteArray("\x80語") << QStringLiteral("\\x80語");
}

void TestReportText::namesShowTheirStrayBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QCOMPARE(nameForReport(bytes), shown);
}

QTEST_MAIN(TestReportText)
#include "tst_reporttext.moc"
