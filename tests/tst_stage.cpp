#include "forms/surfaceview.h"
#include "stage/picturefiles.h"
#include "stage/stage.h"
#include "stage/transparentdrawing.h"
#include "story/scenariocommand.h"
#include "support/testprogram.h"

#include <memory>
#include <QBuffer>
#include <QImageWriter>
#include <QtTest>

namespace {

const QRgb kKey = qRgb(255, 0, 128);
const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kBack07 = qRgb(200, 30, 30);
const QRgb kEventBlue = qRgb(0, 0, 150);

// Character pictures are the key colour with a figure in columns 20 to 59,
// off centre, so that a mirrored one shows the figure in columns 140 to 179.
constexpr int kFigureLeft = 20;
constexpr int kFigureRight = 59;

QByteArray bmp(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "bmp").write(image);
    return bytes;
}

QImage solid(QSize size, QRgb colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QImage character(QRgb figure)
{
    QImage image = solid(QSize(200, 400), kKey);
    for (int y = 100; y < 300; ++y) {
        for (int x = kFigureLeft; x <= kFigureRight; ++x)
            image.setPixel(x, y, figure);
    }
    return image;
}

// Counts the paint events of a widget, to see whether a command repainted
// the stage at once.
class PaintCounter : public QObject {
public:
    int paints { 0 };

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// A reading window's stage over a story folder with a few pictures.
struct StageFixture {
    TestProgram program;
    SurfaceView view { QSize(Stage::kWidth, Stage::kHeight), Qt::black, SurfaceView::Border::Sunken, nullptr };
    TransparentDrawing effect { kStageMaskColor };
    Stage stage { program.program.programState, effect, program.storyPath(), view };

    StageFixture()
    {
        picture(QStringLiteral("back07"), solid(QSize(600, 400), kBack07));
        picture(QStringLiteral("back123"), solid(QSize(600, 400), qRgb(30, 200, 30)));
        picture(QStringLiteral("back-02"), solid(QSize(600, 400), qRgb(30, 30, 200)));
        // The event picture's left half is the key colour.
        QImage event = solid(QSize(600, 400), kEventBlue);
        for (int y = 0; y < 400; ++y) {
            for (int x = 0; x < 300; ++x)
                event.setPixel(x, y, kKey);
        }
        picture(QStringLiteral("ribent05"), event);
        picture(QStringLiteral("ed12"), character(qRgb(250, 250, 0)));
        picture(QStringLiteral("ed03"), character(figureOf(3)));
        picture(QStringLiteral("oa05"), character(figureOf(45)));
        picture(QStringLiteral("lu20"), character(figureOf(120)));
        for (int id = 1; id <= 6; ++id)
            picture(QStringLiteral("ed0%1").arg(id), character(figureOf(id)));
        program.writeStoryFile(QStringLiteral("img/back09"), "not a picture at all");
    }

    static QRgb figureOf(int id) { return qRgb(id, 100 + id % 100, 60); }

    void picture(const QString &name, const QImage &image)
    {
        program.writeStoryFile(QStringLiteral("img/") + name, bmp(image));
    }

    ProgramState &programState() { return program.program.programState; }
    QRgb stageAt(int x, int y) { return stage.main().image().pixel(x, y); }

    // Runs scenario lines of stage commands in order.
    void run(const QStringList &lines)
    {
        for (const QString &line : lines) {
            const ScenarioCommand command = ScenarioCommand::parse(line);
            QVERIFY2(command.drawsOnStage(), qPrintable(line));
            stage.carryOut(command);
        }
    }

    // What the column at x shows in its figure's row: the figure's colour
    // in its own columns, mirrored or not, and elsewhere the ground.
    void verifyColumn(int x, QRgb ground, QRgb figure, bool mirrored)
    {
        const int figureX = mirrored ? 199 - kFigureLeft : kFigureLeft;
        QCOMPARE(stageAt(x + figureX, 150), figure);
        QCOMPARE(stageAt(x + 199 - figureX, 150), ground);
        QCOMPARE(stageAt(x + 100, 150), ground);
        QCOMPARE(stageAt(x + 100, 50), ground);
    }
};

} // namespace

class TestStage : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startsWithTheBuffersColours();
    void backgroundFileNames_data();
    void backgroundFileNames();
    void blankingKeepsTheBackground_data();
    void blankingKeepsTheBackground();
    void eventPictureUnderAndOverCharacters();
    void charactersInColumns();
    void charactersLeaveTheBuffersAlone();
    void failedLookupLeavesTheStage();
    void characterTableLoadsEveryListedPicture();
    void slotLookupAfterAShorterList();
    void emptyList();
    void fullTableEndsAfter21Loads();
    void charaImageName_data();
    void charaImageName();
    void faults_data();
    void faults();
    void changesReachTheScreenTogether();
    void tableFaultsInListOrder_data();
    void tableFaultsInListOrder();
    void tablesAgainOutOfSight();
    void ownLoaderStaysOnItsThread();
    void loadingOnlyFailsAlike_data();
    void loadingOnlyFailsAlike();
    void picturesReadByACommand_data();
    void picturesReadByACommand();

private:
    std::unique_ptr<StageFixture> f;
};

