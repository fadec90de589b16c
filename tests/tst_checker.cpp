/*
 * Writes small stories into a test program's story folder, runs the story checker over them and
 * compares its findings with what a table row expects. The init slot lays out a fixed stock of
 * good and faulty pictures and sounds, which the rows refer to by number or name; a test then
 * writes its chapters and calls check. Two tests start the command-line tool as a process of its
 * own, and another plays the same story in a reading window to compare where it ends. Findings are
 * matched by their formatted text, or by the code, span and hint derived from them.
 */
#include "harness/storydriver.h"
#include "os/regularfile.h"
#include "os/reporttext.h"
#include "screens/readersettingsdialog.h"
#include "screens/readingwindow.h"
#include "settings/settingsroutines.h"
#include "support/readerfixture.h"
#include "support/watchdog.h"
#include "tools/check/findingdetails.h"
#include "tools/check/storychecker.h"

#include <algorithm>
#include <QBuffer>
#include <QPainter>
#include <QProcess>
#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

// The story checker: each fault the reader would end on is found at its
// line, the warnings come where the story would not look as meant, and
// nothing is reported for what the reader takes in its stride. The checker
// and a real reading must agree on where a story ends.
class TestChecker : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    // Runs before each table row, not just before each test, so files that one row adds or removes
    // never reach the next.
    void init();
    void cleanup();

    void findings_data();
    void findings();
    void textThatDoesNotShowAsWritten_data();
    void textThatDoesNotShowAsWritten();
    void chapterFiles();
    void chapterThatCannotBeOpened_data();
    void chapterThatCannotBeOpened();
    void profileText_data();
    void profileText();
    void profileFileThatIsNoFile_data();
    void profileFileThatIsNoFile();
    void soundThatCannotBeOpened_data();
    void soundThatCannotBeOpened();
    void readsOnAfterAnError();
    void firstErrorIsWhereTheReaderEnds_data();
    void firstErrorIsWhereTheReaderEnds();
    void shippedStoriesHaveNoFindings_data();
    void shippedStoriesHaveNoFindings();
    void hugeLineIsQuotedInPart();
    void commandLine_data();
    void commandLine();
    void textReportShowsControlCharactersEscaped();
    void findingDetails_data();
    void findingDetails();

private:
    // Writes the chapters given, the rest of dat/r00 to dat/r05 empty.
    void writeStory(const QList<QStringList> &chapters);
    // Reads the story folder as it is at the time of the call, so the chapters must have been
    // written before.
    std::vector<Finding> check(StoryChecker::Sound sound = StoryChecker::Sound::On);

    // Owned by the fixture: made in init, deleted in cleanup, and null outside a running test.
    TestProgram *m_test { nullptr };
};

namespace {

// A mono 8-bit WAVE file of a few samples, as the reader plays.
QByteArray waveFile()
{
    // In unsigned 8-bit sound 0x80 is the middle level, so these eight samples are silence.
    const QByteArray samples(8, char(0x80));
    QByteArray bytes("RIFF");
    // WAVE numbers are stored with the lowest byte first. Shifting the bytes out one by one gives
    // that order whatever the machine's own byte order is.
    const auto le32 = [&bytes](quint32 v) {
        for (int i = 0; i < 4; ++i)
            bytes += char((v >> (8 * i)) & 0xFF);
    };
    const auto le16 = [&bytes](quint16 v) {
        bytes += char(v & 0xFF);
        bytes += char(v >> 8);
    };
    // The length counts what follows it: 4 bytes for "WAVE", 24 for the format chunk with its
    // header and 8 for the data header make 36; with the 8 samples it is 44.
    le32(36 + quint32(samples.size()));
    bytes += "WAVEfmt ";
    // The size of the format chunk's body, which is the six fields below: 2 + 2 + 4 + 4 + 2 + 2.
    le32(16);
    le16(1); // PCM
    le16(1); // mono
    le32(8000); // samples a second
    // Samples a second times bytes a frame. It must change along with the rate, the channels or
    // the sample width.
    le32(8000); // bytes a second
    le16(1); // bytes a frame
    le16(8); // bits a sample
    bytes += "data";
    le32(quint32(samples.size()));
    bytes += samples;
    return bytes;
}

// A picture in the key colour with a figure of solid blue in its middle,
// and, when fringed, a one-pixel ring of pink around the figure, as an
// anti-aliased export against the key colour leaves it.
QByteArray keyedPicture(QSize size, bool fringed)
{
    // The format has no alpha, so what is transparent can be told only from the key colour.
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 128));
    // For 200 × 400 the figure starts at x 50, y 100 and is 100 × 200. Rows in findings_data
    // depend on this place and size, so a change here changes their expected numbers.
    const QRect figure(size.width() / 4, size.height() / 4, size.width() / 2, size.height() / 2);
    if (fringed)
        QPainter(&image).fillRect(figure.adjusted(-1, -1, 1, 1), QColor(235, 20, 140));
    // Painted after the larger pink rectangle, so that only a ring one pixel wide is left of it.
    // Each painter is a temporary that ends with its statement, which leaves the image free for
    // the next one and for saving.
    QPainter(&image).fillRect(figure, QColor(20, 40, 160));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // PNG keeps each colour exactly. A lossy format would blur the edge and give even the clean
    // picture pixels near the key colour.
    image.save(&buffer, "PNG");
    return bytes;
}

// A formatted finding has its header on the first line and may quote the story's line below it;
// the tests mostly compare the header.
QString headerOf(const Finding &finding)
{
    return formatFinding(finding).section(u'\n', 0, 0);
}

// Used as the message of failed checks, so that the log shows what was found instead of a bare
// count. An empty list gets a text of its own.
QString describe(const std::vector<Finding> &findings)
{
    QString text;
    for (const Finding &finding : findings)
        text += formatFinding(finding);
    return text.isEmpty() ? QStringLiteral("(nothing)") : text;
}

} // namespace

void TestChecker::initTestCase()
{
    FormWindow::installKeyPreview();
}

