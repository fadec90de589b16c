#include "harness/storydriver.h"
#include "screens/heronamedialog.h"
#include "screens/readingcomforts.h"
#include "screens/readingwindow.h"
#include "settings/settingsroutines.h"
#include "support/readerfixture.h"
#include "tools/storyboard/storyboard.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QtTest>

// The storyboard: one picture per stop that is the reading window itself at
// that stop, a transcript that tells each stop's place and text as the
// scenario has them, a contact sheet of them all, and a run-time error that
// ends it as it ends the reader.
class TestStoryboard : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void picturesAreTheReadingWindow();
    void transcript_data();
    void transcript();
    void contactSheetShowsEveryStop();
    void keepsNoHistoryOfTheStory();
    void errorEndsItAfterWhatCameBefore();
    void missingChapterIsNamedByItsFile();
    void hugeLineIsQuotedInPart();
    void transcriptKeepsLinesAsWritten();
    void commandLine_data();
    void commandLine();
    void replacesOnlyWhatAStoryboardWrites();

private:
    QList<QJsonObject> readTranscript(const QString &folder) const;

    TestProgram *m_story { nullptr };
    QTemporaryDir m_out;
    StoryboardResult m_result;
    size_t m_historyEntries { 0 }; // the most the reading window's history held at a stop
    size_t m_checkpointsHeld { 0 }; // the most replay checkpoints it held at a stop
    int m_stopsSeen { 0 };
};

namespace {

const QString kName = QStringLiteral("アルト");

} // namespace

void TestStoryboard::initTestCase()
{
    FormWindow::installKeyPreview();
    m_story = new TestProgram;
    writePicture(*m_story, QStringLiteral("img/back01"), QSize(600, 400), QColor(20, 30, 90));
    writePicture(*m_story, QStringLiteral("img/ribent01"), QSize(600, 400), QColor(200, 200, 180));
    // Character pictures with the key colour around a body, so that a frame
    // drawn without the key colour left out would differ.
    for (const auto &[name, colour] :
        { std::pair { "img/ed01", QColor(Qt::red) }, std::pair { "img/ed02", QColor(Qt::green) } }) {
        QImage image(200, 400, QImage::Format_RGB32);
        image.fill(QColor(255, 0, 128));
        for (int y = 100; y < 400; ++y)
            for (int x = 50; x < 150; ++x)
                image.setPixelColor(x, y, colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "BMP");
        m_story->writeStoryFile(QString::fromLatin1(name), bytes);
    }
    writeChapter(*m_story, 0,
        {
            "' the prologue",
            "3,1",
            "2,bell.wav",
            "9,0,,遠い昔。",
            "0,2",
            "B,1,2",
            "5,1",
            "C",
            "8,1,＠,はじめまして、＠です。,よろしく。",
            "9,3,ミレイユ,とても長い一行目です",
            "8,3,ミレイユ,短い,二行目",
            "0,0",
            "7,-2",
            "1,door.wav",
            "A",
        });
    writeChapter(*m_story, 1, { "D", "8,2,,第一章。<&>" });
    writeChapter(*m_story, 2, {});
    writeChapter(*m_story, 3, {});
    writeChapter(*m_story, 4, {});
    writeChapter(*m_story, 5, { "4,-1", "6,2", "8,2,,fin" });

    StoryboardOptions options;
    options.storyFolder = m_story->storyPath();
    options.outFolder = m_out.path();
    options.heroName = kName;
    options.keepStops = true;
    Storyboard storyboard(options);
    // Settled files, of which a reading that goes back takes checkpoints
    // (the bounds hold from the next chapter on).
    dateStoryBack(*m_story);
    storyboard.onStop = [this](const StoryStop &, ReadingWindow &window) {
        m_historyEntries = std::max(m_historyEntries, window.comforts().historyPanel().history().entries().size());
        window.comforts().goingBack().checkpoints().setBounds(1, 100);
        m_checkpointsHeld = std::max(m_checkpointsHeld, window.comforts().goingBack().checkpoints().size());
        ++m_stopsSeen;
    };
    m_result = storyboard.run();
    QVERIFY2(!m_result.error, m_result.error ? qPrintable(m_result.error->report()) : "");
    QVERIFY2(m_result.failure.isEmpty(), qPrintable(m_result.failure));
}