void TestStage::init()
{
    f = std::make_unique<StageFixture>();
}

void TestStage::cleanup()
{
    f.reset();
}

void TestStage::startsWithTheBuffersColours()
{
    QCOMPARE(f->stageAt(0, 0), kBlack);
    QCOMPARE(f->stage.back().image().pixel(599, 399), kBlack);
    QCOMPARE(f->stage.work().image().pixel(0, 0), kBlack);
    QCOMPARE(f->stage.view().image().pixel(0, 0), kWhite);
    QCOMPARE(f->stage.characterBuffer(22).image().pixel(199, 399), kWhite);
    QCOMPARE(f->stage.characterBuffer(22).size(), QSize(200, 400));
    QVERIFY(f->stage.characterBuffer(0).picture().isEmpty());
}

void TestStage::backgroundFileNames_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QRgb>("colour");

    QTest::newRow("7 is back07") << QStringLiteral("3 7") << kBack07;
    QTest::newRow("123 is back123") << QStringLiteral("3 123") << qRgb(30, 200, 30);
    QTest::newRow("-2 is back-02") << QStringLiteral("3 -2") << qRgb(30, 30, 200);
}

void TestStage::backgroundFileNames()
{
    QFETCH(QString, line);
    QFETCH(QRgb, colour);
    f->run({ line });
    QCOMPARE(f->stageAt(0, 0), colour);
    QCOMPARE(f->stageAt(599, 399), colour);
    QCOMPARE(f->stage.back().image().pixel(300, 200), colour);
}

void TestStage::blankingKeepsTheBackground_data()
{
    QTest::addColumn<QString>("blank");
    QTest::addColumn<QRgb>("colour");

    QTest::newRow("3 -1") << QStringLiteral("3 -1") << kBlack;
    QTest::newRow("3 0") << QStringLiteral("3 0") << kWhite;
    QTest::newRow("A after 3 0") << QStringLiteral("A") << kBlack;
}

// A blank stage still has the last background behind it: a character's
// column shows it again, and so does a 4 line of 0, for the whole frame.
void TestStage::blankingKeepsTheBackground()
{
    QFETCH(QString, blank);
    QFETCH(QRgb, colour);

    f->run({ QStringLiteral("B 12"), QStringLiteral("3 7"), QStringLiteral("3 0"), blank });
    QCOMPARE(f->stageAt(0, 0), colour);
    QCOMPARE(f->stageAt(599, 399), colour);
    QCOMPARE(f->stage.back().image().pixel(0, 0), kBack07);

    f->run({ QStringLiteral("5 12") });
    f->verifyColumn(0, kBack07, qRgb(250, 250, 0), false);
    QCOMPARE(f->stageAt(200, 150), colour);
    QCOMPARE(f->stageAt(599, 0), colour);

    f->run({ QStringLiteral("4 0") });
    QCOMPARE(f->stageAt(20, 150), kBack07);
    QCOMPARE(f->stageAt(599, 399), kBack07);
}

