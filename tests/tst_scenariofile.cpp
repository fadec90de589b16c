#include "story/runtimeerror.h"
#include "story/scenariofile.h"
#include "support/watchdog.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

// The scenario line reader and the CP932 text it reads.
class TestScenarioFile : public QObject {
    Q_OBJECT

private slots:
    void init();

    void lines_data();
    void lines();
    void lineEndsAcrossReadPieces_data();
    void lineEndsAcrossReadPieces();
    void seekGoesBackToAnyLine_data();
    void seekGoesBackToAnyLine();
    void skippedLinesEndWhereReadOnesDo_data();
    void skippedLinesEndWhereReadOnesDo();
    void fileCutShortWhileOpen();
    void openFailures_data();
    void openFailures();
    void closeAndReopen();

    void decodesLikeTheReferenceTable();
    void pairsOutsideTheTableAreReplaced();
    void brokenBytes_data();
    void brokenBytes();
    void encodes_data();
    void encodes();
    void encodingRoundTrips();

private:
    QString write(const QByteArray &content, const QString &name = QStringLiteral("r00"));
    QStringList readAll(const QString &path);

    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

// The reference table of tools/make_cp932_table.py: bytes -> code point.
QList<QPair<QByteArray, char32_t>> referenceTable()
{
    QList<QPair<QByteArray, char32_t>> table;
    QFile file(QStringLiteral(VELDRANA_TEST_DATA "/cp932/cp932.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return table;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> fields = line.split(' ');
        table.append({ QByteArray::fromHex(fields.at(0)), fields.at(1).toUInt(nullptr, 16) });
    }
    return table;
}

// Single bytes that Python's codec (like Windows itself) decodes to C1
// controls or private-use code points, but that the system's converter
// rejects and that are no characters in any story: 0x80 and 0xA0 and
// 0xFD to 0xFF. The reader shows them as U+FFFD, the mark of a damaged
// file, rather than as invisible characters. Every double-byte code,
// user-defined area included, agrees with the table.
const QList<QByteArray> &bytesReplacedOnPurpose()
{
    static const QList<QByteArray> bytes { "\x80", "\xA0", "\xFD", "\xFE", "\xFF" };
    return bytes;
}

QString text32(char32_t code)
{
    return QString::fromUcs4(&code, 1);
}

} // namespace

void TestScenarioFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

QString TestScenarioFile::write(const QByteArray &content, const QString &name)
{
    const QString path = m_dir->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QStringList TestScenarioFile::readAll(const QString &path)
{
    ScenarioFile file;
    file.open(path);
    QStringList lines;
    while (!file.atEnd()) {
        lines << file.readLine();
        if (file.lineNumber() != lines.size())
            qFatal("line number %d after %d lines", file.lineNumber(), int(lines.size()));
    }
    return lines;
}

void TestScenarioFile::lines_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("empty file") << QByteArray() << QStringList();
    QTest::newRow("last line without end") << QByteArray("a\r\nb") << QStringList { "a", "b" };
    QTest::newRow("CR LF at the end ends no extra line") << QByteArray("a\r\n") << QStringList { "a" };
    QTest::newRow("lone CR") << QByteArray("a\rb\r") << QStringList { "a", "b" };
    QTest::newRow("lone LF") << QByteArray("a\nb\n") << QStringList { "a", "b" };
    QTest::newRow("LF CR is two ends") << QByteArray("a\n\rb") << QStringList { "a", "", "b" };
    QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb") << QStringList { "a", "", "b" };
    QTest::newRow("empty lines") << QByteArray("\r\n\r\n") << QStringList { "", "" };
    QTest::newRow("mixed ends") << QByteArray("1\r\n2\n3\r4") << QStringList { "1", "2", "3", "4" };
    QTest::newRow("blanks are kept") << QByteArray(" 8 \t\r\n") << QStringList { " 8 \t" };
    QTest::newRow("CP932") << QByteArray("8 \x81\x97\x81\x75\x82\xa0\x81\x60\xb1\x81\x76\r\n")
                           << QStringList { "8 ＠「あ～ｱ」" };
    // 0x5C is the second byte of many CP932 characters; it must not be
    // taken for anything on its own.
    QTest::newRow("CP932 trail 0x5C") << QByteArray("\x83\x5c\x95\x5c\r\n") << QStringList { "ソ表" };
    QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF"
                                              "8 あ\r\n～")
                                << QStringList { "8 あ", "～" };
    QTest::newRow("UTF-8 mark alone") << QByteArray("\xEF\xBB\xBF") << QStringList();
    QTest::newRow("UTF-8 mark and an empty line") << QByteArray("\xEF\xBB\xBF\n") << QStringList { "" };
    // Only the very first bytes select UTF-8; later the same bytes are
    // CP932: a pair that is no character, then the katakana "ｿ".
    QTest::newRow("UTF-8 mark later") << QByteArray("a\r\n\xEF\xBB\xBF") << QStringList { "a", "\uFFFDｿ" };
    QTest::newRow("lead byte before the line end") << QByteArray("\x82\r\nA") << QStringList { "\uFFFD", "A" };
}

