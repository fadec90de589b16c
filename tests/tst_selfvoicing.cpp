// The reader's own voice: V turns it on and off, each message is spoken as
// it appears and silenced when the reader goes on, and without a speech
// engine the key says so at every press, on the message area.

#include "engine/readingtimers.h"
#include "forms/accessibility.h"
#include "forms/surfaceview.h"
#include "screens/readingwindow.h"
#include "screens/selfvoicing.h"
#include "settings/settingsroutines.h"
#include "stage/messageannouncer.h"
#include "stage/messagewindow.h"
#include "support/fakespeech.h"
#include "support/readerfixture.h"

#include <memory>
#include <QLabel>
#include <QtTest>

class TestSelfVoicing : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void voiceFollowsTheReading();
    void voiceStaysOnForTheNextWindow();
    void captionIsNotCutOffByTheMessage_data();
    void captionIsNotCutOffByTheMessage();
    void withoutEngineTheKeySaysSoEveryTime_data();
    void withoutEngineTheKeySaysSoEveryTime();
    void closingTheWindowSilencesIt();

private:
    // Opens a reading window on chapter 1 of the given lines and reads to
    // the first stop.
    ReadingWindow &read(const QStringList &lines);

    std::unique_ptr<TestProgram> m_test;
    FakeSpeech m_speech;
    std::unique_ptr<ReadingWindow> m_form;
};

void TestSelfVoicing::initTestCase()
{
    FormWindow::installKeyPreview();
}

void TestSelfVoicing::init()
{
    m_test = std::make_unique<TestProgram>();
    resetSettings(m_test->settings());
    m_test->settings().typingSpeed = 3;
    m_test->settings().currentChapter = 1;
    m_speech = FakeSpeech();
    m_test->program.services.speech = &m_speech;
}

void TestSelfVoicing::cleanup()
{
    m_form.reset();
    m_test.reset();
}

ReadingWindow &TestSelfVoicing::read(const QStringList &lines)
{
    writeChapter(*m_test, 1, lines);
    m_form = std::make_unique<ReadingWindow>(m_test->program);
    m_form->load();
    m_form->show();
    m_test->timers.timer(readingtimers::kOpening).fire();
    return *m_form;
}

void TestSelfVoicing::voiceFollowsTheReading()
{
    ReadingWindow &form = read(
        { QStringLiteral("8,1,＠,こんにちは"), QStringLiteral("8,2,母,一行,二行"), QStringLiteral("8,3,,三つ目") });
    QVERIFY(m_speech.said.isEmpty());

    // V reads out at once the message that waits, and is no story key.
    QTest::keyClick(form.windowHandle(), Qt::Key_V);
    QCOMPARE(m_test->program.readAloud, Program::ReadAloud::On);
    QCOMPARE(m_speech.said, QStringList { QStringLiteral("ルシファー\nこんにちは") });
    // The key says what it did, on the screen and to the screen reader.
    QCOMPARE(form.selfVoicing().note().text(), QStringLiteral("音声読み上げ：オン"));
    // The message stays after the note, to be read again.
    QCOMPARE(accessibility::liveText(form.messageWindow().textSurface()),
        QStringLiteral("音声読み上げ：オン\nルシファー\nこんにちは"));
    QCOMPARE(form.announcer().lastAnnouncement(), QStringLiteral("ルシファー\nこんにちは"));
    QCOMPARE(form.state(), ReadingEngine::State::WaitingForReader);
    QCOMPARE(form.messageWindow().speakerLabel().text(), QStringLiteral("ルシファー"));

    // Going on silences the message and speaks the next.
    QTest::keyClick(form.windowHandle(), Qt::Key_Return);
    QCOMPARE(m_speech.stops, 1);
    QCOMPARE(m_speech.said.size(), 2);
    QCOMPARE(m_speech.said.back(), QStringLiteral("母\n一行\n二行"));

    // V again: silent at once, and nothing more is spoken.
    QTest::keyClick(form.windowHandle(), Qt::Key_V);
    QCOMPARE(m_test->program.readAloud, Program::ReadAloud::Off);
    QCOMPARE(form.selfVoicing().note().text(), QStringLiteral("音声読み上げ：オフ"));
    QCOMPARE(m_speech.stops, 2);
    QTest::keyClick(form.windowHandle(), Qt::Key_Space);
    QCOMPARE(form.messageWindow().speakerLabel().text(), QString());
    QCOMPARE(m_speech.said.size(), 2);
    // Shift+V is not the key.
    QTest::keyClick(form.windowHandle(), Qt::Key_V, Qt::ShiftModifier);
    QCOMPARE(m_test->program.readAloud, Program::ReadAloud::Off);
}

