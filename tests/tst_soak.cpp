#include "harness/storydriver.h"
#include "media/qtsoundplayer.h"
#include "screens/heronamedialog.h"
#include "screens/readersettingsdialog.h"
#include "screens/readingwindow.h"
#include "settings/settingsroutines.h"
#include "stage/messagewindow.h"
#include "support/testprogram.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>

#include <array>
#include <memory>
#include <optional>
#include <vector>

// The whole demo story read through again and again in one process, as a
// reader who starts a new game each time it ends: each round must reach the
// closing panel with the same number of stops, and leave behind no open
// file, no object and no window more than the round before.
//
// VELDRANA_SOAK_ROUNDS sets the number of rounds (tools/soak.sh runs many);
// each round's figures, memory use included, are printed as it ends.

namespace {

// What a round leaves behind once its reading window is gone.
struct Footprint {
    int stops { 0 };
    // Objects while the reading window is open, at the first stop of each
    // chapter after the prologue: the window lives through all of them, so
    // anything made per message and never freed would show here.
    std::vector<int> objectsAtChapterStart;
    int openFiles { 0 };
    int objects { 0 };
    int windows { 0 };
    qint64 rssKb { 0 };
    qint64 peakRssKb { 0 };
};

int openFileCount()
{
    return int(
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size());
}

// A field of /proc/self/status in kB, such as VmRSS.
qint64 statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Every object that the application and its windows hold.
int objectCount()
{
    int count = int(qApp->findChildren<QObject *>().size());
    for (QWidget *window : QApplication::topLevelWidgets())
        count += 1 + int(window->findChildren<QObject *>().size());
    return count;
}

// An audio device that accepts every sound and has played it out by the
// next turn of the event loop, so that the player parses each of the
// story's sounds for real without the round taking their length.
class InstantOutput : public SoundOutput {
public:
    bool start(const WavFile &) override
    {
        const int number = ++m_number;
        m_active = true;
        QTimer::singleShot(0, this, [this, number] {
            if (m_active && number == m_number) {
                m_active = false;
                emit finished();
            }
        });
        return true;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }

private:
    bool m_active { false };
    int m_number { 0 };
};

// The stops that reading the demo story takes, as its chapters in demo/dat
// hold them: every waiting message and every pause of some length in each
// chapter, and the wait between two chapters. A change to the demo story
// that adds or removes a stop changes this table too.
struct ChapterStops {
    int messages;
    int pauses;
};
constexpr std::array<ChapterStops, 6> kDemoStops { { { 12, 4 }, { 14, 3 }, { 10, 3 }, { 12, 2 }, { 16, 4 },
    { 12, 2 } } };
constexpr int kWaitsBetweenChapters = 5;

int demoStops()
{
    int stops = kWaitsBetweenChapters;
    for (const ChapterStops &chapter : kDemoStops)
        stops += chapter.messages + chapter.pauses;
    return stops;
}

int roundsToRun()
{
    bool ok = false;
    const int rounds = qEnvironmentVariableIntValue("VELDRANA_SOAK_ROUNDS", &ok);
    return ok && rounds >= 2 ? rounds : 4;
}

} // namespace

class TestSoak : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void demoStoryReadManyTimes();

private:
    // Reads the story once from the prologue to the closing panel.
    std::optional<Footprint> readStoryOnce(TestProgram &test, int round);
};

void TestSoak::initTestCase()
{
    FormWindow::installKeyPreview();
}