void TestStage::eventPictureUnderAndOverCharacters()
{
    f->run({ QStringLiteral("3 7"), QStringLiteral("B 3"), QStringLiteral("4 5") });
    // Shown opaquely: the key colour is just a colour here.
    QCOMPARE(f->stageAt(0, 0), kKey);
    QCOMPARE(f->stageAt(599, 0), kEventBlue);

    f->run({ QStringLiteral("6 3") });
    f->verifyColumn(200, kBack07, StageFixture::figureOf(3), false);
    QCOMPARE(f->stageAt(199, 150), kKey);
    QCOMPARE(f->stageAt(400, 150), kEventBlue);

    // Over the background with the key transparent; the character is gone.
    f->run({ QStringLiteral("4 -5") });
    QCOMPARE(f->stageAt(0, 0), kBack07);
    QCOMPARE(f->stageAt(220, 150), kBack07);
    QCOMPARE(f->stageAt(299, 399), kBack07);
    QCOMPARE(f->stageAt(300, 0), kEventBlue);
    QCOMPARE(f->stageAt(599, 399), kEventBlue);
    QCOMPARE(f->stage.view().picture().kind(), PictureKind::Bitmap);
}

void TestStage::charactersInColumns()
{
    f->run({ QStringLiteral("3 7"), QStringLiteral("B 12,3"), QStringLiteral("5 12"), QStringLiteral("7 -12"),
        QStringLiteral("6 -3") });
    const QRgb yellow = qRgb(250, 250, 0);
    f->verifyColumn(0, kBack07, yellow, false);
    f->verifyColumn(200, kBack07, StageFixture::figureOf(3), true);
    f->verifyColumn(400, kBack07, yellow, true);

    // An id of 0 only clears its column; the others keep their characters.
    f->run({ QStringLiteral("5 0") });
    QCOMPARE(f->stageAt(kFigureLeft, 150), kBack07);
    f->verifyColumn(400, kBack07, yellow, true);
}

// The stage starts out sharing the background's pixels; drawing characters
// on it must change neither the background nor the characters' pictures, so
// that a later column or a 4 line of 0 brings back the plain background.
void TestStage::charactersLeaveTheBuffersAlone()
{
    f->run({ QStringLiteral("3 7"), QStringLiteral("B 12,3"), QStringLiteral("5 12"), QStringLiteral("6 -3"),
        QStringLiteral("7 3") });
    const QImage before = f->stage.main().image();
    for (int x = 0; x < Stage::kWidth; x += 7) {
        for (int y = 0; y < Stage::kHeight; y += 5)
            QCOMPARE(f->stage.back().image().pixel(x, y), kBack07);
    }
    QCOMPARE(f->stage.characterBuffer(0).image(), character(qRgb(250, 250, 0)));
    QCOMPARE(f->stage.characterBuffer(1).image(), character(StageFixture::figureOf(3)));

    // The middle column again, now as the other character: the columns
    // beside it keep what they showed, pixel for pixel.
    f->run({ QStringLiteral("6 12") });
    const QImage after = f->stage.main().image();
    QCOMPARE(after.copy(0, 0, 200, 400), before.copy(0, 0, 200, 400));
    QCOMPARE(after.copy(400, 0, 200, 400), before.copy(400, 0, 200, 400));
    f->verifyColumn(200, kBack07, qRgb(250, 250, 0), false);

    f->run({ QStringLiteral("4 0") });
    QCOMPARE(f->stage.main().image(), solid(QSize(600, 400), kBack07));
}