void TestChecker::init()
{
    m_test = new TestProgram;
    writePicture(*m_test, QStringLiteral("img/back01"), QSize(600, 400), Qt::darkBlue);
    // The capital letter is on purpose: a 3,3 line asks for img/back03, which then exists only
    // under another letter case.
    writePicture(*m_test, QStringLiteral("img/Back03"), QSize(600, 400), Qt::darkGreen);
    writePicture(*m_test, QStringLiteral("img/ribent01"), QSize(600, 400), Qt::gray);
    writePicture(*m_test, QStringLiteral("img/ed01"), QSize(200, 400), Qt::red);
    writePicture(*m_test, QStringLiteral("img/ed02"), QSize(200, 400), Qt::green);
    // Exists under the right name but does not decode, which sets it apart from a picture that is
    // missing.
    m_test->writeStoryFile(QStringLiteral("img/back02"), "this is no picture");
    m_test->writeStoryFile(QStringLiteral("snd/bell.wav"), waveFile());
    // Starts like a WAVE file but lacks the form type, so a check of the first four bytes alone
    // would let it pass.
    m_test->writeStoryFile(QStringLiteral("snd/broken.wav"), "RIFF but no wave");
    // From here on come pictures that load but are off in size or edge. The stage is 600 × 400 and
    // a character's column 200 × 400; these are larger or smaller, or have a pink fringe, except
    // ed05, the clean counterpart of ed04.
    writePicture(*m_test, QStringLiteral("img/back04"), QSize(640, 480), Qt::darkBlue);
    writePicture(*m_test, QStringLiteral("img/ed03"), QSize(240, 400), Qt::red);
    writePicture(*m_test, QStringLiteral("img/back05"), QSize(300, 200), Qt::darkBlue);
    writePicture(*m_test, QStringLiteral("img/ribent05"), QSize(300, 200), Qt::gray);
    m_test->writeStoryFile(QStringLiteral("img/ed04"), keyedPicture(QSize(200, 400), true));
    m_test->writeStoryFile(QStringLiteral("img/ed05"), keyedPicture(QSize(200, 400), false));
    m_test->writeStoryFile(QStringLiteral("img/ribent02"), keyedPicture(QSize(600, 400), true));
}

void TestChecker::cleanup()
{
    delete m_test;
    m_test = nullptr;
}

void TestChecker::writeStory(const QList<QStringList> &chapters)
{
    // Chapters not given are still written, as empty files. A missing one would be a finding of
    // its own, as chapterFiles shows, and would upset the exact counts in the other tests.
    for (int chapter = 0; chapter <= 5; ++chapter)
        writeChapter(*m_test, chapter, chapter < chapters.size() ? chapters[chapter] : QStringList());
}

std::vector<Finding> TestChecker::check(StoryChecker::Sound sound)
{
    return StoryChecker(m_test->storyPath(), sound).run();
}

