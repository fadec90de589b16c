// The character profile window and the content file its lines come from.

#include "screens/profiletext.h"
#include "screens/profilewindow.h"
#include "support/testprogram.h"
#include "support/watchdog.h"

#include <memory>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <sys/stat.h>

namespace {

// The element number of every line of the page; the page has no line 8.
const QList<int> kElements { 0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21 };

} // namespace

// Opens the real window over a fresh TestProgram for each test and compares its labels with the
// text they should show. Window tests put their content file in the story folder first, then call
// openProfile(), then read the labels. The parser tests skip the window and hand raw bytes
// straight to ProfileText::parse. init() and cleanup() run around every data row as well, so no
// row sees another's program or window.
class TestProfileWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void labelsEndOnTheirRightEdges();
    void linesComeFromReplacedContentFile();
    void builtInContentWithoutReplacement();
    void profileFileThatIsNoFileGivesTheBuiltInContent_data();
    void profileFileThatIsNoFileGivesTheBuiltInContent();
    void parse_data();
    void parse();
    void closeUnloads();

private:
    ProfileWindow &openProfile();

    // Declared before m_form so that implicit destruction, too, takes the window down before the
    // program it was built on.
    std::unique_ptr<TestProgram> m_test;
    std::unique_ptr<ProfileWindow> m_form;
};

void TestProfileWindow::init()
{
    m_test = std::make_unique<TestProgram>();
}

// The window was constructed on m_test->program, so it must go first, while that program still
// exists.
void TestProfileWindow::cleanup()
{
    m_form.reset();
    m_test.reset();
}

// Write any replacement profile.txt before calling this. The reference is good until cleanup() or
// the next call, either of which destroys the window. A window that never appears ends the whole
// run through qFatal, since QVERIFY returns without a value and cannot be used in a function that
// returns one.
ProfileWindow &TestProfileWindow::openProfile()
{
    m_form = std::make_unique<ProfileWindow>(m_test->program);
    m_form->load();
    m_form->show();
    if (!QTest::qWaitForWindowExposed(m_form.get()))
        qFatal("the profile window was never exposed");
    return *m_form;
}

void TestProfileWindow::labelsEndOnTheirRightEdges()
{
    ProfileWindow &form = openProfile();

    QVERIFY(!form.findChild<QLabel *>(QStringLiteral("profileLabel8")));
    // Counting by name prefix catches surplus labels, which looking up the expected ones could
    // not.
    QCOMPARE(form.findChildren<QLabel *>(QRegularExpression(QStringLiteral("^profileLabel"))).size(), kElements.size());
    for (int element : kElements) {
        const QLabel *label = form.findChild<QLabel *>(QStringLiteral("profileLabel%1").arg(element));
        QVERIFY2(label, qPrintable(QString::number(element)));
        // Left plus width is one past the last pixel column; QRect::right() would give one less.
        // Elements 3 and 16 end a pixel before the others.
        const int rightEdge = label->geometry().left() + label->geometry().width();
        const int expected = (element == 16 || element == 3) ? 383 : 384;
        QCOMPARE(rightEdge, expected);
        QCOMPARE(label->height(), 12);
        QVERIFY(label->alignment() & Qt::AlignRight);
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(64, 64, 64));
    }
}

void TestProfileWindow::linesComeFromReplacedContentFile()
{
    QByteArray content;
    // arg() replaces both %1 marks, so element 4 becomes the line "4=行4".
    for (int element : kElements)
        content += QStringLiteral("%1=行%1\n").arg(element).toUtf8();
    m_test->writeStoryFile(QStringLiteral("profile.txt"), content);

    ProfileWindow &form = openProfile();

    for (int element : kElements) {
        // The file does supply "行11", yet label 11 must stay empty: its text is never shown.
        const QString expected = element == 11 ? QString() : QStringLiteral("行%1").arg(element);
        QCOMPARE(form.profileLabel(element)->text(), expected);
    }
    // Element 15 shares the empty element's row and is drawn as usual.
    QVERIFY(form.profileLabel(15)->isVisible());
}

void TestProfileWindow::builtInContentWithoutReplacement()
{
    QFile builtIn(QStringLiteral(":/assets/profile.txt"));
    QVERIFY2(builtIn.open(QIODevice::ReadOnly), "the program carries no profile text");
    // Expected lines are parsed from the resource itself, so its wording can change without
    // touching this test.
    const ProfileText expected = ProfileText::parse(builtIn.readAll());

    ProfileWindow &form = openProfile();

    // Without this, content that parsed to nothing would compare empty with empty and pass.
    QVERIFY(expected.lineCount() > 0);
    QCOMPARE(form.profileLabel(0)->text(), expected.line(0));
    QCOMPARE(form.profileLabel(4)->text(), expected.line(4));
    QCOMPARE(form.profileLabel(11)->text(), QString());
}