void TestStoryboard::cleanupTestCase()
{
    delete m_story;
    m_story = nullptr;
}

QList<QJsonObject> TestStoryboard::readTranscript(const QString &folder) const
{
    QFile file(QDir(folder).filePath(QStringLiteral("transcript.jsonl")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QJsonObject> records;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (!line.isEmpty())
            records << QJsonDocument::fromJson(line).object();
    }
    return records;
}

// A reader of its own reads the same story, pressing Enter at every message
// and letting every timer run out; its window at each stop is the picture
// the storyboard wrote for that stop, pixel for pixel.
void TestStoryboard::picturesAreTheReadingWindow()
{
    TestProgram reference;
    reference.program.services.storyFolder = m_story->storyPath();
    reference.program.transparentDrawing.maskColor = kStageMaskColor;
    resetSettings(reference.settings());
    reference.modal.handler = [](FormWindow &window) {
        if (auto *nameDialog = qobject_cast<HeroNameDialog *>(&window)) {
            nameDialog->nameEdit().setText(kName);
            nameDialog->okClicked();
        }
    };
    ReadingWindow reader(reference.program);
    reader.load();
    reader.show();
    QList<QImage> frames;
    StoryDriver driver(reader.engine(), reference.timers);
    driver.setGoOnAtMessage([&reader] { QTest::keyClick(reader.windowHandle(), Qt::Key_Return); });
    driver.run([&](const ReadingStop &) {
        frames << reader.grab().toImage().convertToFormat(QImage::Format_RGB32);
        return frames.size() <= qsizetype(m_result.stops.size());
    });
    QVERIFY(reference.errors.errors.empty());
    QCOMPARE(reader.state(), ReadingEngine::State::Finished);
    QCOMPARE(frames.size(), qsizetype(m_result.stops.size()));
    for (qsizetype i = 0; i < frames.size(); ++i) {
        const QImage written(QDir(m_out.path()).filePath(m_result.stops[size_t(i)].image));
        QVERIFY2(written.convertToFormat(QImage::Format_RGB32) == frames[i],
            qPrintable(QStringLiteral("stop %1").arg(i + 1)));
    }
    // Were two stops in a row alike, a picture written one stop late would
    // pass; only the ends of chapters with nothing in them look alike.
    for (qsizetype i = 1; i < frames.size(); ++i) {
        const bool bothEnds = m_result.stops[size_t(i)].kind == StoryStop::Kind::ChapterEnd
            && m_result.stops[size_t(i - 1)].kind == StoryStop::Kind::ChapterEnd;
        QVERIFY2(bothEnds || frames[i] != frames[i - 1], qPrintable(QStringLiteral("stop %1").arg(i + 1)));
    }
}

void TestStoryboard::transcript_data()
{
    QTest::addColumn<int>("stop");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("place"); // file:line
    QTest::addColumn<int>("balloon"); // -1 while none is shown
    QTest::addColumn<QString>("speaker");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("sounds");
    QTest::addColumn<QStringList>("pictures");

    const QString name = kName;
    QTest::newRow("pause after narration") << 1 << "pause"
                                           << "dat/r00:5" << 0 << "" << QStringList { "遠い昔。" }
                                           << QStringList { "snd/bell.wav async" } << QStringList { "2 3,1" };
    QTest::newRow("the name put in") << 2 << "message"
                                     << "dat/r00:9" << 1 << name
                                     << QStringList { "はじめまして、" + name + "です。", "よろしく。" }
                                     << QStringList {} << QStringList { "6 B,1,2", "7 5,1" };
    // The second message is typed over the first from the top-left.
    QTest::newRow("message over a message")
        << 3 << "message"
        << "dat/r00:11" << 3 << "ミレイユ" << QStringList { "短いも長い一行目です", "二行目" } << QStringList {}
        << QStringList {};
    QTest::newRow("prologue's end") << 4 << "chapter-end"
                                    << "dat/r00:15" << -1 << "" << QStringList {} << QStringList { "snd/door.wav sync" }
                                    << QStringList { "13 7,-2", "15 A" };
    QTest::newRow("chapter 1") << 5 << "message"
                               << "dat/r01:2" << 2 << "" << QStringList { "第一章。<&>" } << QStringList {}
                               << QStringList {};
    QTest::newRow("an empty chapter") << 7 << "chapter-end"
                                      << "dat/r02:0" << -1 << "" << QStringList {} << QStringList {} << QStringList {};
    QTest::newRow("the epilogue") << 10 << "message"
                                  << "dat/r05:3" << 2 << "" << QStringList { "fin" } << QStringList {}
                                  << QStringList { "1 4,-1", "2 6,2" };
    QTest::newRow("closing panel") << 11 << "closing-panel"
                                   << "dat/r05:3" << -1 << "" << QStringList {} << QStringList {} << QStringList {};
}

void TestStoryboard::transcript()
{
    QFETCH(int, stop);
    QFETCH(QString, kind);
    QFETCH(QString, place);
    QFETCH(int, balloon);
    QFETCH(QString, speaker);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, sounds);
    QFETCH(QStringList, pictures);

    const QList<QJsonObject> records = readTranscript(m_out.path());
    QCOMPARE(records.size(), 11);
    const QJsonObject record = records.at(stop - 1);
    QCOMPARE(record.value("stop").toInt(), stop);
    QCOMPARE(record.value("image").toString(), QStringLiteral("stop-%1.png").arg(stop, 4, 10, QLatin1Char('0')));
    QCOMPARE(record.value("kind").toString(), kind);
    QCOMPARE(record.value("file").toString() + ':' + QString::number(record.value("line").toInt()), place);
    QCOMPARE(record.value("chapter").toInt(), place.mid(5, 2).toInt());
    QCOMPARE(record.value("balloon").isNull() ? -1 : record.value("balloon").toInt(), balloon);
    QCOMPARE(record.value("speaker").toString(), speaker);
    QStringList shown;
    for (const QJsonValue &line : record.value("lines").toArray())
        shown << line.toString();
    QCOMPARE(shown, lines);
    QStringList played;
    for (const QJsonValue &sound : record.value("sounds").toArray())
        played << sound["file"].toString() + ' ' + sound["mode"].toString();
    QCOMPARE(played, sounds);
    QStringList commands;
    for (const QJsonValue &command : record.value("pictures").toArray())
        commands << QString::number(command["line"].toInt()) + ' ' + command["command"].toString();
    QCOMPARE(commands, pictures);
    if (kind == QLatin1String("pause"))
        QCOMPARE(record.value("pause_ms").toInt(), 2000);
}