void TestChecker::findings_data()
{
    QTest::addColumn<QList<QStringList>>("chapters");
    QTest::addColumn<bool>("soundOff");
    // Each expected finding: the start of its header, "|", a part of its text.
    QTest::addColumn<QStringList>("expected");

    // Wraps the lines as the only chapter given, so they land in dat/r00 and the line numbers
    // expected below count from the first string.
    const auto one = [](const QStringList &lines) { return QList<QStringList> { lines }; };
    // One id more than the character table takes: the 22nd is the one that is out of range.
    const QString ids22 = QStringLiteral("B,") + QStringList(22, QStringLiteral("1")).join(u',');
    // Exactly the width of a message line in cells. One more character, as in the "36 cells" row,
    // is cut off.
    const QString a35(35, QChar(0x3042));

    // What would end the reader.
    QTest::newRow("line too short") << one({ "3" }) << false
                                    << QStringList { "dat/r00:1: error: Invalid procedure call" };
    QTest::newRow("not a number") << one({ "' comment", "5,x1" }) << false
                                  << QStringList { "dat/r00:2: error: Type mismatch" };
    // Numbers are signed 16-bit, so 32767 is the largest and 40000 does not fit.
    QTest::newRow("number overflows") << one({ "3,40000" }) << false << QStringList { "dat/r00:1: error: Overflow" };
    // 32 seconds are 32000 milliseconds, which a signed 16-bit number holds; 33 seconds would be
    // 33000, above 32767.
    QTest::newRow("pause of 33 seconds") << one({ "0,33" }) << false
                                         << QStringList { "dat/r00:1: error: Overflow|1 to 32 seconds" };
    // The number itself fits in 16 bits, but its positive counterpart, 32768, does not. The fault
    // comes from taking the sign off, not from reading the number.
    QTest::newRow("-32768 losing its sign")
        << one({ "4,-32768" }) << false << QStringList { "dat/r00:1: error: Overflow" };
    // The number is written with two digits in the file name, so 7 asks for img/back07.
    QTest::newRow("missing picture") << one({ "3,7" }) << false
                                     << QStringList { "dat/r00:1: error: File not found|img/back07" };
    QTest::newRow("file that is no picture")
        << one({ "3,2" }) << false << QStringList { "dat/r00:1: error: Invalid picture" };
    // Ids 1 to 5 in this stock belong to img/ed01 to ed05, while 45 is looked for as img/oa05. The
    // table line itself fails, before any line puts the character on the stage.
    QTest::newRow("missing character picture")
        << one({ "B,1,45" }) << false << QStringList { "dat/r00:1: error: File not found|img/oa05" };
    QTest::newRow("22nd id") << one({ ids22 }) << false << QStringList { "dat/r00:1: error: Subscript out of range" };
    QTest::newRow("message without a digit")
        << one({ "8,x,name,line" }) << false << QStringList { "dat/r00:1: error: Type mismatch" };
    QTest::newRow("message of two characters")
        << one({ "9,1," }) << false << QStringList { "dat/r00:1: error: Subscript out of range" };
    QTest::newRow("sound key alone") << one({ "1" }) << false
                                     << QStringList { "dat/r00:1: error: Invalid procedure call" };

    // What works, but not as meant.
    QTest::newRow("pause of 0") << one({ "0,0" }) << false << QStringList { "dat/r00:1: warning: |does nothing" };
    QTest::newRow("negative pause") << one({ "0,-5" }) << false << QStringList { "dat/r00:1: warning: |does nothing" };
    QTest::newRow("36 cells") << one({ "9,1,n," + a35 + "x" }) << false
                              << QStringList { "dat/r00:1: warning: message line 1 is cut off|36 cells" };
    // The hero's name takes five cells in place of the one "＠".
    QTest::newRow("cells counted with the name put in")
        << one({ "9,1,n,ok," + a35.left(31) + "＠" }) << false
        << QStringList { "dat/r00:1: warning: message line 2 is cut off|36 cells" };
    // Four lines are the most a message takes without a warning; the clean story at the end has
    // one with exactly four.
    QTest::newRow("five lines") << one({ "8,1,n,a,b,c,d,e" }) << false
                                << QStringList { "dat/r00:1: warning: the message has 5 lines" };
    QTest::newRow("seven lines") << one({ "9,2,n,a,b,c,d,e,f,g" }) << false
                                 << QStringList { "dat/r00:1: warning: the message has 7 lines|the rest nothing" };
    // Slot 0 is warned of only when a speaker is named. The next row has the same slot with an
    // empty name, which makes it narration, and expects nothing.
    QTest::newRow("balloon slot 0 of a speaker")
        << one({ "9,0,Kai,hello" }) << false << QStringList { "dat/r00:1: warning: balloon slot 0" };
    QTest::newRow("balloon slot 0 of narration") << one({ "9,0,,narration" }) << false << QStringList {};
    QTest::newRow("balloon slot 4") << one({ "8,4,n,x" }) << false
                                    << QStringList { "dat/r00:1: warning: balloon slot 4" };
    QTest::newRow("character not in the table")
        << one({ "B,1", "3,1", "5,2" }) << false
        << QStringList { "dat/r00:3: warning: character 2 is not in the character table|only the background" };
    // The shorter second list overwrites slot 0 only, so slot 1 still holds character 2 from the
    // first. Looking for 7 runs past the list and ends at that leftover, which the finding must
    // name.
    QTest::newRow("character left by a longer list")
        << one({ "B,1,2", "B,1", "6,-7" }) << false
        << QStringList { "dat/r00:3: warning: character 7|character 2, left in slot 1" };
    // "B," lists nobody, yet slot 0 keeps character 1 from the line before. The line works, but
    // only by that leftover, and so it is still warned of.
    QTest::newRow("character kept by chance")
        << one({ "B,1", "B,", "5,1" }) << false
        << QStringList {
               "dat/r00:3: warning: character 1 is not in the character table|only because slot 0 still holds it"
           };
    QTest::newRow("table followed into the next chapter")
        << QList<QStringList> { { "B,1,2" }, { "3,1", "7,2", "B,1", "5,2" } } << false
        << QStringList { "dat/r01:2: warning: character 2 is in the character table only as the chapter before left "
                         "it|opened from Load",
               "dat/r01:4: warning: character 2 is not in the character table" };
    // The middle chapter sets its own table before using it and stays without a finding. The third
    // has none and leans on the second's, so the one warning falls there.
    QTest::newRow("each chapter with a table of its own")
        << QList<QStringList> { { "B,1,2", "5,1" }, { "3,1", "B,1,2", "7,2" }, { "6,1" } } << false
        << QStringList { "dat/r02:1: warning: character 1 is in the character table only as the chapter before" };
    // A sound that is not there is a warning, whereas a missing picture is an error: the reader
    // goes on without the sound but ends on the picture.
    QTest::newRow("missing sound") << one({ "2,nothing.wav" }) << false
                                   << QStringList {
                                          "dat/r00:1: warning: the sound file snd/nothing.wav cannot be found"
                                      };
    QTest::newRow("sound that is no wave")
        << one({ "1,broken.wav" }) << false
        << QStringList { "dat/r00:1: warning: snd/broken.wav is not a WAVE file: the reader cannot play it" };
    QTest::newRow("sound found by its case")
        << one({ "2,BELL.WAV" }) << false
        << QStringList { "dat/r00:1: warning: snd/BELL.WAV is found only by ignoring letter case|snd/bell.wav" };
    QTest::newRow("picture found by its case")
        << one({ "3,3" }) << false
        << QStringList { "dat/r00:1: warning: img/back03 is found only by ignoring letter case|img/Back03" };

    QTest::newRow("background larger than the stage")
        << one({ "3,4" }) << false
        << QStringList { "dat/r00:1: warning: img/back04 is 640 × 480 pixels, not the 600 × 400|cuts off" };
    // Each size warning says what the reader then draws.
    QTest::newRow("background smaller than the stage")
        << one({ "3,5" }) << false
        << QStringList { "dat/r00:1: warning: img/back05 is 300 × 200 pixels, not the 600 × 400|rest of the stage "
                         "with black" };
    QTest::newRow("event picture smaller than the stage")
        << one({ "4,5" }) << false
        << QStringList { "dat/r00:1: warning: img/ribent05 is 300 × 200 pixels|rest of the stage with white" };
    // The same picture as in the row above, but the minus sign asks for transparent drawing. The
    // effect described changes from a white remainder to stretching, so the two texts must not be
    // merged.
    QTest::newRow("transparent event picture smaller than the stage")
        << one({ "4,-5" }) << false
        << QStringList { "dat/r00:1: warning: img/ribent05 is 300 × 200 pixels|stretches it over the whole stage" };
    QTest::newRow("character wider than its column")
        << one({ "B,3" }) << false
        << QStringList { "dat/r00:1: warning: img/ed03 is 240 × 400 pixels, not the 200 × 400|stretches it to fill "
                         "its column, or, mirrored," };
    // The ring is the fringed rectangle less the figure: 102 × 202 − 100 × 200 = 604 pixels. Its
    // first pixel lies one up and left of the figure at 50, 100, hence x 49, y 99.
    QTest::newRow("character with a fringe")
        << one({ "B,4" }) << false
        << QStringList { "dat/r00:1: warning: img/ed04 has 604 pixels near the key colour|x 49, y 99" };
    // Three lines in two chapters load img/ed03, and the one expected finding belongs to the first
    // of them.
    QTest::newRow("a picture's size reported once") << QList<QStringList> { { "B,3", "B,3,1" },
        { "B,3" } } << false << QStringList { "dat/r00:1: warning: img/ed03 is 240 × 400 pixels" };
    QTest::newRow("character cut out cleanly") << one({ "B,5" }) << false << QStringList {};
    // At 600 × 400 the figure is 300 × 200, so the ring has 302 × 202 − 300 × 200 = 1004 pixels.
    // The key colour matters here because the minus sign makes the picture transparent.
    QTest::newRow("transparent event picture with a fringe")
        << one({ "4,-2" }) << false << QStringList { "dat/r00:1: warning: img/ribent02 has 1004 pixels" };
    // Drawn whole, the key colour is just a colour.
    QTest::newRow("opaque event picture in the key colour") << one({ "4,2" }) << false << QStringList {};
    // A space, a tab and the full-width space all count as blanks, and each turns a command into a
    // line that is not carried out.
    QTest::newRow("blank before a command")
        << one({ " 3,1", "\t8,1,n,x", "　B,1" }) << false
        << QStringList { "dat/r00:1: warning: the line starts with a blank|\"3,1\"",
               "dat/r00:2: warning: the line starts with a blank", "dat/r00:3: warning: the line starts with a blank" };
    // A key compared exactly: lower case and full width are no keys.
    QTest::newRow("key that is no command")
        << one({ "b,1", "３,1", "ｃ", "x,1", "Note, a comment", "x" }) << false
        << QStringList { "dat/r00:1: warning: \"b\" is no command key|write \"B\"",
               "dat/r00:2: warning: \"３\" is no command key|write \"3\"",
               "dat/r00:3: warning: \"ｃ\" is no command key|write \"C\"",
               "dat/r00:4: warning: \"x\" is no command key|the keys are 0 to 9 and A to E" };
    // Every 4 line takes the characters off the stage, 4,0 as well.
    QTest::newRow("balloon over a character an event picture removed")
        << one({ "B,1,2", "5,1", "6,2", "4,1", "8,1,n,x", "6,2", "9,2,n,y", "5,1", "4,0", "3,1", "8,1,n,z" }) << false
        << QStringList { "dat/r00:5: warning: the balloon stands over the left column|at dat/r00:4",
               "dat/r00:11: warning: the balloon stands over the left column|at dat/r00:9" };
    // No warning in the first chapter: the left column was emptied by "5,0" before the event
    // picture came, and the right one was never filled. In the second chapter "4,1" takes a
    // standing character off the right column, so the balloon in the third is warned of, naming a
    // line of the chapter before.
    QTest::newRow("balloon over a column cleared on purpose") << QList<QStringList> {
        { "B,1", "5,1", "5,0", "4,-1", "8,1,n,x", "8,3,n,y" }, { "B,1", "7,1", "4,1" }, { "8,3,n,z" }
    } << false << QStringList { "dat/r02:1: warning: the balloon stands over the right column|at dat/r01:3" };
    QTest::newRow("message split by an ASCII comma")
        << one({ "8,1,Kai,Yes, I will." }) << false
        << QStringList { "dat/r00:1: warning: message line 2 starts with a blank|\"、\"" };
    // Without a blank after the comma nothing tells a split sentence from two lines meant as such,
    // so no warning is due.
    QTest::newRow("message lines without blanks") << one({ "8,1,Kai,Yes,I will." }) << false << QStringList {};

    // Sound switched off: the sound lines do nothing, however they are written.
    QTest::newRow("sound off, key alone") << one({ "1", "2,nothing.wav" }) << true << QStringList {};

    // A story the reader reads without a hitch, every command in it.
    QTest::newRow("clean story") << QList<QStringList> {
        { "' a comment", "", "a lower-case key", " 8 blank first", "3,-1", "3,0", "3,1", "D", "2,bell.wav", "0,1", "E",
            "4,1", "4,-1", "B,1,2", "5,1", "7,-2", "6,0", "C", "8,1,＠," + a35.left(30) + "＠", "9,3,,a,b,c,d",
            "1,bell.wav", "4,0", "A", "B,", "5,0" },
        { "D", "9,2,n,a", "0,32" }
    } << false << QStringList {};
}