void TestScenarioFile::lines()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, expected);
    QCOMPARE(readAll(write(content)), expected);
}

void TestScenarioFile::lineEndsAcrossReadPieces_data()
{
    QTest::addColumn<int>("shift");
    // Lines of "あ" and CR LF are four bytes long. Shifting them by zero to
    // three bytes puts the CR, the LF and either byte of "あ" at the end of
    // each piece that the reader takes from the file, whatever its size.
    for (int shift = 0; shift < 4; ++shift)
        QTest::addRow("shift %d", shift) << shift;
}

void TestScenarioFile::lineEndsAcrossReadPieces()
{
    QFETCH(int, shift);
    const int count = 300000;
    QByteArray content(shift, 'x');
    content += "\r\n";
    for (int i = 0; i < count; ++i)
        content += "\x82\xa0\r\n";

    ScenarioFile file;
    file.open(write(content));
    QCOMPARE(file.readLine(), QString(shift, u'x'));
    int read = 0;
    while (!file.atEnd()) {
        const QString line = file.readLine();
        if (line != u"あ")
            QFAIL(qPrintable(QStringLiteral("line %1 is \"%2\"").arg(file.lineNumber()).arg(line)));
        ++read;
    }
    QCOMPARE(read, count);
    QCOMPARE(file.lineNumber(), count + 1);
}

void TestScenarioFile::seekGoesBackToAnyLine_data()
{
    lines_data();
    // Lines of "あ" and CR LF after a first line of one or three bytes: the
    // first read piece then ends between the two bytes of a character or
    // between CR and LF.
    for (int shift : { 1, 3 }) {
        QByteArray content(shift, 'x');
        content += "\r\n";
        QStringList expected { QString(shift, u'x') };
        for (int i = 0; i < 20000; ++i) {
            content += "\x82\xa0\r\n";
            expected << QStringLiteral("あ");
        }
        QTest::addRow("a read piece ending after %d bytes of a line", shift) << content << expected;
    }
}