// A table command that failed past the table's end leaves a count that no
// lookup can serve; the character command that finds it fails before it
// changes anything on the stage.
void TestStage::failedLookupLeavesTheStage()
{
    f->run({ QStringLiteral("3 7"), QStringLiteral("B 12"), QStringLiteral("5 12") });
    QStringList ids;
    for (int i = 0; i < 22; ++i)
        ids << QStringLiteral("%1").arg(i % 2 ? 2 : 1);
    QVERIFY_THROWS_EXCEPTION(RuntimeError, f->run({ QStringLiteral("B ") + ids.join(u',') }));
    const QImage before = f->stage.main().image().copy();

    try {
        f->run({ QStringLiteral("5 9") });
        QFAIL("the lookup past the table was taken");
    } catch (const RuntimeError &error) {
        QCOMPARE(error.kind(), ErrorKind::SubscriptOutOfRange);
    }
    QCOMPARE(f->stage.main().image(), before);
}

void TestStage::characterTableLoadsEveryListedPicture()
{
    f->run({ QStringLiteral("3 7"), QStringLiteral("B 3,-45,120") });
    QCOMPARE(f->programState().lastCharacterSlot, int16_t(2));
    QCOMPARE(f->programState().characterIds[0], int16_t(3));
    QCOMPARE(f->programState().characterIds[1], int16_t(45));
    QCOMPARE(f->programState().characterIds[2], int16_t(120));
    const int ids[] = { 3, 45, 120 };
    for (int slot = 0; slot < 3; ++slot)
        QCOMPARE(f->stage.characterBuffer(slot).image().pixel(kFigureLeft, 150), StageFixture::figureOf(ids[slot]));

    f->run({ QStringLiteral("6 -45") });
    f->verifyColumn(200, kBack07, StageFixture::figureOf(45), true);
}

// A shorter list leaves the later slots of a longer one behind, and an id
// missing from the list finds the first slot after it.
void TestStage::slotLookupAfterAShorterList()
{
    f->run({ QStringLiteral("3 7"), QStringLiteral("B 1,2,3,4"), QStringLiteral("B 5,6") });
    QCOMPARE(f->programState().lastCharacterSlot, int16_t(1));
    QCOMPARE(characterSlotOf(f->programState(), 6), int16_t(1));
    QCOMPARE(characterSlotOf(f->programState(), 3), int16_t(2));
    QCOMPARE(characterSlotOf(f->programState(), 9), int16_t(2));
    f->run({ QStringLiteral("5 9") });
    f->verifyColumn(0, kBack07, StageFixture::figureOf(3), false);

    // As the first list of a run, the slot after it was never loaded, and
    // the column shows only the background.
    StageFixture fresh;
    fresh.run({ QStringLiteral("3 7"), QStringLiteral("B 1,2"), QStringLiteral("5 9") });
    QCOMPARE(fresh.stageAt(kFigureLeft, 150), kBack07);

    // The first of two equal ids wins.
    fresh.run({ QStringLiteral("B 4,4") });
    QCOMPARE(characterSlotOf(fresh.programState(), 4), int16_t(0));
}

void TestStage::emptyList()
{
    f->run({ QStringLiteral("B 1,2"), QStringLiteral("B,") });
    QCOMPARE(f->programState().lastCharacterSlot, int16_t(-1));
    QCOMPARE(characterSlotOf(f->programState(), 1), int16_t(0));
    QCOMPARE(characterSlotOf(f->programState(), 2), int16_t(0));
}