void TestProfileWindow::profileFileThatIsNoFileGivesTheBuiltInContent_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("named pipe") << "pipe";
    QTest::newRow("/dev/zero") << "zero";
}

// A named pipe would hold the window's opening until something wrote to it,
// and /dev/zero never ends; either is passed over like a missing file.
void TestProfileWindow::profileFileThatIsNoFileGivesTheBuiltInContent()
{
    QFETCH(QString, kind);
    const QString path = m_test->storyDir.filePath(QStringLiteral("profile.txt"));
    if (kind == QStringLiteral("pipe"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    QFile builtIn(QStringLiteral(":/assets/profile.txt"));
    QVERIFY(builtIn.open(QIODevice::ReadOnly));
    const ProfileText expected = ProfileText::parse(builtIn.readAll());

    // Started before the window opens, because a blocked or endless read would never return to a
    // check that could fail.
    const Watchdog watchdog(std::chrono::seconds(10), "opening the profile");
    ProfileWindow &form = openProfile();
    QCOMPARE(form.profileLabel(0)->text(), expected.line(0));
}

void TestProfileWindow::parse_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("element");
    QTest::addColumn<QString>("line");

    QTest::newRow("plain") << QByteArray("0=一行目\n1=二行目\n") << 1 << QStringLiteral("二行目");
    // The literal is split after the mark because a hex escape takes every hex digit that follows:
    // "\xBF0" would be read as one escape.
    QTest::newRow("byte-order mark before the first line") << QByteArray("\xEF\xBB\xBF"
                                                                         "0=始め\n")
                                                           << 0 << QStringLiteral("始め");
    QTest::newRow("CRLF line ends") << QByteArray("0=a\r\n2=b\r\n") << 2 << QStringLiteral("b");
    QTest::newRow("no line end at the end") << QByteArray("5=last") << 5 << QStringLiteral("last");
    // Only the first equals sign separates, leaving "a=b" as the text of element 3.
    QTest::newRow("an equals sign in the text") << QByteArray("3=a=b\n") << 3 << QStringLiteral("a=b");
    QTest::newRow("blanks kept") << QByteArray("4= 余白 \n") << 4 << QStringLiteral(" 余白 ");
    QTest::newRow("notes and blank lines skipped")
        << QByteArray("# profile\n\nnot a line\nx=1\n6=ok\n") << 6 << QStringLiteral("ok");
    QTest::newRow("a later line wins") << QByteArray("7=old\n7=new\n") << 7 << QStringLiteral("new");
    QTest::newRow("missing element") << QByteArray("0=a\n") << 9 << QString();
    // Shift-JIS of "0=山田" then "1=ﾊﾞｰ" (half-width katakana): not valid UTF-8.
    QTest::newRow("CP932") << QByteArray("0=\x8E\x52\x93\x63\r\n1=\xCA\xDE\xB0\r\n") << 0 << QStringLiteral("山田");
    // Same bytes as the row before, now checking single-byte characters: \xCA\xDE\xB0 gives three
    // characters, while \x8E\x52 above gives one.
    QTest::newRow("CP932 half-width katakana")
        << QByteArray("0=\x8E\x52\x93\x63\r\n1=\xCA\xDE\xB0\r\n") << 1 << QStringLiteral("ﾊﾞｰ");
    // Half-width katakana again, but as valid UTF-8, which must not be taken for CP932.
    QTest::newRow("UTF-8 without a mark is UTF-8") << QByteArray("2=ﾊﾞｰｼﾞｮﾝ\n") << 2 << QStringLiteral("ﾊﾞｰｼﾞｮﾝ");
    // The last byte, "ﾝ" in CP932, would start a UTF-8 sequence that never
    // ends: the file is not UTF-8.
    QTest::newRow("CP932 ending where a UTF-8 sequence would begin")
        << QByteArray("0=a\n1=\xDD") << 1 << QStringLiteral("ﾝ");
}

void TestProfileWindow::parse()
{
    QFETCH(QByteArray, content);
    QFETCH(int, element);
    QFETCH(QString, line);
    QCOMPARE(ProfileText::parse(content).line(element), line);
}

void TestProfileWindow::closeUnloads()
{
    ProfileWindow &form = openProfile();
    auto *close = form.findChild<QPushButton *>(QStringLiteral("closeButton"));
    QVERIFY(close);
    QCOMPARE(close->text(), QStringLiteral("CLOSE"));
    QCOMPARE(close->geometry(), QRect(264, 464, 129, 25));

    // The click is delivered before mouseClick returns, so the state can be checked at once.
    // m_form still owns the window, which keeps the reference usable after closing.
    QTest::mouseClick(close, Qt::LeftButton);

    QVERIFY(form.isUnloaded());
    QVERIFY(form.isHidden());
}

QTEST_MAIN(TestProfileWindow)
#include "tst_profilewindow.moc"