// Findings must match in number and order as well as in text, so a surplus warning fails a row
// just as a missing one does.
void TestChecker::findings()
{
    QFETCH(QList<QStringList>, chapters);
    QFETCH(bool, soundOff);
    QFETCH(QStringList, expected);

    writeStory(chapters);
    const std::vector<Finding> found = check(soundOff ? StoryChecker::Sound::Off : StoryChecker::Sound::On);
    // Checked before the loop, which uses one index for both lists and relies on their equal
    // length.
    QVERIFY2(found.size() == size_t(expected.size()), qPrintable(describe(found)));
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const QString header = headerOf(found[size_t(i)]);
        const QString start = expected[i].section(u'|', 0, 0);
        // The part may itself be empty, when a row has no "|"; contains then holds for any header
        // and only the start is compared.
        const QString part = expected[i].section(u'|', 1);
        QVERIFY2(header.startsWith(start) && header.contains(part), qPrintable(describe(found)));
    }
}

void TestChecker::textThatDoesNotShowAsWritten_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");

    QTest::newRow("CP932, a byte that is no character")
        << QByteArray("' ok\r\n9,1,n,\x80x\r\n")
        << "dat/r00:2: warning: the line holds bytes that are not valid CP932; each shows as \"?\" in the message";
    // The same byte as in the row above, but in a comment, where the finding names the replacement
    // character instead of the "?" that a message shows.
    QTest::newRow("CP932, a bad byte outside a message")
        << QByteArray("' \x80\r\n")
        << "dat/r00:1: warning: the line holds bytes that are not valid CP932; each shows "
           "as \"\uFFFD\"";
    // 0x82 opens a two-byte character and the file ends before the second byte.
    QTest::newRow("CP932, a lead byte at the end")
        << QByteArray("9,1,n,x\x82") << "dat/r00:1: warning: the line holds bytes that are not valid CP932";
    // The literal is cut in two because a hex escape takes in each hex digit that follows: "\xBF9"
    // would be read as one number. The text ends in the first two bytes of a three-byte character,
    // which makes it invalid.
    QTest::newRow("UTF-8 with its mark") << QByteArray("\xEF\xBB\xBF"
                                                       "9,1,n,\xE3\x81")
                                         << "dat/r00:1: warning: the line holds bytes that are not valid UTF-8";
    // Two double-byte characters and a single-byte half-width one, so both widths are shown to
    // pass.
    QTest::newRow("valid CP932") << QByteArray("9,1,\x82\xA0,\x83\x41\xB1") << QString();
    // "9,1,n,あいう" saved by a Linux editor: one warning for the whole file.
    QTest::newRow("UTF-8 without its mark")
        << QByteArray("9,1,n,\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86\n9,1,n,\xE3\x81\x82\n")
        << "dat/r00: warning: the file is UTF-8 without a byte-order mark";
    // Plain ASCII has the same bytes in both encodings, so the missing mark makes no difference.
    QTest::newRow("ASCII alone needs no mark") << QByteArray("9,1,n,plain\n") << QString();
    // Control characters draw nothing in a message, yet take their cells.
    QTest::newRow("a NUL in a message") << QByteArray("8,1,A,nul\0here\r\n", 16)
                                        << "dat/r00:1: warning: the message holds 1 control character (U+0000)";
    // Five characters but four codes in the list: the form feed occurs twice and is named once.
    QTest::newRow("an escape sequence and form feeds")
        << QByteArray("9,1,A,ab\x1b[31mred\x0bx\x0cy\x7fz\x0c")
        << "dat/r00:1: warning: the message holds 5 control characters (U+001B, U+000B, U+000C, U+007F)";
    QTest::newRow("a control character in the speaker")
        << QByteArray("8,1,A\x1b,x") << "dat/r00:1: warning: the message holds 1 control character (U+001B)";
    // The length is given because a QByteArray made from a plain literal ends at the first NUL.
    // The 13 bytes are 6 before it, the NUL, "here" and the line end.
    QTest::newRow("a NUL in a comment") << QByteArray("' note\0here\r\n", 13) << QString();
}