// Its memory must not grow with the story's length: the reading window's
// history, which a reader reads back, would keep every message, and the
// checkpoints for going back would keep pictures.
void TestStoryboard::keepsNoHistoryOfTheStory()
{
    QVERIFY(m_result.stopCount > 3);
    QCOMPARE(m_stopsSeen, m_result.stopCount);
    QCOMPARE(m_historyEntries, size_t(0));
    QCOMPARE(m_checkpointsHeld, size_t(0));
}

void TestStoryboard::contactSheetShowsEveryStop()
{
    QFile file(QDir(m_out.path()).filePath(QStringLiteral("index.html")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    for (const StoryStop &stop : m_result.stops) {
        QVERIFY2(html.contains(QStringLiteral("<img src=\"%1\"").arg(stop.image)), qPrintable(stop.image));
        QVERIFY(QFileInfo::exists(QDir(m_out.path()).filePath(stop.image)));
    }
    QVERIFY(html.contains(QStringLiteral("はじめまして、") + kName));
    // The story's text is text, never markup.
    QVERIFY(html.contains(QStringLiteral("第一章。&lt;&amp;&gt;")));
    QVERIFY(!html.contains(QStringLiteral("<&>")));
}

// The tool as a user runs it: the reader's report of the error on standard
// error, exit status 1, and the stops before the error written.
void TestStoryboard::errorEndsItAfterWhatCameBefore()
{
    TestProgram story;
    writePicture(story, QStringLiteral("img/back01"), QSize(600, 400), Qt::blue);
    writeChapter(story, 0, { "3,1", "8,1,n,first", "0,1", "3,9", "8,1,n,never" });
    QTemporaryDir out;

    QProcess tool;
    tool.start(QStringLiteral(VELDRANA_STORYBOARD_TOOL), { story.storyPath(), QStringLiteral("--out"), out.path() });
    QVERIFY(tool.waitForFinished(60000));
    QCOMPARE(tool.exitCode(), 1);
    const QString errors = QString::fromUtf8(tool.readAllStandardError());
    QVERIFY2(
        errors.contains(QStringLiteral("veldrana-storyboard: Run-time error: File not found")), qPrintable(errors));
    QVERIFY2(errors.contains(QStringLiteral("dat/r00:4:\n    3,9")), qPrintable(errors));

    const QList<QJsonObject> records = readTranscript(out.path());
    QCOMPARE(records.size(), 3);
    QCOMPARE(records[0].value("kind").toString(), QStringLiteral("message"));
    QCOMPARE(records[1].value("kind").toString(), QStringLiteral("pause"));
    QCOMPARE(records[2].value("kind").toString(), QStringLiteral("error"));
    QCOMPARE(records[2].value("line").toInt(), 4);
    QVERIFY(QFileInfo::exists(out.filePath(QStringLiteral("stop-0002.png"))));
    QVERIFY(!QFileInfo::exists(out.filePath(QStringLiteral("stop-0003.png"))));
    QFile sheet(out.filePath(QStringLiteral("index.html")));
    QVERIFY(sheet.open(QIODevice::ReadOnly));
    QVERIFY(sheet.readAll().contains("File not found"));
}

// A chapter that cannot be opened is named in the transcript as a line's
// fault names its file: relative to the story folder, with no line.
void TestStoryboard::missingChapterIsNamedByItsFile()
{
    TestProgram story;
    writeChapter(story, 0, { "8,1,n,first" });
    QTemporaryDir out;

    QProcess tool;
    tool.start(QStringLiteral(VELDRANA_STORYBOARD_TOOL), { story.storyPath(), QStringLiteral("--out"), out.path() });
    QVERIFY(tool.waitForFinished(60000));
    QCOMPARE(tool.exitCode(), 1);
    const QList<QJsonObject> records = readTranscript(out.path());
    QVERIFY(!records.isEmpty());
    QCOMPARE(records.last().value("kind").toString(), QStringLiteral("error"));
    QCOMPARE(records.last().value("file").toString(), QStringLiteral("dat/r01"));
    QCOMPARE(records.last().value("line").toInt(), 0);
}

void TestStoryboard::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("kinds"); // of the stops written, in order
    QTest::addColumn<QString>("speaker"); // of the first message
    QTest::addColumn<QString>("output"); // standard output, OUT for the folder
    QTest::addColumn<QString>("errorPart"); // a part of standard error; empty for any

    QTest::newRow("the prologue alone, with a name")
        << QStringList { "STORY", "--out", "OUT", "--chapter", "0", "--name", "ノア" } << 0
        << QStringList { "pause", "message", "message", "chapter-end" } << "ノア"
        << "4 stops written to OUT\n"
        << "";
    QTest::newRow("the epilogue alone") << QStringList { "STORY", "--chapter", "5", "--out", "OUT" } << 0
                                        << QStringList { "message", "closing-panel" } << ""
                                        << "2 stops written to OUT\n"
                                        << "";
    QTest::newRow("without --out") << QStringList { "STORY" } << 2 << QStringList {} << ""
                                   << ""
                                   << "--out DIR is required";
    QTest::newRow("chapter 6") << QStringList { "STORY", "--out", "OUT", "--chapter", "6" } << 2 << QStringList {} << ""
                               << ""
                               << "--chapter takes a number from 0 to 5";
    QTest::newRow("no such folder") << QStringList { "STORY/none", "--out", "OUT" } << 2 << QStringList {} << ""
                                    << ""
                                    << "is not a folder";
    // A board that could not be written is not counted as written.
    QTest::newRow("--out a file") << QStringList { "STORY", "--chapter", "5", "--out", "OUT/file" } << 1
                                  << QStringList {} << ""
                                  << ""
                                  << "veldrana-storyboard: cannot make the folder OUT/file\n";
    QTest::newRow("--out under a file") << QStringList { "STORY", "--chapter", "5", "--out", "OUT/file/board" } << 1
                                        << QStringList {} << ""
                                        << ""
                                        << "cannot make the folder OUT/file/board";
}

void TestStoryboard::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QStringList, kinds);
    QFETCH(QString, speaker);
    QFETCH(QString, output);
    QFETCH(QString, errorPart);

    QTemporaryDir out;
    QTemporaryDir config;
    QFile file(QDir(out.path()).filePath(QStringLiteral("file")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    for (QString &argument : arguments) {
        argument.replace(QStringLiteral("STORY"), m_story->storyPath());
        argument.replace(QStringLiteral("OUT"), out.path());
    }
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral(VELDRANA_STORYBOARD_TOOL), arguments);
    QVERIFY(tool.waitForFinished(60000));
    const QString errors = QString::fromUtf8(tool.readAllStandardError());
    QVERIFY2(tool.exitCode() == exitCode, qPrintable(errors));
    QCOMPARE(
        QString::fromUtf8(tool.readAllStandardOutput()), QString(output).replace(QStringLiteral("OUT"), out.path()));
    QVERIFY2(errors.contains(QString(errorPart).replace(QStringLiteral("OUT"), out.path())), qPrintable(errors));
    // The name answered and the progress written stay in the tool's own store.
    QVERIFY(QDir(config.path()).isEmpty());
    if (exitCode != 0)
        return;

    QStringList written;
    QString firstSpeaker;
    for (const QJsonObject &record : readTranscript(out.path())) {
        written << record.value("kind").toString();
        if (firstSpeaker.isNull() && record.value("kind").toString() == QLatin1String("message"))
            firstSpeaker = record.value("speaker").toString();
    }
    QCOMPARE(written, kinds);
    QCOMPARE(firstSpeaker, speaker);
}