// A position taken before any line, in CP932 or UTF-8 and at any line end,
// brings a file opened afresh back there: the same lines follow with the
// same numbers.
void TestScenarioFile::seekGoesBackToAnyLine()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, expected);
    const QString path = write(content);
    std::vector<ScenarioFile::Position> positions;
    {
        ScenarioFile file;
        file.open(path);
        positions.push_back(file.position());
        while (!file.atEnd()) {
            file.readLine();
            positions.push_back(file.position());
        }
    }
    QCOMPARE(qsizetype(positions.size()), expected.size() + 1);
    // Each position's digest is that of the file's bytes before it, however
    // the reads cut them.
    for (const ScenarioFile::Position &position : positions) {
        ByteDigest before;
        before.add(QByteArrayView(content).first(position.offset));
        QVERIFY2(position.bytesBefore == before, qPrintable(QString::number(position.offset)));
    }
    for (size_t taken = 0; taken < positions.size(); ++taken) {
        // Long files are checked around the end of the first read piece.
        if (positions.size() > 100 && taken > 2 && (taken < 16370 || taken > 16400) && taken + 2 < positions.size())
            continue;
        ScenarioFile file;
        file.open(path);
        file.seek(positions[taken]);
        QCOMPARE(file.lineNumber(), int(taken));
        QStringList rest;
        while (!file.atEnd())
            rest << file.readLine();
        QCOMPARE(rest, expected.mid(qsizetype(taken)));
        QCOMPARE(file.lineNumber(), int(expected.size()));
        // Read on from the position, the file has the digest of the whole.
        QVERIFY(file.position().bytesBefore == positions.back().bytesBefore);
    }
}

void TestScenarioFile::skippedLinesEndWhereReadOnesDo_data()
{
    seekGoesBackToAnyLine_data();
}

// Lines gone past undecoded leave the file where reading them would have:
// the same line number, the same position, the same lines after.
void TestScenarioFile::skippedLinesEndWhereReadOnesDo()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, expected);
    const QString path = write(content);
    const bool longFile = expected.size() > 100;
    for (qsizetype skipped = 0; skipped <= expected.size(); ++skipped) {
        // Long files are checked around the end of the first read piece.
        if (longFile && skipped > 2 && (skipped < 16370 || skipped > 16400) && skipped + 2 < expected.size())
            continue;
        ScenarioFile read;
        read.open(path);
        ScenarioFile skipping;
        skipping.open(path);
        for (qsizetype i = 0; i < skipped; ++i) {
            read.readLine();
            skipping.skipLine();
        }
        QCOMPARE(skipping.lineNumber(), int(skipped));
        QCOMPARE(skipping.position().offset, read.position().offset);
        QCOMPARE(skipping.atEnd(), skipped == expected.size());
        QStringList rest;
        while (!skipping.atEnd())
            rest << skipping.readLine();
        QCOMPARE(rest, expected.mid(skipped));
    }
}

void TestScenarioFile::fileCutShortWhileOpen()
{
    QByteArray content;
    for (int i = 0; i < 200000; ++i)
        content += "8 line\r\n";
    const QString path = write(content);

    ScenarioFile file;
    file.open(path);
    QCOMPARE(file.readLine(), QStringLiteral("8 line"));
    QVERIFY(QFile::resize(path, 3));

    // What was already read in may still come out, but the reader must end
    // without a fault and never hand on a line that was not in the file.
    int lines = 1;
    while (!file.atEnd()) {
        const QString line = file.readLine();
        QVERIFY2(line == u"8 line" || QStringLiteral("8 line").startsWith(line), qPrintable(line));
        QVERIFY(++lines <= 200000);
    }
    QVERIFY(lines < 200000);
    file.close();

    // A file replaced under the same name: the open one reads on to its end.
    file.open(path);
    QVERIFY(QFile::remove(path));
    write("other\r\n");
    QCOMPARE(file.readLine(), QStringLiteral("8 l"));
    QVERIFY(file.atEnd());
}

void TestScenarioFile::openFailures_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing") << "missing";
    QTest::newRow("folder") << "folder";
    QTest::newRow("unreadable") << "unreadable";
    QTest::newRow("named pipe") << "pipe";
    QTest::newRow("link to /dev/zero") << "zero";
}