void TestChecker::textThatDoesNotShowAsWritten()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);

    writeStory({});
    // Replaces the empty chapter with raw bytes, which must reach the checker unconverted, broken
    // characters included.
    m_test->writeStoryFile(QStringLiteral("dat/r00"), bytes);
    const std::vector<Finding> found = check();
    // Leaves before the checks on the printed text, as there is no finding to print.
    if (expected.isEmpty()) {
        QVERIFY2(found.empty(), qPrintable(describe(found)));
        return;
    }
    QVERIFY2(found.size() == 1 && headerOf(found[0]).startsWith(expected), qPrintable(describe(found)));
    // Printed, the quoted line shows its control characters escaped: as
    // they are, a NUL would end the report and an escape colour the
    // terminal.
    const QByteArray printed = reportBytes(formatFinding(found[0]));
    QVERIFY2(std::none_of(printed.cbegin(), printed.cend(),
                 [](char c) { return (uchar(c) < 0x20 && c != '\n') || uchar(c) == 0x7f; }),
        printed.constData());
    // Of the two rows with a NUL only the message gets here; the comment expects no finding and
    // has already returned. The text after the NUL must still be there, which shows that the line
    // was not cut at it.
    if (bytes.contains('\0'))
        QVERIFY2(printed.contains("\\x00here"), printed.constData());
}

// Two faults in one story: dat/r01 exists only as dat/R01, and dat/r03 is gone. The first is a
// warning, the second an error, and they come in the order of the chapters.
void TestChecker::chapterFiles()
{
    writeStory({});
    QVERIFY(QFile::remove(m_test->storyDir.filePath(QStringLiteral("dat/r03"))));
    QVERIFY(QFile::rename(
        m_test->storyDir.filePath(QStringLiteral("dat/r01")), m_test->storyDir.filePath(QStringLiteral("dat/R01"))));

    const std::vector<Finding> found = check();
    QVERIFY2(found.size() == 2, qPrintable(describe(found)));
    QVERIFY(headerOf(found[0]).startsWith(QStringLiteral(
        "dat/R01: warning: dat/r01 is found only by ignoring letter case, as dat/R01: this reader finds it, but")));
    QVERIFY(headerOf(found[1]).startsWith(QStringLiteral("dat/r03: error: the chapter file is missing")));
}

void TestChecker::chapterThatCannotBeOpened_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expected");

    QTest::newRow("a folder") << "folder"
                              << "dat/r00: error: the chapter file is missing or is no file";
    QTest::newRow("a named pipe") << "pipe"
                                  << "dat/r00: error: dat/r00 is not a regular file: the reader ends";
    QTest::newRow("too large") << "large"
                               << "dat/r00: error: dat/r00 is too large for a chapter: the reader ends";
}

// What the reader cannot open as its prologue, neither may the check; and
// it says why, as the reader does.
void TestChecker::chapterThatCannotBeOpened()
{
    QFETCH(QString, kind);
    QFETCH(QString, expected);

    writeStory({});
    const QString path = m_test->storyDir.filePath(QStringLiteral("dat/r00"));
    // The empty chapter must go first: neither a folder nor a pipe can be made under a name that
    // is taken.
    QVERIFY(QFile::remove(path));
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(m_test->storyPath()).mkpath(QStringLiteral("dat/r00")));
    } else if (kind == QLatin1String("pipe")) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else {
        QFile large(path);
        QVERIFY(large.open(QIODevice::WriteOnly));
        // One byte past the bound, the smallest size that must be refused. Setting the size writes
        // no content.
        QVERIFY(large.resize(kLargestTextFileBytes + 1));
    }
    const std::vector<Finding> found = check();
    QVERIFY2(found.size() == 1, qPrintable(describe(found)));
    QVERIFY2(headerOf(found[0]).startsWith(expected), qPrintable(describe(found)));
}

void TestChecker::profileText_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("expected"); // the starts of the findings' headers

    // Number 11 has no label on the page, but with nothing after the "=" there is no text to lose
    // and so no warning. The row on numbers without a label has "11=y" and does expect one.
    QTest::newRow("UTF-8 that fits") << QByteArray("0=\xE5\xB1\xB1\xE7\x94\xB0\n11=\n") << QStringList {};
    // "0=山田" in Shift-JIS.
    QTest::newRow("CP932 that fits") << QByteArray("0=\x8E\x52\x93\x63\r\n") << QStringList {};
    // 0xFF is valid in neither UTF-8 nor CP932, so the file cannot be read as one or the other.
    QTest::newRow("bytes of neither encoding")
        << QByteArray("0=\x8E\x52\xFF\xFF\r\n") << QStringList { "profile.txt: warning: the file is neither" };
    QTest::newRow("numbers no label shows")
        << QByteArray("8=x\n11=y\n22=z\n1=ok\n")
        << QStringList { "profile.txt:1: warning: no label of the profile page shows number 8",
               "profile.txt:2: warning: no label of the profile page shows number 11",
               "profile.txt:3: warning: no label of the profile page shows number 22" };
    QTest::newRow("a line longer than its label") << (QByteArray("3=") + QString(20, QChar(0x3042)).toUtf8())
                                                  << QStringList { "profile.txt:1: warning: the text of label 3 is" };
}

void TestChecker::profileText()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, expected);
    writeStory({});
    m_test->writeStoryFile(QStringLiteral("profile.txt"), content);
    const std::vector<Finding> found = check();
    QVERIFY2(found.size() == size_t(expected.size()), qPrintable(describe(found)));
    for (qsizetype i = 0; i < expected.size(); ++i)
        QVERIFY2(headerOf(found[size_t(i)]).startsWith(expected[i]), qPrintable(describe(found)));
}