// Into a folder that holds an earlier storyboard and the author's own files,
// a new one replaces only what a storyboard writes: the earlier stops'
// pictures as its transcript names them go, every other file stays, one
// named like a stop's picture included.
void TestStoryboard::replacesOnlyWhatAStoryboardWrites()
{
    QTemporaryDir out;
    const QDir folder(out.path());
    StoryboardOptions options;
    options.storyFolder = m_story->storyPath();
    options.outFolder = out.path();
    const int earlierStops = Storyboard(options).run().stopCount;
    QVERIFY(earlierStops > 3);
    const QStringList own { "notes.txt", "stop-draft.png", "stop-0100.png", "stop-1.png", "changes/keep.txt" };
    QVERIFY(folder.mkpath(QStringLiteral("changes")));
    for (const QString &name : own) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("mine");
    }

    options.chapter = 5;
    const StoryboardResult result = Storyboard(options).run();
    QCOMPARE(result.stopCount, 2);
    for (const QString &name : own)
        QVERIFY2(QFileInfo::exists(folder.filePath(name)), qPrintable(name));
    QCOMPARE(folder.entryList({ QStringLiteral("stop-0*.png") }, QDir::Files),
        (QStringList { "stop-0001.png", "stop-0002.png", "stop-0100.png" }));
    QCOMPARE(readTranscript(out.path()).size(), 2);
}

