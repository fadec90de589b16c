#include "forms/heldkeys.h"

#include <QKeyEvent>
#include <QtTest>

// A key held down from before a window opened against one pressed in it, by
// the events the window system gives a window: presses and releases with
// their time stamps and Qt's repeat flag.
class TestHeldKeys : public QObject {
    Q_OBJECT

private slots:
    void repeatsFromBeforeAreDropped_data();
    void repeatsFromBeforeAreDropped();
};

namespace {

// One event: "P" a press or "R" a release, the key (r Return, s Space), the
// time stamp, and "+" where Qt flags it as a repeat: "Pr140+". A press
// that is to be dropped is marked "!" at its end.
struct Event {
    QEvent::Type type;
    int key;
    quint64 time;
    bool flaggedRepeat;
    bool dropped;
};

Event parse(QString token)
{
    Event event {};
    event.dropped = token.endsWith(u'!');
    if (event.dropped)
        token.chop(1);
    event.flaggedRepeat = token.endsWith(u'+');
    if (event.flaggedRepeat)
        token.chop(1);
    event.type = token.front() == u'P' ? QEvent::KeyPress : QEvent::KeyRelease;
    event.key = token.at(1) == u'r' ? Qt::Key_Return : Qt::Key_Space;
    event.time = token.mid(2).toULongLong();
    return event;
}

} // namespace

void TestHeldKeys::repeatsFromBeforeAreDropped_data()
{
    QTest::addColumn<QString>("events");

    QTest::newRow("held from before, as X repeats it") << "Rr100+ Pr100+! Rr140+ Pr140+!";
    QTest::newRow("a repeat's press that came late looks fresh to Qt") << "Rr100 Pr100! Rr140+ Pr140+!";
    QTest::newRow("let go, then pressed at once: Qt takes it for a repeat") << "Rr100+ Pr100+! Rr400+ Pr401+";
    QTest::newRow("let go, then pressed again") << "Rr100+ Pr100+! Rr400 Pr900";
    QTest::newRow("pressed here, then held") << "Pr50 Rr90+ Pr90+ Rr130+ Pr130+";
    QTest::newRow("repeated by presses alone") << "Pr100+! Pr140+! Rr200 Pr700";
    QTest::newRow("another key held from before does not hold back one pressed here")
        << "Rr100+ Pr100+! Ps120 Rr140+ Pr140+! Rs150 Ps150+";
}

void TestHeldKeys::repeatsFromBeforeAreDropped()
{
    QFETCH(QString, events);
    HeldKeys held;
    for (const QString &token : events.split(u' ')) {
        const Event event = parse(token);
        QKeyEvent key(event.type, event.key, Qt::NoModifier, QString(), event.flaggedRepeat);
        key.setTimestamp(event.time);
        if (event.type == QEvent::KeyRelease) {
            held.released(key);
            continue;
        }
        QVERIFY2(held.heldFromBefore(key) == event.dropped, qPrintable(QStringLiteral("at %1").arg(token)));
    }
}

QTEST_MAIN(TestHeldKeys)
#include "tst_heldkeys.moc"