void TestChecker::profileFileThatIsNoFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expected");

    QTest::newRow("named pipe") << "pipe"
                                << "profile.txt: warning: profile.txt is no regular file";
    QTest::newRow("/dev/zero") << "zero"
                               << "profile.txt: warning: profile.txt is no regular file";
    QTest::newRow("folder") << "folder"
                            << "profile.txt: warning: profile.txt is no regular file";
    QTest::newRow("past the bound of a text file") << "huge"
                                                   << "profile.txt: warning: profile.txt is larger than 64 MB";
}

// A pipe would hang the check and /dev/zero would fill the memory; each is
// a warning, as the reader passes over it.
void TestChecker::profileFileThatIsNoFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, expected);
    // The chapters are empty, so a finding can come only from the profile.
    writeStory({});
    const QString path = m_test->storyDir.filePath(QStringLiteral("profile.txt"));
    if (kind == QStringLiteral("pipe"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == QStringLiteral("zero"))
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    else if (kind == QStringLiteral("huge")) {
        QFile huge(path);
        // Sparse: it takes no room on the disk.
        QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(kLargestTextFileBytes + 1));
    } else
        QVERIFY(QDir().mkpath(path));
    std::vector<Finding> found;
    {
        // The inner block ends the watch as soon as the check returns, so the ten seconds cover
        // the check alone; the findings are declared outside it to outlive the block.
        const Watchdog watchdog(std::chrono::seconds(10), "checking the profile");
        found = check();
    }
    QVERIFY2(found.size() == 1, qPrintable(describe(found)));
    QVERIFY2(headerOf(found[0]).startsWith(expected), qPrintable(describe(found)));
}

void TestChecker::soundThatCannotBeOpened_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expected");

    const QString plays = QStringLiteral(": the reader cannot play it, and the default sound plays instead");
    QTest::newRow("named pipe") << "pipe"
                                << "dat/r00:1: warning: snd/door.wav is not a regular file" + plays;
    QTest::newRow("/dev/zero") << "zero"
                               << "dat/r00:1: warning: snd/door.wav is not a regular file" + plays;
    QTest::newRow("folder") << "folder"
                            << "dat/r00:1: warning: snd/door.wav is a folder" + plays;
    // The reason in brackets is the system's own error text, so this row expects it in English.
    QTest::newRow("not for this user") << "unreadable"
                                       << "dat/r00:1: warning: snd/door.wav cannot be read (Permission denied)" + plays;
    // A link whose target does not exist is told as a missing file, without the text on the
    // default sound that the other rows share.
    QTest::newRow("a link to nothing") << "dangling"
                                       << "dat/r00:1: warning: the sound file snd/door.wav cannot be found";
}

// A sound that is there but that the reader cannot open is told by what it
// is, as a picture or a chapter of that kind is, not as a missing file; a
// pipe does not hold the check up.
void TestChecker::soundThatCannotBeOpened()
{
    QFETCH(QString, kind);
    QFETCH(QString, expected);
    writeStory({ { "1,door.wav" } });
    const QString path = m_test->storyDir.filePath(QStringLiteral("snd/door.wav"));
    if (kind == QStringLiteral("pipe"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == QStringLiteral("zero"))
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    else if (kind == QStringLiteral("dangling"))
        QVERIFY(QFile::link(m_test->storyDir.filePath(QStringLiteral("snd/gone.wav")), path));
    else if (kind == QStringLiteral("folder"))
        QVERIFY(QDir().mkpath(path));
    else {
        // Root may read the file even without read permission, so the fault could not be set up
        // and the row would fail for no reason.
        if (::geteuid() == 0)
            QSKIP("root reads a file whatever its permissions say");
        // A proper WAVE file, so that the permission taken away next is the only thing wrong with
        // it.
        m_test->writeStoryFile(QStringLiteral("snd/door.wav"), waveFile());
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
    }
    std::vector<Finding> found;
    {
        const Watchdog watchdog(std::chrono::seconds(10), "checking the sound");
        found = check();
    }
    QVERIFY2(found.size() == 1, qPrintable(describe(found)));
    QVERIFY2(headerOf(found[0]).startsWith(expected), qPrintable(describe(found)));
}

// After an error the check reads on, so one run finds every fault; a list
// that broke off past the table does not make every later character line
// an error of its own.
void TestChecker::readsOnAfterAnError()
{
    const QString ids25 = QStringLiteral("B,") + QStringList(25, QStringLiteral("1")).join(u',');
    writeStory({ { "3,abc", "3,7", ids25, "3,1", "5,9", "7,1" }, { "0,99" } });

    const std::vector<Finding> found = check();
    QStringList headers;
    for (const Finding &finding : found)
        headers << headerOf(finding).section(u':', 0, 2);
    QCOMPARE(headers,
        (QStringList {
            "dat/r00:1: error", "dat/r00:2: error", "dat/r00:3: error", "dat/r00:5: warning", "dat/r01:1: error" }));
    QCOMPARE(found[0].lineText, QStringLiteral("3,abc"));
}

void TestChecker::firstErrorIsWhereTheReaderEnds_data()
{
    QTest::addColumn<QList<QStringList>>("chapters");

    QTest::newRow("in the prologue, after a pause and a message")
        << QList<QStringList> { { "3,1", "0,2", "8,1,n,wait", "9,2,n,go on", "0,0", "B,1,2,-45" } };
    // The "C" line opens the settings dialog during the reading, which the handler in the test has
    // to answer before the reading can reach chapter 2.
    QTest::newRow("in chapter 2, after a name question")
        << QList<QStringList> { { "C", "8,1,＠,hello" }, { "8,1,n,x" }, { "0,1", "5,1", "7,-32768" } };
    QTest::newRow("a message too short in the epilogue")
        << QList<QStringList> { {}, {}, {}, {}, { "D" }, { "8,1,n,x", "9,1" } };
}

// The checker's first error is where a real reading, pressing Enter at
// every message and letting every timer run out, ends with its error.
void TestChecker::firstErrorIsWhereTheReaderEnds()
{
    QFETCH(QList<QStringList>, chapters);
    writeStory(chapters);

    const std::vector<Finding> found = check();
    // Warnings are skipped, since the reader reads past them; only an error can be the place where
    // it ends.
    const auto firstError = std::find_if(
        found.begin(), found.end(), [](const Finding &f) { return f.severity == Finding::Severity::Error; });
    QVERIFY(firstError != found.end());

    resetSettings(m_test->settings());
    m_test->settings().typingSpeed = 3;
    // Accepts the settings dialog when a name question opens it. Other windows are let through
    // untouched.
    m_test->modal.handler = [](FormWindow &window) {
        if (auto *settingsDialog = qobject_cast<ReaderSettingsDialog *>(&window))
            settingsDialog->okClicked();
    };
    ReadingWindow reader(m_test->program);
    reader.load();
    reader.show();
    StoryDriver driver(reader.engine(), m_test->timers);
    // Goes on by a real key press sent to the window, so the path through the keyboard handling is
    // covered and not just the engine.
    driver.setGoOnAtMessage([&reader] { QTest::keyClick(reader.windowHandle(), Qt::Key_Return); });
    // The bound lies far above any line number in these short stories, so the condition holds at
    // each stop.
    driver.run([](const ReadingStop &stop) { return stop.line < 100000; });
    // The reading must end with exactly one error; its place is then compared with the checker's
    // first error by file, line and text.
    QCOMPARE(m_test->errors.errors.size(), size_t(1));
    const ScenarioLocation &where = m_test->errors.errors.front().location();
    QCOMPARE(firstError->file, where.file);
    QCOMPARE(firstError->line, where.lineNumber);
    QCOMPARE(firstError->lineText, where.lineText);
    // The checker may add detail after the kind of error, so only the beginning has to agree with
    // the reader's text.
    QVERIFY(firstError->message.startsWith(errorKindText(m_test->errors.errors.front().kind())));
}

// The story that ships with the reader, and the tutorial that the author's
// guide walks through, read to their ends without a single finding.
void TestChecker::shippedStoriesHaveNoFindings_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("demo") << QStringLiteral(VELDRANA_SOURCE_DIR "/demo");
    QTest::newRow("tutorial") << QStringLiteral(VELDRANA_SOURCE_DIR "/docs/tutorial");
}