void TestScenarioFile::openFailures()
{
    QFETCH(QString, kind);
    QString path = m_dir->filePath(QStringLiteral("r00"));
    if (kind == u"folder") {
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("r00")));
    } else if (kind == u"unreadable") {
        // A link to itself cannot be opened by anyone, the superuser too.
        QVERIFY(QFile::link(path, path));
    } else if (kind == u"pipe") {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == u"zero") {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    }

    ScenarioFile file;
    try {
        // A pipe without a writer blocks an ordinary open for ever, and
        // /dev/zero never ends.
        const Watchdog watchdog(std::chrono::seconds(10), "opening the chapter");
        file.open(path);
        QFAIL("the file opened");
    } catch (const RuntimeError &error) {
        QCOMPARE(error.kind(), ErrorKind::FileNotFound);
        QVERIFY2(error.report().contains(path), qPrintable(error.report()));
    }
    QVERIFY(!file.isOpen());
    QVERIFY(file.atEnd());
    file.close();
}

void TestScenarioFile::closeAndReopen()
{
    const QString first = write("1\r\n2\r\n3\r\n", QStringLiteral("r00"));
    const QString second = write("one\r\n", QStringLiteral("r01"));

    ScenarioFile file;
    QVERIFY(!file.isOpen());
    QVERIFY(file.atEnd());
    file.close();

    file.open(first);
    QVERIFY(file.isOpen());
    QCOMPARE(file.readLine(), QStringLiteral("1"));
    file.close();
    file.close();
    QVERIFY(!file.isOpen());
    QVERIFY(file.atEnd());

    // Opening starts from the first line again, and opening while a file is
    // open replaces it.
    file.open(first);
    QCOMPARE(file.readLine(), QStringLiteral("1"));
    file.open(second);
    QCOMPARE(file.lineNumber(), 0);
    QCOMPARE(file.path(), second);
    QCOMPARE(file.readLine(), QStringLiteral("one"));
    QCOMPARE(file.lineNumber(), 1);
    QVERIFY(file.atEnd());
}

void TestScenarioFile::decodesLikeTheReferenceTable()
{
    const auto table = referenceTable();
    // The table lists 196 single bytes and 9604 pairs; a short one means a
    // broken or missing file, which must not pass unnoticed.
    QCOMPARE(table.size(), 9800);

    int compared = 0;
    for (const auto &[bytes, code] : table) {
        const QString expected = bytesReplacedOnPurpose().contains(bytes) ? QStringLiteral("\uFFFD") : text32(code);
        const QString decoded = decodeCp932(bytes);
        if (decoded != expected) {
            QFAIL(qPrintable(QStringLiteral("%1 decoded to U+%2, not U+%3")
                                 .arg(QString::fromLatin1(bytes.toHex()))
                                 .arg(decoded.isEmpty() ? 0 : decoded[0].unicode(), 4, 16, QChar(u'0'))
                                 .arg(expected[0].unicode(), 4, 16, QChar(u'0'))));
        }
        ++compared;
    }
    QCOMPARE(compared, table.size());
}

void TestScenarioFile::pairsOutsideTheTableAreReplaced()
{
    QSet<QByteArray> known;
    for (const auto &entry : referenceTable())
        known.insert(entry.first);

    // Every other pair after a lead byte is one U+FFFD, and the text after
    // it decodes in step: an ASCII second byte is kept as itself.
    const QList<QPair<int, int>> leads { { 0x81, 0x9F }, { 0xE0, 0xFC } };
    for (const auto &[from, to] : leads) {
        for (int lead = from; lead <= to; ++lead) {
            for (int trail = 0; trail < 0x100; ++trail) {
                QByteArray pair;
                pair += char(lead);
                pair += char(trail);
                if (known.contains(pair))
                    continue;
                QString expected = QStringLiteral("\uFFFD");
                if (trail < 0x80)
                    expected += QChar(trail);
                else if (trail > 0xFC)
                    expected += QChar(0xFFFD);
                expected += u'あ';
                const QString decoded = decodeCp932(pair + "\x82\xa0");
                if (decoded != expected)
                    QFAIL(qPrintable(
                        QStringLiteral("%1 decoded to \"%2\"").arg(QString::fromLatin1(pair.toHex()), decoded)));
            }
        }
    }
}

