// A digest must give the same value for the same bytes however they came in
// pieces, and another value for bytes changed anywhere: at the start, in the
// middle, in the last bytes that make no whole block, or by length alone.

#include "os/bytedigest.h"

#include <QtTest>

namespace {

QByteArray sampleBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + 7) & 0xFF);
    return bytes;
}

quint64 digestInPieces(const QByteArray &bytes, int pieceSize)
{
    ByteDigest digest;
    for (qsizetype at = 0; at < bytes.size(); at += pieceSize)
        digest.add(QByteArrayView(bytes).sliced(at, std::min<qsizetype>(pieceSize, bytes.size() - at)));
    return digest.value();
}

} // namespace

class TestByteDigest : public QObject {
    Q_OBJECT

private slots:
    void samePiecesCutOtherwise();
    void anyChangeShows_data();
    void anyChangeShows();
};

void TestByteDigest::samePiecesCutOtherwise()
{
    for (const int size : { 0, 1, 7, 31, 32, 33, 100, 4096 + 5 }) {
        const QByteArray bytes = sampleBytes(size);
        const quint64 whole = digestInPieces(bytes, std::max(size, 1));
        for (const int piece : { 1, 3, 8, 31, 32, 33, 64 })
            QVERIFY2(
                digestInPieces(bytes, piece) == whole, qPrintable(QStringLiteral("%1 in %2").arg(size).arg(piece)));
        ByteDigest digest;
        digest.add(bytes);
        // Read out and added to again, it goes on as if never read.
        digest.value();
        digest.add("more");
        QCOMPARE(digest.value(), digestInPieces(bytes + "more", 5));
        QCOMPARE(digest.size(), qint64(size) + 4);
    }
}

void TestByteDigest::anyChangeShows_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");

    // 31 whole blocks, then a word and three bytes.
    const QByteArray bytes = sampleBytes(1003);
    const auto changedAt = [&bytes](int at) {
        QByteArray changed = bytes;
        changed[at] = char(changed[at] ^ 0x01);
        return changed;
    };
    QTest::newRow("first byte") << bytes << changedAt(0);
    QTest::newRow("in a whole block") << bytes << changedAt(500);
    QTest::newRow("in the last word, no whole block") << bytes << changedAt(996);
    QTest::newRow("last byte") << bytes << changedAt(1002);
    QTest::newRow("a zero byte more") << bytes << bytes + QByteArray(1, '\0');
    QTest::newRow("a byte less") << bytes << bytes.first(1002);
    QTest::newRow("two blocks swapped") << bytes.first(64) << bytes.sliced(32, 32) + bytes.first(32);
    QTest::newRow("nothing and one zero byte") << QByteArray() << QByteArray(1, '\0');
}

void TestByteDigest::anyChangeShows()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    ByteDigest first;
    first.add(before);
    ByteDigest second;
    second.add(after);
    QVERIFY(first.value() != second.value());
    QVERIFY(!(first == second));
}

QTEST_MAIN(TestByteDigest)
#include "tst_bytedigest.moc"