void TestSelfVoicing::voiceStaysOnForTheNextWindow()
{
    m_test->program.readAloud = Program::ReadAloud::On;
    read({ QStringLiteral("8,1,a,b") });
    QCOMPARE(m_speech.said, QStringList { QStringLiteral("a\nb") });
}

void TestSelfVoicing::captionIsNotCutOffByTheMessage_data()
{
    QTest::addColumn<bool>("stillSpeaking");
    QTest::addColumn<QString>("spoken");
    QTest::newRow("caption still being read") << true << "Chapter 1\n語り";
    QTest::newRow("caption heard to its end") << false << "語り";
}

void TestSelfVoicing::captionIsNotCutOffByTheMessage()
{
    QFETCH(bool, stillSpeaking);
    QFETCH(QString, spoken);
    m_test->program.readAloud = Program::ReadAloud::On;
    writeChapter(*m_test, 1,
        { QStringLiteral("8,1,,前"), QStringLiteral("D"), QStringLiteral("0,1"), QStringLiteral("8,1,,語り") });
    m_form = std::make_unique<ReadingWindow>(m_test->program);
    m_form->load();
    m_form->show();
    m_test->timers.timer(readingtimers::kOpening).fire();
    QTest::keyClick(m_form.get()->windowHandle(), Qt::Key_Return);
    QCOMPARE(m_speech.said.back(), QStringLiteral("Chapter 1"));
    m_speech.speaking = stillSpeaking;
    m_test->timers.timer(readingtimers::kPause).fire();
    QCOMPARE(m_speech.said.back(), spoken);
}

void TestSelfVoicing::withoutEngineTheKeySaysSoEveryTime_data()
{
    QTest::addColumn<bool>("service"); // whether there is a speech service at all
    QTest::newRow("no engine installed") << true;
    QTest::newRow("no speech service") << false;
}

void TestSelfVoicing::withoutEngineTheKeySaysSoEveryTime()
{
    QFETCH(bool, service);
    m_speech.hasEngine = false;
    if (!service)
        m_test->program.services.speech = nullptr;
    ReadingWindow &form = read({ QStringLiteral("8,1,a,b"), QStringLiteral("8,1,c,d") });
    QLabel &note = form.selfVoicing().note();
    QVERIFY(note.isHidden());

    QTest::keyClick(form.windowHandle(), Qt::Key_V);
    QCOMPARE(m_test->program.readAloud, Program::ReadAloud::Off);
    QVERIFY(!note.isHidden());
    QVERIFY(note.text().contains(QStringLiteral("音声エンジン")));
    // A reader who cannot see the note hears it from the screen reader,
    // before the message, which stays.
    QCOMPARE(accessibility::liveText(form.messageWindow().textSurface()), note.text() + QStringLiteral("\na\nb"));
    QVERIFY(m_speech.said.isEmpty());

    // The note goes with the message; the next press says it again, so
    // that the key is never silent.
    QTest::keyClick(form.windowHandle(), Qt::Key_Return);
    QVERIFY(note.isHidden());
    QCOMPARE(form.announcer().lastAnnouncement(), QStringLiteral("c\nd"));
    QTest::keyClick(form.windowHandle(), Qt::Key_V);
    QVERIFY(!note.isHidden());
    QCOMPARE(accessibility::liveText(form.messageWindow().textSurface()), note.text() + QStringLiteral("\nc\nd"));
    QCOMPARE(m_test->program.readAloud, Program::ReadAloud::Off);
}

void TestSelfVoicing::closingTheWindowSilencesIt()
{
    m_test->program.readAloud = Program::ReadAloud::On;
    read({ QStringLiteral("8,1,a,b") });
    QCOMPARE(m_speech.stops, 0);
    m_form->close();
    m_form.reset();
    QVERIFY(m_speech.stops > 0);
    QVERIFY(!m_speech.speaking);
}

QTEST_MAIN(TestSelfVoicing)
#include "tst_selfvoicing.moc"