void TestChecker::shippedStoriesHaveNoFindings()
{
    QFETCH(QString, folder);
    // Gives a clear message when the source tree is incomplete, instead of a list of missing
    // chapters.
    QVERIFY2(QFileInfo(folder + QStringLiteral("/dat")).isDir(), "the story is missing from the source tree");
    const std::vector<Finding> found = StoryChecker(folder).run();
    for (const Finding &finding : found)
        qWarning("%s", qPrintable(formatFinding(finding)));
    QVERIFY(found.empty());
}

void TestChecker::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("output"); // standard output, line by line

    const QStringList soundOff { "dat/r00:2: error: Type mismatch: \"abc\" is not a number", "    3,abc",
        "dat/r00:3: warning: a pause of 0 seconds does nothing: reading goes straight on", "    0,0" };
    const QStringList soundOn = QStringList {
        "dat/r00:1: error: Invalid procedure call or argument: the line is too short for its command", "    1"
    } + soundOff;
    // The exit codes expected below are 1 when errors are found, 0 for a clean story or the help,
    // and 2 when the arguments cannot be used.
    QTest::newRow("errors") << QStringList { "STORY" } << 1 << (soundOn + QStringList { "2 errors, 1 warning" });
    QTest::newRow("sound off") << QStringList { "--sound-off", "STORY" } << 1
                               << (soundOff + QStringList { "1 error, 1 warning" });
    QTest::newRow("clean") << QStringList { "CLEAN" } << 0 << QStringList { "0 errors, 0 warnings" };
    // One object to a line and no closing count. Columns start at 1 and the end column is the one
    // after the last marked character: "abc" in "3,abc" runs from 3 to 6.
    QTest::newRow("json") << QStringList { "--format", "json", "STORY" } << 1
                          << QStringList {
                                 R"({"code":"invalid-call","column":1,"endColumn":2,"file":"dat/r00","hint":"",)"
                                 R"("line":1,"message":"Invalid procedure call or argument: the line is too short )"
                                 R"(for its command","severity":"error"})",
                                 R"({"code":"type-mismatch","column":3,"endColumn":6,"file":"dat/r00","hint":"",)"
                                 R"("line":2,"message":"Type mismatch: \"abc\" is not a number","severity":"error"})",
                                 R"({"code":"empty-pause","column":3,"endColumn":4,"file":"dat/r00","hint":"",)"
                                 R"("line":3,"message":"a pause of 0 seconds does nothing: reading goes straight on",)"
                                 R"("severity":"warning"})",
                             };
    QTest::newRow("clean json") << QStringList { "--format", "json", "CLEAN" } << 0 << QStringList {};
    QTest::newRow("unknown format") << QStringList { "--format", "xml", "STORY" } << 2 << QStringList {};
    QTest::newRow("help") << QStringList { "--help" } << 0 << QStringList {};
    QTest::newRow("unknown option") << QStringList { "--loud", "STORY" } << 2 << QStringList {};
    QTest::newRow("two folders") << QStringList { "STORY", "CLEAN" } << 2 << QStringList {};
    // Only the word STORY is replaced, so this becomes a path below the real story folder that
    // does not exist.
    QTest::newRow("no such folder") << QStringList { "STORY/nothing" } << 2 << QStringList {};
}