void TestStage::fullTableEndsAfter21Loads()
{
    QStringList ids;
    for (int i = 0; i < 22; ++i)
        ids << QStringLiteral("%1").arg(i % 2 ? 2 : 1);
    try {
        f->run({ QStringLiteral("B ") + ids.join(u',') });
        QFAIL("a list of 22 ids was taken");
    } catch (const RuntimeError &error) {
        QCOMPARE(error.kind(), ErrorKind::SubscriptOutOfRange);
    }
    QCOMPARE(f->programState().lastCharacterSlot, int16_t(21));
    QCOMPARE(f->programState().characterIds[20], int16_t(1));
    QCOMPARE(f->stage.characterBuffer(20).picture().kind(), PictureKind::Bitmap);
    QVERIFY(f->stage.characterBuffer(21).picture().isEmpty());
}

void TestStage::charaImageName_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("name");

    QTest::newRow("0") << 0 << QStringLiteral("ed00");
    QTest::newRow("7") << 7 << QStringLiteral("ed07");
    QTest::newRow("39") << 39 << QStringLiteral("ed39");
    QTest::newRow("40") << 40 << QStringLiteral("oa00");
    QTest::newRow("45") << 45 << QStringLiteral("oa05");
    QTest::newRow("99") << 99 << QStringLiteral("oa59");
    QTest::newRow("100") << 100 << QStringLiteral("lu00");
    QTest::newRow("299") << 299 << QStringLiteral("lu199");
    QTest::newRow("300") << 300 << QStringLiteral("oh00");
    QTest::newRow("350") << 350 << QStringLiteral("oh50");
    QTest::newRow("-5") << -5 << QStringLiteral("ed-05");
    QTest::newRow("-32768") << -32768 << QStringLiteral("ed-32768");
    QTest::newRow("32767") << 32767 << QStringLiteral("oh32467");
}

void TestStage::charaImageName()
{
    QFETCH(int, id);
    QFETCH(QString, name);
    QCOMPARE(characterImageName(int16_t(id)), name);
}

void TestStage::faults_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("kind");

    QTest::newRow("background missing") << QStringLiteral("3 8") << int(ErrorKind::FileNotFound);
    QTest::newRow("background not a picture") << QStringLiteral("3 9") << int(ErrorKind::InvalidPicture);
    QTest::newRow("event picture missing") << QStringLiteral("4 -6") << int(ErrorKind::FileNotFound);
    QTest::newRow("event picture -32768") << QStringLiteral("4 -32768") << int(ErrorKind::Overflow);
    QTest::newRow("character -32768") << QStringLiteral("5 -32768") << int(ErrorKind::Overflow);
    QTest::newRow("character not a number") << QStringLiteral("6 x") << int(ErrorKind::TypeMismatch);
    QTest::newRow("table with an empty item") << QStringLiteral("B 1,,2") << int(ErrorKind::TypeMismatch);
    QTest::newRow("table id -32768") << QStringLiteral("B -32768") << int(ErrorKind::Overflow);
    QTest::newRow("table picture missing") << QStringLiteral("B 1,7") << int(ErrorKind::FileNotFound);
}

// A fault leaves the stage as it was; a table command has set its count and
// loaded the slots before the faulty one.
void TestStage::faults()
{
    QFETCH(QString, line);
    QFETCH(int, kind);

    f->run({ QStringLiteral("3 7") });
    try {
        f->run({ line });
        QFAIL("the line ran without a fault");
    } catch (const RuntimeError &error) {
        QCOMPARE(int(error.kind()), kind);
    }
    QCOMPARE(f->stageAt(0, 0), kBack07);
    QCOMPARE(f->stage.back().image().pixel(0, 0), kBack07);
    if (line == QStringLiteral("B 1,7")) {
        QCOMPARE(f->programState().lastCharacterSlot, int16_t(1));
        QCOMPARE(f->stage.characterBuffer(0).image().pixel(kFigureLeft, 150), StageFixture::figureOf(1));
    }
}