void TestScenarioFile::brokenBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");

    // The system's converter swaps these three and the story means them.
    QTest::newRow("ASCII controls as themselves") << QByteArray("\x1a\x1c\x7f") << QStringLiteral("\x1a\x1c\x7f");
    QTest::newRow("backslash and tilde") << QByteArray("\\~") << QStringLiteral("\\~");
    QTest::newRow("lead byte at the end") << QByteArray("A\x82") << QStringLiteral("A\uFFFD");
    QTest::newRow("lead byte before ASCII") << QByteArray("\x82"
                                                          "A\x82\xa0")
                                            << QStringLiteral("\uFFFDAあ");
    QTest::newRow("lead byte before 0xFF") << QByteArray("\x82\xff\x82\xa0") << QStringLiteral("\uFFFD\uFFFDあ");
    QTest::newRow("no-character bytes") << QByteArray("\x80\xa0\xfd\xfe\xff"
                                                      "a")
                                        << QStringLiteral("\uFFFD\uFFFD\uFFFD\uFFFD\uFFFDa");
    QTest::newRow("unassigned row") << QByteArray("\x85\x9f\x82\xa0") << QStringLiteral("\uFFFDあ");
    QTest::newRow("lone NUL kept") << QByteArray("a\0b", 3) << QString::fromUtf16(u"a\0b", 3);
}

void TestScenarioFile::brokenBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QCOMPARE(decodeCp932(bytes), expected);
}

void TestScenarioFile::encodes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("ASCII and controls") << QStringLiteral("A\x1a\x1c\x7f\\~") << QByteArray("A\x1a\x1c\x7f\\~");
    QTest::newRow("Japanese") << QStringLiteral("＠あ～ｱ") << QByteArray("\x81\x97\x82\xa0\x81\x60\xb1");
    // Characters with two or three codes take the one Windows writes: the
    // standard rows first, then NEC row 13, then the IBM rows 0xFA to 0xFC
    // before the NEC-selected copies at 0xED and 0xEE.
    QTest::newRow("≒ standard over NEC") << QStringLiteral("≒") << QByteArray("\x81\xe0");
    QTest::newRow("∵ standard over NEC and IBM") << QStringLiteral("∵") << QByteArray("\x81\xe6");
    QTest::newRow("¬ standard over IBM") << QStringLiteral("￢") << QByteArray("\x81\xca");
    QTest::newRow("Ⅰ NEC over IBM") << QStringLiteral("Ⅰ") << QByteArray("\x87\x54");
    QTest::newRow("№ NEC over IBM") << QStringLiteral("№") << QByteArray("\x87\x82");
    QTest::newRow("ⅰ IBM over NEC-selected") << QStringLiteral("ⅰ") << QByteArray("\xfa\x40");
    QTest::newRow("纊 IBM over NEC-selected") << QStringLiteral("纊") << QByteArray("\xfa\x5c");
    QTest::newRow("no form") << QStringLiteral("€¥\uFFFD") << QByteArray("???");
    QTest::newRow("outside the BMP is one mark") << QStringLiteral("a😀b") << QByteArray("a?b");
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + u'b' << QByteArray("?b");
}

void TestScenarioFile::encodes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(encodeCp932(text), expected);
}

void TestScenarioFile::encodingRoundTrips()
{
    for (const auto &[bytes, code] : referenceTable()) {
        if (bytesReplacedOnPurpose().contains(bytes))
            continue;
        const QString text = text32(code);
        const QByteArray encoded = encodeCp932(text);
        if (decodeCp932(encoded) != text)
            QFAIL(qPrintable(QStringLiteral("U+%1 encoded to %2")
                                 .arg(uint(code), 4, 16, QChar(u'0'))
                                 .arg(QString::fromLatin1(encoded.toHex()))));
    }
}

QTEST_MAIN(TestScenarioFile)
#include "tst_scenariofile.moc"
