/*
 * Checks pairStops(), which takes two lists of stops and returns pairs that point into them by
 * index. The small cases are rows of a table: both lists are built from plain strings, paired, and
 * the result is turned back into one short line of text to compare. The two long cases build
 * thousands of stops and check the pairs' kinds and indices directly, since the position of an
 * edit fixes what each pair must be.
 */
#include "engine/stopmatching.h"

#include <QTest>

// The stops of two versions of a reading paired: which stayed, which
// changed, which came and went.
class TestStopMatching : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls the slot named after a test with _data added before that test, then runs the
    // test once for each row it made.
    void pairs_data();
    void pairs();
    void anEditInALongChapterPairsEveryOtherStopAsTheSame();
    void aRewrittenLongChapterIsPairedInOrder();
};

namespace {

// Only the text varies between stops, so any difference the pairing finds comes from the text. The
// list holds exactly one line, which described() relies on when it calls lines.front().
StopText stop(const QString &text)
{
    return StopText { 1, QStringLiteral("message"), QString(), QStringList { text } };
}

// A reading written as its stops' texts, one letter or word each.
std::vector<StopText> reading(const QStringList &texts)
{
    std::vector<StopText> stops;
    for (const QString &text : texts)
        stops.push_back(stop(text));
    return stops;
}

// The pairs as text: "=" same, "~" changed, "+" added, "-" removed, each
// with the stop's old or new text.
QString described(
    const std::vector<StopPair> &pairs, const std::vector<StopText> &before, const std::vector<StopText> &after)
{
    QStringList parts;
    for (const StopPair &pair : pairs) {
        // An index is read only for a side the kind has: an added stop has no old text to look up,
        // and a removed one no new text.
        switch (pair.kind) {
        case StopPair::Kind::Same:
            parts << QLatin1Char('=') + before[pair.before].lines.front();
            break;
        case StopPair::Kind::Changed:
            parts << QLatin1Char('~') + before[pair.before].lines.front() + QLatin1Char('>')
                    + after[pair.after].lines.front();
            break;
        case StopPair::Kind::Added:
            parts << QLatin1Char('+') + after[pair.after].lines.front();
            break;
        case StopPair::Kind::Removed:
            parts << QLatin1Char('-') + before[pair.before].lines.front();
            break;
        }
    }
    return parts.join(QLatin1Char(' '));
}

// The number makes every text in one list distinct, so no stop has a second equal partner there.
std::vector<StopText> numbered(int count, const QString &prefix)
{
    std::vector<StopText> stops;
    for (int k = 0; k < count; ++k)
        stops.push_back(stop(prefix + QString::number(k)));
    return stops;
}

} // namespace

void TestStopMatching::pairs_data()
{
    // Each row must stream its values in this column order, and pairs() fetches them by these
    // names.
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QString>("expected");

    QTest::newRow("nothing changed") << QStringList { "a", "b", "c" } << QStringList { "a", "b", "c" } << "=a =b =c";
    QTest::newRow("one stop edited") << QStringList { "a", "hello there", "c" }
                                     << QStringList { "a", "hello where", "c" } << "=a ~hello there>hello where =c";
    QTest::newRow("one inserted") << QStringList { "a", "b", "c" } << QStringList { "a", "x", "b", "c" }
                                  << "=a +x =b =c";
    QTest::newRow("one removed") << QStringList { "a", "b", "c" } << QStringList { "a", "c" } << "=a -b =c";
    QTest::newRow("the first and the last gone") << QStringList { "a", "b", "c" } << QStringList { "b" } << "-a =b -c";
    // The first "a" keeps its partner and the second counts as removed; "-a =a =b" would fail.
    QTest::newRow("a stop repeated word for word")
        << QStringList { "a", "a", "b" } << QStringList { "a", "b" } << "=a -a =b";
    QTest::newRow("from nothing") << QStringList {} << QStringList { "a" } << "+a";
    QTest::newRow("to nothing") << QStringList { "a" } << QStringList {} << "-a";
}

void TestStopMatching::pairs()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(QString, expected);
    const std::vector<StopText> old = reading(before);
    const std::vector<StopText> now = reading(after);
    // The pairs hold positions, so described() needs the very lists that were paired, in the same
    // order.
    QCOMPARE(described(pairStops(old, now), old, now), expected);
}

// A chapter of many thousand stops, edited in one place: the table of the
// whole chapter would take gigabytes and seconds.
void TestStopMatching::anEditInALongChapterPairsEveryOtherStopAsTheSame()
{
    constexpr int kStops = 50000;
    const std::vector<StopText> old = numbered(kStops, QStringLiteral("message "));
    std::vector<StopText> now = old;
    now[30000] = stop(QStringLiteral("message 30000, edited"));
    // Inserting after the edited position leaves index 30000 valid in both lists; old stop 40000
    // moves to 40001.
    now.insert(now.begin() + 40000, stop(QStringLiteral("a new one")));

    const std::vector<StopPair> pairs = pairStops(old, now);
    // 49999 unchanged, one changed and one added make 50001 pairs.
    QCOMPARE(pairs.size(), size_t(kStops + 1));
    for (size_t k = 0; k < pairs.size(); ++k) {
        const StopPair &pair = pairs[k];
        if (k == 30000) {
            QCOMPARE(pair.kind, StopPair::Kind::Changed);
            QCOMPARE(pair.before, size_t(30000));
        } else if (k == 40000) {
            QCOMPARE(pair.kind, StopPair::Kind::Added);
            QCOMPARE(pair.after, size_t(40000));
        } else {
            QCOMPARE(pair.kind, StopPair::Kind::Same);
            // Past the insertion the new index runs one ahead: pair 40001 joins old 40000 to new
            // 40001.
            QCOMPARE(pair.after, pair.before + (k > 40000 ? 1 : 0));
        }
    }
}

// Too many stops between the first and the last change to match one by
// one: they are paired in order, the ones alike at both ends kept.
void TestStopMatching::aRewrittenLongChapterIsPairedInOrder()
{
    std::vector<StopText> old = numbered(6000, QStringLiteral("old "));
    std::vector<StopText> now = numbered(5000, QStringLiteral("new "));
    // With the shared ends added, the lists hold 6002 and 5002 stops, and no text between the ends
    // occurs in both.
    old.insert(old.begin(), stop(QStringLiteral("start")));
    now.insert(now.begin(), stop(QStringLiteral("start")));
    old.push_back(stop(QStringLiteral("end")));
    now.push_back(stop(QStringLiteral("end")));

    const std::vector<StopPair> pairs = pairStops(old, now);
    // Two kept ends, 5000 changed and 1000 removed make 6002 pairs.
    QCOMPARE(pairs.size(), size_t(6002));
    QCOMPARE(pairs.front().kind, StopPair::Kind::Same);
    QCOMPARE(pairs.back().kind, StopPair::Kind::Same);
    QCOMPARE(pairs.back().before, size_t(6001));
    QCOMPARE(pairs.back().after, size_t(5001));
    size_t changed = 0;
    size_t removed = 0;
    for (const StopPair &pair : pairs) {
        if (pair.kind == StopPair::Kind::Changed) {
            // Both middles begin at index 1, so pairing in order gives equal indices on both
            // sides.
            QCOMPARE(pair.after, pair.before);
            ++changed;
        }
        removed += pair.kind == StopPair::Kind::Removed ? 1 : 0;
    }
    QCOMPARE(changed, size_t(5000));
    QCOMPARE(removed, size_t(1000));
}

QTEST_GUILESS_MAIN(TestStopMatching)
#include "tst_stopmatching.moc"