void TestStoryboard::hugeLineIsQuotedInPart()
{
    // A few megabytes stand for the hundreds that went whole into both files.
    TestProgram story;
    const QString line = QStringLiteral("3,") + QString(5'000'000, u'7');
    writeChapter(story, 0, { QStringLiteral("8,1,n,before"), line });
    QTemporaryDir out;
    StoryboardOptions options;
    options.storyFolder = story.storyPath();
    options.outFolder = out.path();
    const StoryboardResult result = Storyboard(options).run();
    QVERIFY(result.error);
    QCOMPARE(result.error->kind(), ErrorKind::Overflow);

    QVERIFY(QFileInfo(out.filePath(QStringLiteral("transcript.jsonl"))).size() < 4000);
    QVERIFY(QFileInfo(out.filePath(QStringLiteral("index.html"))).size() < 10000);
    const QList<QJsonObject> records = readTranscript(out.path());
    QCOMPARE(records.size(), 2);
    QCOMPARE(records[1].value(QStringLiteral("text")).toString(),
        line.left(200) + QStringLiteral("… [cut: 200 of 5000002 characters shown]"));
}

// What an author proofreads and translates from: every line of a message
// as written, however much of it the message area cuts off, with how much
// of it shows; and the chapter captions shown and hidden in the notes.
void TestStoryboard::transcriptKeepsLinesAsWritten()
{
    TestProgram story;
    const QString wide = QString(34, QChar(0x3042)) + QStringLiteral("いうえお");
    const QString huge(300, u'x');
    writeChapter(story, 0, { "D", "0,1", "E", "8,1,n," + wide + ",b," + huge + ",d,e,f", "9,0,,y", "0,1" });
    QTemporaryDir out;
    StoryboardOptions options;
    options.storyFolder = story.storyPath();
    options.outFolder = out.path();
    options.chapter = 0;
    const StoryboardResult result = Storyboard(options).run();
    QVERIFY2(!result.error, result.error ? qPrintable(result.error->report()) : "");

    const QList<QJsonObject> records = readTranscript(out.path());
    QVERIFY(records.size() >= 3);
    const auto strings = [](const QJsonValue &value) {
        QStringList list;
        for (const QJsonValue &item : value.toArray())
            list << (item.isNull() ? QStringLiteral("null") : item.toVariant().toString());
        return list;
    };
    const auto captions = [](const QJsonObject &record) {
        QStringList list;
        for (const QJsonValue &caption : record.value("captions").toArray())
            list << QString::number(caption["line"].toInt()) + ' '
                    + (caption["caption"].isNull() ? QStringLiteral("hidden") : caption["caption"].toString());
        return list;
    };
    const QJsonObject pause = records[0];
    QCOMPARE(captions(pause), QStringList { "1 Chapter 0" });

    const QJsonObject message = records[1];
    QCOMPARE(captions(message), QStringList { "3 hidden" });
    const QString cutHuge = huge.left(200) + QStringLiteral("… [cut: 200 of 300 characters shown]");
    QCOMPARE(strings(message.value("written")), (QStringList { wide, "b", cutHuge, "d", "e", "f" }));
    QCOMPARE(strings(message.value("shown_cells")), (QStringList { "36", "1", "36", "1", "1", "0" }));
    // The surface itself: five lines, the first two 36 cells wide at most.
    QCOMPARE(strings(message.value("lines")), (QStringList { wide.left(36), "b", huge.left(36), "d", "e" }));

    // A pause after a message that does not wait: its lines as written.
    const QJsonObject after = records[2];
    QCOMPARE(after.value("kind").toString(), QStringLiteral("pause"));
    QCOMPARE(strings(after.value("written")), QStringList { "y" });

    QFile sheet(out.filePath(QStringLiteral("index.html")));
    QVERIFY(sheet.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(sheet.readAll());
    QVERIFY(html.contains(wide.left(36) + QStringLiteral("<span class=\"unseen\">") + wide.mid(36) + "</span>"));
    QVERIFY(html.contains(QStringLiteral("1: caption \u201CChapter 0\u201D")));
    QVERIFY(html.contains(QStringLiteral("3: caption hidden")));
    QVERIFY(html.contains(QStringLiteral("end of the prologue")));
}

QTEST_MAIN(TestStoryboard)
#include "tst_storyboard.moc"