// What the stage's commands draw is composed off the screen and reaches it
// the next time window messages run, every change since the last time in one
// paint: the screen goes from one such moment's frame to the next.
void TestStage::changesReachTheScreenTogether()
{
    PaintCounter counter;
    f->view.installEventFilter(&counter);
    f->view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f->view));
    QCoreApplication::processEvents();
    const auto screenAt = [this](int x, int y) {
        const QPoint at = f->view.contentOffset() + QPoint(x, y);
        return f->view.screen()->grabWindow(f->view.winId(), at.x(), at.y(), 1, 1).toImage().pixel(0, 0);
    };

    counter.paints = 0;
    f->run({ QStringLiteral("3 7"), QStringLiteral("B 12,3"), QStringLiteral("5 12"), QStringLiteral("4 5"),
        QStringLiteral("4 0") });
    QCOMPARE(counter.paints, 0);
    QCOMPARE(screenAt(0, 0), kBlack);
    QCoreApplication::processEvents();
    QCOMPARE(counter.paints, 1);
    QCOMPARE(screenAt(0, 0), kBack07);
    QCOMPARE(screenAt(599, 399), kBack07);

    f->run({ QStringLiteral("3 -1"), QStringLiteral("3 0") });
    QCoreApplication::processEvents();
    QCOMPARE(counter.paints, 2);
    QCOMPARE(screenAt(0, 0), kWhite);
}

void TestStage::tableFaultsInListOrder_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("fault");
    QTest::addColumn<QList<int>>("ids"); // the table's first ids afterwards
    QTest::addColumn<int>("loaded"); // slots holding their new picture

    const int missing = int(ErrorKind::FileNotFound);
    const int overflow = int(ErrorKind::Overflow);
    QTest::newRow("missing picture before a bad id")
        << QStringLiteral("B 12,7,99999,3") << missing << QList<int> { 12, 7, 0 } << 1;
    QTest::newRow("bad id before a missing picture")
        << QStringLiteral("B 12,99999,7,3") << overflow << QList<int> { 12, 0, 0 } << 1;
    QTest::newRow("two missing pictures") << QStringLiteral("B 3,8,12,9") << missing << QList<int> { 3, 8, 0 } << 1;
    QTest::newRow("missing last") << QStringLiteral("B 3,12,1,9") << missing << QList<int> { 3, 12, 1, 9 } << 3;
}

// The pictures of a table are decoded together, but the fault raised is the
// first in the list's order, and the ids and pictures before it are in
// place, as if each picture had been loaded in its turn.
void TestStage::tableFaultsInListOrder()
{
    QFETCH(QString, line);
    QFETCH(int, fault);
    QFETCH(QList<int>, ids);
    QFETCH(int, loaded);
    try {
        f->run({ line });
        QFAIL("the table did not fail");
    } catch (const RuntimeError &error) {
        QCOMPARE(int(error.kind()), fault);
    }
    for (qsizetype i = 0; i < ids.size(); ++i)
        QCOMPARE(int(f->programState().characterIds[size_t(i)]), ids[i]);
    for (int slot = 0; slot < Stage::kCharacterBuffers; ++slot)
        QCOMPARE(!f->stage.characterBuffer(slot).picture().isEmpty(), slot < loaded);
}

// Carried out again out of sight, as going back does, the same tables in
// any order load the same pictures into the same slots, and a table that
// faults still faults where it did.
void TestStage::tablesAgainOutOfSight()
{
    const QStringList lines { QStringLiteral("B 12,3"), QStringLiteral("B 3,12"), QStringLiteral("B 12,3"),
        QStringLiteral("B 3"), QStringLiteral("B 12,3,1"), QStringLiteral("B 3,1,7"), QStringLiteral("B 12,3") };
    const auto stateAfterEach = [&lines](StageFixture &fixture) {
        QStringList states;
        for (const QString &line : lines) {
            QString state;
            try {
                fixture.run({ line });
            } catch (const RuntimeError &error) {
                state = QStringLiteral("fault %1 ").arg(int(error.kind()));
            }
            const ProgramState &program = fixture.programState();
            state += QString::number(program.lastCharacterSlot);
            for (int slot = 0; slot < 3; ++slot) {
                state += QStringLiteral(" %1:%2")
                             .arg(program.characterIds[size_t(slot)])
                             .arg(fixture.stage.characterBuffer(slot).image().pixel(kFigureLeft, 150), 0, 16);
            }
            states << state;
        }
        return states;
    };
    const QStringList inSight = stateAfterEach(*f);
    StageFixture outOfSight;
    outOfSight.stage.setCompositionDeferred(true);
    QCOMPARE(stateAfterEach(outOfSight), inSight);
    QVERIFY(inSight[5].startsWith(QStringLiteral("fault %1").arg(int(ErrorKind::FileNotFound))));
}