void TestChecker::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QStringList, output);

    writeStory({ { "1", "3,abc", "0,0" } });
    // A second story, apart from the faulty one, with six empty chapters and nothing else. The
    // folder is deleted when the test returns, after the tool has ended.
    QTemporaryDir clean;
    QVERIFY(QDir().mkpath(clean.filePath(QStringLiteral("dat"))));
    for (int chapter = 0; chapter <= 5; ++chapter) {
        QFile file(clean.filePath(QStringLiteral("dat/r0%1").arg(chapter)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // The table is filled before the folders exist, so its rows carry placeholder words that
    // become real paths here.
    for (QString &argument : arguments) {
        argument.replace(QStringLiteral("STORY"), m_test->storyPath());
        argument.replace(QStringLiteral("CLEAN"), clean.path());
    }

    QProcess tool;
    tool.start(QStringLiteral(VELDRANA_CHECK_TOOL), arguments);
    QVERIFY(tool.waitForFinished(60000));
    // Tells a crash from an exit: without this a crashed tool's exit code would mean nothing.
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), exitCode);
    // Leaving out empty parts drops the one after the last line end, so the list compares with the
    // expected lines directly.
    const QStringList lines = QString::fromUtf8(tool.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // For the help and for unusable arguments a telling phrase is enough, the second on standard
    // error; the full output is compared in the remaining rows.
    if (arguments.contains(QStringLiteral("--help")))
        QVERIFY(lines.join(u'\n').contains(QStringLiteral("--sound-off")));
    else if (exitCode == 2)
        QVERIFY(QString::fromUtf8(tool.readAllStandardError()).contains(QStringLiteral("veldrana-check: ")));
    else
        QCOMPARE(lines, output);
}

// A story's line quoted in the text report reaches the terminal whole, with
// no control character of its own: a NUL cut the report short and merged the
// count into it, and an escape sequence could clear the terminal.
void TestChecker::textReportShowsControlCharactersEscaped()
{
    writeStory({ { QString::fromUtf16(u"3,1\u00002", 5), QStringLiteral("3,\x1b[2J\x1b]0;title\x07") } });
    QProcess tool;
    tool.start(QStringLiteral(VELDRANA_CHECK_TOOL), { m_test->storyPath() });
    QVERIFY(tool.waitForFinished(60000));
    QCOMPARE(tool.exitCode(), 1);
    const QByteArray output = tool.readAllStandardOutput();
    // Compared as unsigned, since the bytes of a non-ASCII character would be negative where char
    // is signed and would look like control characters.
    for (const char byte : output)
        QVERIFY2(static_cast<unsigned char>(byte) >= 0x20 || byte == '\n', output.constData());
    const QList<QByteArray> lines = output.split('\n');
    // Each finding takes two lines, header and quote, so 0 and 1 belong to the first, 2 and 3 to
    // the second, and 4 is the count. If the output is shorter, value gives an empty text and the
    // comparison fails without a crash.
    QCOMPARE(lines.value(0), QByteArray(R"(dat/r00:1: error: Type mismatch: "1\x002" is not a number)"));
    QCOMPARE(lines.value(1), QByteArray(R"(    3,1\x002)"));
    QCOMPARE(lines.value(3), QByteArray(R"(    3,\x1b[2J\x1b]0;title\x07)"));
    QCOMPARE(lines.value(4), QByteArray("2 errors, 0 warnings"));
}

void TestChecker::findingDetails_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("marked"); // the characters the finding is about
    QTest::addColumn<QString>("hint");

    // Ten characters four times over: 40 cells, five more than a message line shows.
    const QString long40 = QStringLiteral("一二三四五六七八九十").repeated(4);
    QTest::newRow("fault's piece") << "3,1x"
                                   << "type-mismatch"
                                   << "1x"
                                   << "";
    QTest::newRow("pause overflow") << "0,40"
                                    << "overflow"
                                    << "40"
                                    << "a pause lasts 1 to 32 seconds";
    QTest::newRow("missing picture") << "3,9"
                                     << "file-not-found"
                                     << "9"
                                     << "";
    QTest::newRow("blank before key") << "\t 3,1"
                                      << "blank-before-key"
                                      << "\t "
                                      << "remove the blank if \"3,1\" is meant as a command";
    // Only the part that does not show is marked, from the 36th character on: the last five of the
    // 40.
    QTest::newRow("cut-off line") << "8,1,A,短い," + long40 << "line-cut-off" << long40.mid(35) << "";
    // Once the name stands in for "＠", the cells shown no longer match the characters written, and
    // the whole line of the message is marked.
    QTest::newRow("cut-off line with the name") << "8,1,A,＠" + long40 << "line-cut-off"
                                                << "＠" + long40 << "";
    // The mark is on the comma that split the sentence, not on the blank by which the split was
    // noticed.
    QTest::newRow("split line") << "8,1,A,Yes, I will"
                                << "split-message"
                                << ","
                                << "write \"、\" or \"，\" for a comma inside a line";
    // The text of the fifth line is marked, the first beyond the four that fit.
    QTest::newRow("five lines") << "8,1,A,1,2,3,4,5"
                                << "too-many-lines"
                                << "5"
                                << "";
    QTest::newRow("balloon slot") << "8,7,A,x"
                                  << "balloon-off-stage"
                                  << "7"
                                  << "";
    QTest::newRow("character") << "6,2"
                               << "character-not-in-table"
                               << "2"
                               << "";
    QTest::newRow("picture size") << "3,4"
                                  << "picture-size"
                                  << "4"
                                  << "export it at 600 × 400";
    // Only the escape character itself is marked; "[31m" after it is ordinary text.
    QTest::newRow("control character") << QStringLiteral("8,1,A,ab\u001b[31m") << "control-character"
                                       << QStringLiteral("\u001b") << "remove it or write what is meant to show";
    QTest::newRow("letter case") << "3,3"
                                 << "letter-case"
                                 << "3"
                                 << "rename the file or the line so that both match";
}

// What the JSON lines and the language server mark and call each finding.
void TestChecker::findingDetails()
{
    QFETCH(QString, line);
    QFETCH(QString, code);
    QFETCH(QString, marked);
    QFETCH(QString, hint);

    writeStory({ { line } });
    const std::vector<Finding> found = check();
    QVERIFY2(found.size() == 1, qPrintable(describe(found)));
    QCOMPARE(findingdetails::code(found.front()), code);
    const findingdetails::Span span = findingdetails::span(found.front());
    // The span counts from 0 and its end is exclusive: for "3,1x" it is 2 to 4, and mid takes the
    // two characters "1x".
    QCOMPARE(line.mid(span.start, span.end - span.start), marked);
    QCOMPARE(findingdetails::hint(found.front()), hint);
}

void TestChecker::hugeLineIsQuotedInPart()
{
    // A few megabytes stand for the hundreds that the checker printed whole.
    const QString line = QStringLiteral("3,") + QString(5'000'000, u'7');
    writeStory({ { line } });
    const QString output = describe(check());
    // The bound leaves room for two cut quotations with their notes, but not for a line quoted
    // whole.
    QVERIFY2(output.size() < 2000, qPrintable(output.left(2000)));
    QVERIFY2(output.contains(QStringLiteral("dat/r00:1: error: Overflow")), qPrintable(output));
    // The detail's piece, cut once where the fault was made.
    QVERIFY2(output.contains(QStringLiteral("… [cut: 200 of 5000000 characters shown]\" does not fit in 16 bits")),
        qPrintable(output));
    // The quoted line is cut on its own, apart from the piece in the message. Its count is two
    // higher, 5000002, because it includes "3,", and its 200 characters start with that as well.
    QVERIFY2(output.contains(QStringLiteral("    ") + line.left(200)
                 + QStringLiteral("… [cut: 200 of 5000002 characters shown]\n")),
        qPrintable(output));
}

QTEST_MAIN(TestChecker)
#include "tst_checker.moc"