std::optional<Footprint> TestSoak::readStoryOnce(TestProgram &test, int round)
{
    // A new game, as the title menu starts it, at the typing speed that
    // yields after every character.
    resetSettings(test.settings());
    test.sleeps.clear();
    test.sound.played.clear();

    Footprint footprint;
    {
        ReadingWindow form(test.program);
        form.load();
        form.show();
        int chapter = -1;
        StoryDriver driver(form.engine(), test.timers);
        driver.setGoOnAtMessage([&form] { QTest::keyClick(form.windowHandle(), Qt::Key_Return); });
        // The closing panel, where reading ends, is not counted as a stop.
        footprint.stops = driver.run([&](const ReadingStop &stop) {
            if (stop.kind == ReadingStop::Kind::Message && test.settings().currentChapter != chapter) {
                chapter = test.settings().currentChapter;
                if (chapter > 0)
                    footprint.objectsAtChapterStart.push_back(objectCount());
            }
            return true;
        }) - 1;
        for (const RuntimeError &error : test.errors.errors)
            qWarning("round %d: %s", round, qPrintable(error.report()));
        if (!test.errors.errors.empty() || form.state() != ReadingEngine::State::Finished
            || form.messageWindow().closingPanel().isHidden())
            return std::nullopt;
        form.close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();

    footprint.openFiles = openFileCount();
    footprint.objects = objectCount();
    footprint.windows = int(QApplication::topLevelWidgets().size());
    footprint.rssKb = statusKb("VmRSS");
    footprint.peakRssKb = statusKb("VmHWM");
    QStringList whileOpen;
    for (int count : footprint.objectsAtChapterStart)
        whileOpen << QString::number(count);
    qInfo("soak round %d: stops %d, open files %d, objects %d (while reading %s), windows %d, VmRSS %lld kB, VmHWM "
          "%lld kB",
        round, footprint.stops, footprint.openFiles, footprint.objects, qPrintable(whileOpen.join(u'/')),
        footprint.windows, footprint.rssKb, footprint.peakRssKb);
    return footprint;
}

void TestSoak::demoStoryReadManyTimes()
{
    TestProgram test;
    test.program.services.storyFolder = QStringLiteral(VELDRANA_SOURCE_DIR "/demo");
    QVERIFY(QFile::exists(test.program.services.storyFolder + QStringLiteral("/dat/r00")));
    QtSoundPlayer player(QtSoundPlayer::builtInChime(), std::make_unique<InstantOutput>());
    test.program.services.sound = &player;

    // The reader answers both dialogs with OK, so that they store what
    // they show, as a real reader's answer would.
    int nameDialogs = 0;
    test.modal.handler = [&](FormWindow &window) {
        if (auto *name = qobject_cast<HeroNameDialog *>(&window)) {
            ++nameDialogs;
            name->nameEdit().setText(QStringLiteral("アキ"));
            name->okClicked();
        } else if (auto *settings = qobject_cast<ReaderSettingsDialog *>(&window)) {
            settings->okClicked();
        }
    };

    const int rounds = roundsToRun();
    std::vector<Footprint> footprints;
    for (int round = 1; round <= rounds; ++round) {
        test.modal.shown.clear();
        const std::optional<Footprint> footprint = readStoryOnce(test, round);
        QVERIFY2(footprint, qPrintable(QStringLiteral("round %1 did not reach the closing panel").arg(round)));
        QVERIFY2(test.modal.shown.contains(QStringLiteral("ReaderSettingsDialog")),
            "the settings dialog did not come at the prologue's end");
        QCOMPARE(test.store->read(settingskeys::kChapterNo, {}), QStringLiteral("5"));
        footprints.push_back(*footprint);
    }
    QCOMPARE(nameDialogs, rounds);

    // The first round makes what the process keeps for good (fonts, the
    // decoders' tables, the offscreen platform's windows); from the second
    // on nothing may pile up.
    const Footprint &first = footprints.front();
    const Footprint &baseline = footprints.at(1);
    QCOMPARE(first.stops, demoStops());
    QCOMPARE(first.objectsAtChapterStart.size(), size_t(5));
    for (int i = 1; i < rounds; ++i) {
        const Footprint &f = footprints.at(size_t(i));
        const QByteArray round = QByteArray::number(i + 1);
        QVERIFY2(f.stops == first.stops, "stops differ in round " + round);
        QVERIFY2(f.openFiles == baseline.openFiles, "open files grow in round " + round);
        QVERIFY2(f.objects == baseline.objects, "objects grow in round " + round);
        QVERIFY2(f.windows == baseline.windows, "windows grow in round " + round);
        QVERIFY2(f.objectsAtChapterStart == first.objectsAtChapterStart,
            "the reading window's objects differ in round " + round);
    }
    for (int count : first.objectsAtChapterStart)
        QCOMPARE(count, first.objectsAtChapterStart.front());
}

QTEST_MAIN(TestSoak)
#include "tst_soak.moc"