// A caller's own loader may keep state that is not safe on several threads
// (the checker's picture cache): the stage calls it on the caller's thread
// only, a whole table included.
void TestStage::ownLoaderStaysOnItsThread()
{
    QList<QThread *> threads;
    UnshownSurface frame(QSize(Stage::kWidth, Stage::kHeight), Qt::black);
    Stage stage(f->programState(), f->effect, f->program.storyPath(), frame, Stage::Drawing::Composed,
        [&threads](const QString &path) {
            threads << QThread::currentThread();
            return loadPictureFile(path);
        });
    stage.carryOut(ScenarioCommand::parse(QStringLiteral("B 1,2,3,4,5,6")));
    QCOMPARE(threads.size(), 6);
    for (QThread *thread : threads)
        QCOMPARE(thread, QThread::currentThread());
}

void TestStage::loadingOnlyFailsAlike_data()
{
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("missing background") << QStringList { QStringLiteral("3 7"), QStringLiteral("3 8") };
    QTest::newRow("invalid background") << QStringList { QStringLiteral("3 9"), QStringLiteral("3 7") };
    QTest::newRow("missing event picture") << QStringList { QStringLiteral("4 5"), QStringLiteral("4 -6") };
    QTest::newRow("missing character in a list")
        << QStringList { QStringLiteral("B 12,3,7,1"), QStringLiteral("5 12"), QStringLiteral("6 1") };
    QTest::newRow("id past 16 bits") << QStringList { QStringLiteral("B 12"), QStringLiteral("B 40000") };
    QTest::newRow("lookup past the table")
        << QStringList { QStringLiteral("B 12"), QStringLiteral("B 1,2,1,2,1,2,1,2,1,2,1,2,1,2,1,2,1,2,1,2,1,2,1,2"),
               QStringLiteral("5 9"), QStringLiteral("7 -12") };
    QTest::newRow("characters and blanking") << QStringList { QStringLiteral("3 7"), QStringLiteral("B 3,45"),
        QStringLiteral("5 45"), QStringLiteral("6 -3"), QStringLiteral("3 -1"), QStringLiteral("A"),
        QStringLiteral("4 0"), QStringLiteral("7 120") };
}

// A stage that only loads must fail at the same lines, with the same
// faults, and leave the same table and pictures behind, as one that draws.
void TestStage::loadingOnlyFailsAlike()
{
    QFETCH(QStringList, lines);
    TestProgram loadingProgram;
    ProgramState &loadingState = loadingProgram.program.programState;
    UnshownSurface frame(QSize(Stage::kWidth, Stage::kHeight), Qt::black);
    Stage loading(loadingState, f->effect, f->program.storyPath(), frame, Stage::Drawing::LoadOnly);

    auto outcome = [](auto &&carryOut) {
        try {
            carryOut();
            return QStringLiteral("ran");
        } catch (const RuntimeError &error) {
            return errorKindText(error.kind()) + u' ' + error.detail();
        }
    };
    for (const QString &line : lines) {
        const ScenarioCommand command = ScenarioCommand::parse(line);
        const QString composed = outcome([&] { f->run({ line }); });
        const QString loaded = outcome([&] { loading.carryOut(command); });
        QCOMPARE(loaded, composed);
        QCOMPARE(loadingState.lastCharacterSlot, f->programState().lastCharacterSlot);
        QCOMPARE(loadingState.characterIds, f->programState().characterIds);
        for (int slot = 0; slot < Stage::kCharacterBuffers; ++slot)
            QCOMPARE(loading.characterBuffer(slot).picture().image(), f->stage.characterBuffer(slot).picture().image());
        QCOMPARE(loading.back().picture().image(), f->stage.back().picture().image());
        QCOMPARE(loading.view().picture().image(), f->stage.view().picture().image());
    }
}

void TestStage::picturesReadByACommand_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("files");

    const auto row
        = [](const char *name, const QString &line, const QStringList &files) { QTest::newRow(name) << line << files; };
    row("background", QStringLiteral("3,7"), { QStringLiteral("img/back07 background") });
    row("background of three digits", QStringLiteral("3,123"), { QStringLiteral("img/back123 background") });
    row("negative background", QStringLiteral("3,-2"), { QStringLiteral("img/back-02 background") });
    row("missing background", QStringLiteral("3,8"), { QStringLiteral("img/back08 background") });
    row("black stage", QStringLiteral("3,-1"), {});
    row("white stage", QStringLiteral("3,0"), {});
    row("background of text", QStringLiteral("3,x"), {});
    row("event picture", QStringLiteral("4,5"), { QStringLiteral("img/ribent05 event") });
    row("keyed event picture", QStringLiteral("4,-5"), { QStringLiteral("img/ribent05 event keyed") });
    row("background again", QStringLiteral("4,0"), {});
    row("event picture -32768", QStringLiteral("4,-32768"), {});
    // A character takes its picture from the table, not from a file.
    row("character", QStringLiteral("5,12"), {});
    row("clear", QStringLiteral("A"), {});
    row("character table", QStringLiteral("B,12,-3,45,120"),
        { QStringLiteral("img/ed12 character keyed"), QStringLiteral("img/ed03 character keyed"),
            QStringLiteral("img/oa05 character keyed"), QStringLiteral("img/lu20 character keyed") });
    row("table up to a bad id", QStringLiteral("B,3,x,12"), { QStringLiteral("img/ed03 character keyed") });
    row("empty table", QStringLiteral("B,"), {});
    QStringList full;
    for (int i = 0; i < 21; ++i)
        full << QStringLiteral("img/ed01 character keyed");
    row("table up to its last slot", QStringLiteral("B,1") + QStringLiteral(",1").repeated(23), full);
}

// The files that pictureFilesOf names are the ones the stage reads, one by
// one in the same order, for the look-ahead and the checker to rely on.
void TestStage::picturesReadByACommand()
{
    QFETCH(QString, line);
    QFETCH(QStringList, files);
    const ScenarioCommand command = ScenarioCommand::parse(line);

    QStringList named;
    for (const PictureFile &file : pictureFilesOf(command)) {
        static const char *const uses[] = { "background", "event", "character" };
        named << file.path + u' ' + QLatin1String(uses[int(file.use)])
                + (file.keyed ? QStringLiteral(" keyed") : QString());
    }
    QCOMPARE(named, files);

    QStringList read;
    UnshownSurface frame(QSize(Stage::kWidth, Stage::kHeight), Qt::black);
    const QDir story(f->program.storyPath());
    Stage stage(f->programState(), f->effect, story.path(), frame, Stage::Drawing::Composed,
        [&read, &story](const QString &path) {
            read << story.relativeFilePath(path);
            return loadPictureFile(path);
        });
    try {
        stage.carryOut(command);
    } catch (const RuntimeError &) {
        // A picture missing or past the table: what was read is what counts.
    }
    for (QString &file : named)
        file = file.section(u' ', 0, 0);
    QCOMPARE(read, named);
}

QTEST_MAIN(TestStage)
#include "tst_stage.moc"
