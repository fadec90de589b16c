/*
 * Starts the check tool as a child process for each server test and talks to it in JSON-RPC
 * messages framed by a Content-Length header. Client writes the requests and sorts the mixed
 * stream of answers and notifications that comes back; the small helpers below it build parameters
 * and unpack results. Every test runs on a temporary story that init() builds and cleanup()
 * removes, so a test may change files at will. One test stays in this process and calls the
 * savedText() function directly, comparing bytes and fault positions. Another plays the live
 * reader itself by listening on the story's local socket.
 */
#include "os/livechannel.h"
#include "settings/storystore.h"
#include "support/readerfixture.h"
#include "tools/check/storychecker.h"
#include "tools/lsp/draftstory.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QtTest>
#include <QUrl>

// The language server of veldrana-check, run as an editor runs it: a
// process spoken to over its standard input and output. Its diagnostics
// must be the checker's own findings, on the text as it will be saved.
class TestLanguageServer : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void session();
    void savedText_data();
    void savedText();
    void unsavedTextOfAnotherChapter();
    void showInReader();
    void brokenMessages();
    void messagesThatFault();

private:
    // Owned here: made by init() and deleted by cleanup(), which Qt Test runs around each test
    // function and each data row, so nothing written to one story is seen by the next.
    TestProgram *m_test { nullptr };
};

namespace {

// The editor's side of the protocol.
class Client {
public:
    // Blocks until the process has started, so that a test can send its first message straight
    // after construction.
    Client()
    {
        m_server.start(QStringLiteral(VELDRANA_CHECK_TOOL), { QStringLiteral("--lsp") });
        m_server.waitForStarted();
    }
    // A failed QVERIFY returns from the test at once, before any exit is sent, so the server may
    // still be running here. It is killed and waited for, since a QProcess must not be destroyed
    // over a running child.
    ~Client()
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.kill();
            m_server.waitForFinished();
        }
    }

    // Sends the body exactly as given, which lets a test send text that is not JSON. The length is
    // in bytes, not characters: ソラ is two characters but counts as six in UTF-8.
    void sendRaw(const QByteArray &body)
    {
        m_server.write("Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    }
    void notify(const QString &method, const QJsonObject &params)
    {
        sendRaw(QJsonDocument(QJsonObject { { "jsonrpc", "2.0" }, { "method", method }, { "params", params } })
                    .toJson(QJsonDocument::Compact));
    }
    // Sends a request and waits for its answer; the notifications that
    // come before it are kept.
    QJsonObject request(const QString &method, const QJsonObject &params = {})
    {
        // Ids start at 1 and rise by one, so an answer can be told from the answers to earlier
        // requests.
        const int id = ++m_lastId;
        sendRaw(QJsonDocument(
            QJsonObject { { "jsonrpc", "2.0" }, { "id", id }, { "method", method }, { "params", params } })
                    .toJson(QJsonDocument::Compact));
        // A notification has no id and reads as -1 here, which no request of this client uses, so
        // it is never taken for the answer.
        return next([id](const QJsonObject &message) { return message.value("id").toInt(-1) == id; });
    }
    // The next message that matches, from those kept or those to come.
    QJsonObject next(const std::function<bool(const QJsonObject &)> &matches)
    {
        // Kept messages are searched first, oldest first, and a match is removed, so two calls
        // with the same condition give two successive messages. A message that does not match
        // stays kept for a later call, which lets a test ask for things in another order than they
        // arrive. An empty object comes back when reading fails.
        for (;;) {
            for (auto it = m_kept.begin(); it != m_kept.end(); ++it) {
                if (matches(*it)) {
                    // Copied before the erase, which destroys the element the iterator points to.
                    const QJsonObject found = *it;
                    m_kept.erase(it);
                    return found;
                }
            }
            const std::optional<QJsonObject> message = readMessage();
            if (!message)
                return {};
            // The new message is not tested here: it joins the kept ones and the next round of the
            // loop examines it with them.
            m_kept.push_back(*message);
        }
    }
    // Takes the oldest diagnostics for this document not yet taken, so a test that expects a newer
    // set must first have consumed the earlier one. The array is also empty when no such message
    // arrives, as each missing value reads as empty.
    QJsonArray diagnosticsFor(const QString &uri)
    {
        return next([&uri](const QJsonObject &message) {
            return message.value("method") == QLatin1String("textDocument/publishDiagnostics")
                && message.value("params").toObject().value("uri") == uri;
        })
            .value("params")
            .toObject()
            .value("diagnostics")
            .toArray();
    }
    QProcess &process() { return m_server; }

private:
    // Reads until the buffer holds at least size bytes. The 30 seconds apply to each wait for more
    // output, not to the whole; false means that a wait ran out or the process ended.
    bool fill(qsizetype size)
    {
        while (m_buffer.size() < size) {
            if (!m_server.waitForReadyRead(30000))
                return false;
            m_buffer += m_server.readAllStandardOutput();
        }
        return true;
    }
    // Takes one whole message off the front of the buffer. The header block is expected to hold
    // the Content-Length line alone, since everything after its first colon is read as the number.
    std::optional<QJsonObject> readMessage()
    {
        qsizetype end = -1;
        while ((end = m_buffer.indexOf("\r\n\r\n")) < 0) {
            // Asking for one byte more than there is makes fill() wait for new output, whatever
            // its size, before the search for the blank line is repeated.
            if (!fill(m_buffer.size() + 1))
                return std::nullopt;
        }
        const QByteArray header = m_buffer.left(end);
        const int length = header.mid(header.indexOf(':') + 1).trimmed().toInt();
        // The 4 is the blank line's "\r\n\r\n". With the header "Content-Length: 52", end is 18,
        // so 18 + 4 + 52 = 74 bytes must be there before the body can be cut out.
        if (!fill(end + 4 + length))
            return std::nullopt;
        const QByteArray body = m_buffer.mid(end + 4, length);
        // One read can bring several messages; what follows this one stays in the buffer for the
        // next call.
        m_buffer.remove(0, end + 4 + length);
        return QJsonDocument::fromJson(body).object();
    }

    QProcess m_server;
    QByteArray m_buffer;
    QList<QJsonObject> m_kept;
    int m_lastId { 0 };
};

QJsonObject textDocument(const QString &uri)
{
    return { { "textDocument", QJsonObject { { "uri", uri } } } };
}

QJsonObject at(const QString &uri, int line, int character)
{
    QJsonObject params = textDocument(uri);
    params.insert("position", QJsonObject { { "line", line }, { "character", character } });
    return params;
}

// The text the server shows on hovering over a place of the document.
QString hoverText(Client &client, const QString &uri, int line, int character)
{
    // A null result passes through the chain as empty objects and ends as an empty string, so
    // callers can test the text without checking for an answer first.
    return client.request("textDocument/hover", at(uri, line, character))
        .value("result")
        .toObject()
        .value("contents")
        .toObject()
        .value("value")
        .toString();
}

void open(Client &client, const QString &uri, const QString &text)
{
    client.notify("textDocument/didOpen",
        { { "textDocument",
            QJsonObject { { "uri", uri }, { "languageId", "veldrana" }, { "version", 1 }, { "text", text } } } });
}

// A range within one line, with the end just past the last character: "abc" in "3,abc" is start 2,
// end 5.
QJsonObject range(int line, int start, int end)
{
    return { { "start", QJsonObject { { "line", line }, { "character", start } } },
        { "end", QJsonObject { { "line", line }, { "character", end } } } };
}

QStringList labelsOf(const QJsonObject &completion)
{
    QStringList labels;
    for (const QJsonValue item : completion.value("result").toObject().value("items").toArray())
        labels.push_back(item.toObject().value("label").toString());
    return labels;
}

} // namespace

void TestLanguageServer::init()
{
    m_test = new TestProgram;
    writePicture(*m_test, QStringLiteral("img/back01"), QSize(600, 400), Qt::darkBlue);
    writePicture(*m_test, QStringLiteral("img/back12"), QSize(600, 400), Qt::darkGreen);
    writePicture(*m_test, QStringLiteral("img/ed02"), QSize(200, 400), Qt::red);
    writePicture(*m_test, QStringLiteral("img/oa01"), QSize(200, 400), Qt::red);
    // Empty on purpose: session() expects the hover over this sound to report 0 bytes.
    m_test->writeStoryFile(QStringLiteral("snd/bell.wav"), QByteArray());
    // The other chapters stay empty because session() compares the findings for the whole story
    // with the diagnostics of one document; a finding elsewhere would make the counts differ.
    for (int chapter = 0; chapter <= 5; ++chapter)
        writeChapter(*m_test, chapter, {});
}

void TestLanguageServer::cleanup()
{
    delete m_test;
    m_test = nullptr;
}

// One editor's session from initialize to exit, with every feature once.
void TestLanguageServer::session()
{
    const QString path = m_test->storyPath() + QStringLiteral("/dat/r01");
    const QString uri = QUrl::fromLocalFile(path).toString();
    // Each line serves a later check by its index: 1 and 2 hold the faults, 0, 4 and 5 name a
    // picture, a sound and a character, 3 names no file, and 2 and 6 are the messages listed as
    // symbols.
    const QStringList lines { "3,1", "3,abc", "8,1,ミレイユ,さん、" + QString(40, u'あ'), "0,0", "1,bell.wav", "B,2,41",
        "8,2,ソラ,＠、はい" };
    Client client;

    const QJsonObject initialized = client.request("initialize", { { "capabilities", QJsonObject() } });
    const QJsonObject capabilities = initialized.value("result").toObject().value("capabilities").toObject();
    for (const char *provider : { "hoverProvider", "definitionProvider", "documentSymbolProvider" })
        QVERIFY2(capabilities.value(provider).toBool(), provider);
    client.notify("initialized", {});

    // Unsaved text: the file on disk is still empty.
    open(client, uri, lines.join(u'\n'));
    const QJsonArray diagnostics = client.diagnosticsFor(uri);
    // Only now do the same lines go to disk, where the checker reads them. Written any earlier,
    // they could have supplied the diagnostics in place of the editor's text.
    writeChapter(*m_test, 1, lines);
    const std::vector<Finding> findings = StoryChecker(m_test->storyPath()).run();
    QCOMPARE(diagnostics.size(), qsizetype(findings.size()));
    for (qsizetype i = 0; i < diagnostics.size(); ++i) {
        const QJsonObject diagnostic = diagnostics[i].toObject();
        const Finding &finding = findings[size_t(i)];
        QCOMPARE(diagnostic.value("message").toString(), finding.message);
        // The protocol numbers severities from 1 for an error and 2 for a warning.
        QCOMPARE(diagnostic.value("severity").toInt(), finding.severity == Finding::Severity::Error ? 1 : 2);
        // Findings count lines from one, the protocol from zero.
        QCOMPARE(
            diagnostic.value("range").toObject().value("start").toObject().value("line").toInt(), finding.line - 1);
    }
    QCOMPARE(diagnostics[0].toObject().value("range").toObject(), range(1, 2, 5)); // "abc"
    // "8,1,ミレイユ," takes characters 0 to 8, so the words start at 9. They are 3 + 40 = 43
    // characters long, which leaves the last 8 marked, the same 8 that the hover below shows as
    // cut off.
    QCOMPARE(diagnostics[1].toObject().value("range").toObject(), range(2, 9 + 35, 9 + 43)); // past 35 cells

    // A change that fixes the faults clears them.
    client.notify("textDocument/didChange",
        { { "textDocument", QJsonObject { { "uri", uri }, { "version", 2 } } },
            { "contentChanges", QJsonArray { QJsonObject { { "text", "3,12\n8,1,ミレイユ,＠さん" } } } } });
    QCOMPARE(client.diagnosticsFor(uri), QJsonArray());
    // The faulty lines are put back because the hovers, completions and symbols below ask about
    // places in them.
    client.notify("textDocument/didChange",
        { { "textDocument", QJsonObject { { "uri", uri }, { "version", 3 } } },
            { "contentChanges", QJsonArray { QJsonObject { { "text", lines.join(u'\n') } } } } });
    QCOMPARE(client.diagnosticsFor(uri).size(), diagnostics.size());

    const auto hover = [&](int line, int character) { return hoverText(client, uri, line, character); };
    QVERIFY2(hover(0, 2).contains("`img/back01`: 600 × 400 BMP"), qPrintable(hover(0, 2)));
    QVERIFY2(hover(2, 6).contains("**ミレイユ**") && hover(2, 6).contains("⟨cut off: ああああああああ⟩"),
        qPrintable(hover(2, 6)));
    // The hover shows the words as the reader would see them, with the ＠ of the line replaced by a
    // name.
    QVERIFY2(hover(6, 6).contains("ルシファー、はい"), qPrintable(hover(6, 6)));
    QVERIFY2(hover(4, 3).contains("`snd/bell.wav`") && hover(4, 3).contains("0 bytes"), qPrintable(hover(4, 3)));
    QVERIFY2(hover(5, 5).contains("`img/oa01`"), qPrintable(hover(5, 5)));
    QVERIFY(client.request("textDocument/hover", at(uri, 9, 0)).value("result").isNull());

    // The offers come from the files init() wrote: back01 and back12 give 1 and 12, without
    // leading zeros.
    QCOMPARE(labelsOf(client.request("textDocument/completion", at(uri, 0, 2))), QStringList({ "1", "12" }));
    QCOMPARE(labelsOf(client.request("textDocument/completion", at(uri, 5, 4))), QStringList({ "2", "41" }));
    QCOMPARE(labelsOf(client.request("textDocument/completion", at(uri, 4, 2))), QStringList({ "bell.wav" }));
    QVERIFY(labelsOf(client.request("textDocument/completion", at(uri, 0, 0))).contains("8"));

    const QJsonObject definition = client.request("textDocument/definition", at(uri, 0, 2)).value("result").toObject();
    QCOMPARE(definition.value("uri").toString(),
        QUrl::fromLocalFile(m_test->storyPath() + QStringLiteral("/img/back01")).toString());
    QVERIFY(client.request("textDocument/definition", at(uri, 3, 2)).value("result").isNull());

    const QJsonArray symbols
        = client.request("textDocument/documentSymbol", textDocument(uri)).value("result").toArray();
    QCOMPARE(symbols.size(), 2);
    QCOMPARE(symbols[0].toObject().value("name").toString(), QStringLiteral("ミレイユ"));
    QCOMPARE(symbols[1].toObject().value("name").toString(), QStringLiteral("ソラ"));
    // The symbol spans its whole line: "8,2,ソラ,＠、はい" is 4 + 2 + 1 + 4 = 11 characters.
    QCOMPARE(symbols[1].toObject().value("range").toObject(), range(6, 0, 11));

    QVERIFY(client.request("shutdown").value("result").isNull());
    client.notify("exit", {});
    QVERIFY(client.process().waitForFinished(30000));
    // The exit code is 0 because shutdown came before exit; brokenMessages() leaves it out and
    // gets 1.
    QCOMPARE(client.process().exitCode(), 0);
}

void TestLanguageServer::savedText_data()
{
    QTest::addColumn<QByteArray>("onDisk");
    QTest::addColumn<bool>("chapter");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("saved");
    // A flat list of pairs, the line counted from one and the column from zero.
    QTest::addColumn<QList<int>>("faultAt"); // line, column of each fault

    const QString euro = QStringLiteral("8,1,A,価格€\n9,1,B,𠮷");
    // € has no CP932 code and becomes a question mark. It follows the six characters "8,1,A," and
    // 価格, hence column 8. 𠮷 is two UTF-16 units but gives a single question mark and a single
    // fault, at column 6.
    QTest::newRow("CP932 with CR LF") << QByteArray("3,1\r\n") << true << euro
                                      << QByteArray("8,1,A,\x89\xbf\x8a\x69?\r\n9,1,B,?") << QList<int> { 1, 8, 2, 6 };
    // The literal is split after the mark because a hex escape takes every hex digit that follows:
    // unsplit, the 3 would be read as part of \xBF.
    QTest::newRow("UTF-8 with its mark") << QByteArray("\xEF\xBB\xBF"
                                                       "3,1\n")
                                         << true << euro << QByteArray("\xEF\xBB\xBF") + euro.toUtf8() << QList<int> {};
    // The mark is in both the file and the editor's text, and must be saved once, not twice.
    QTest::newRow("mark in the editor's text") << QByteArray("\xEF\xBB\xBF") << true << QString(QChar(0xFEFF)) + "3,1"
                                               << QByteArray("\xEF\xBB\xBF"
                                                             "3,1")
                                               << QList<int> {};
    QTest::newRow("new chapter") << QByteArray() << true << "3,1\n3,2" << QByteArray("3,1\r\n3,2") << QList<int> {};
    // A profile is recognised as UTF-8 without a mark. The next row's bytes 89 BF are not valid
    // UTF-8, so that file counts as CP932 and its € is lost.
    QTest::newRow("profile in UTF-8") << QByteArray("0=x\n") << false << "0=€" << QByteArray("0=€") << QList<int> {};
    QTest::newRow("profile in CP932") << QByteArray("0=\x89\xbf\r\n") << false << "0=€" << QByteArray("0=?")
                                      << QList<int> { 1, 2 };
}

// The editor's text becomes the file that the editor will save: in the
// file's encoding, with its line ends.
void TestLanguageServer::savedText()
{
    QFETCH(QByteArray, onDisk);
    QFETCH(bool, chapter);
    QFETCH(QString, text);
    QFETCH(QByteArray, saved);
    QFETCH(QList<int>, faultAt);

    const QString name = chapter ? QStringLiteral("dat/r02") : QStringLiteral("profile.txt");
    // init() has already written an empty dat/r02, so it has to be removed for the row to stand
    // for a chapter with no file yet.
    if (onDisk.isEmpty())
        QFile::remove(m_test->storyPath() + u'/' + name);
    else
        m_test->writeStoryFile(name, onDisk);
    // The leading :: is needed, as the test method of the same name would hide the function.
    const SavedText result = ::savedText(text, m_test->storyPath() + u'/' + name, chapter);
    QCOMPARE(result.bytes, saved);
    QList<int> faults;
    for (const EncodingFault &fault : result.faults)
        faults << fault.line << fault.column;
    QCOMPARE(faults, faultAt);
}

// The character table that an unsaved chapter sets up carries into the
// chapters after it, as in a reading.
void TestLanguageServer::unsavedTextOfAnotherChapter()
{
    writeChapter(*m_test, 1, { "B,2", "5,2" });
    writeChapter(*m_test, 2, { "6,2" });
    const QString first = QUrl::fromLocalFile(m_test->storyPath() + QStringLiteral("/dat/r01")).toString();
    const QString second = QUrl::fromLocalFile(m_test->storyPath() + QStringLiteral("/dat/r02")).toString();
    Client client;
    client.request("initialize");
    // Only the second chapter is open at first, so the table it finds must come from the first
    // chapter's file, whose "B,2" sets it up.
    open(client, second, "6,2");
    // Found in the table the first chapter left, with the warning that a
    // chapter opened from Load does not have it.
    const QJsonArray before = client.diagnosticsFor(second);
    QCOMPARE(before.size(), 1);
    QCOMPARE(before[0].toObject().value("code").toString(), QStringLiteral("table-from-chapter-before"));
    open(client, first, "5,2");
    // The unsaved "5,2" has no "B,2" before it, so the table is gone for both chapters though the
    // file still has it. The second chapter is not touched, yet new diagnostics for it must
    // arrive; if they come before the first chapter's, next() keeps them.
    QCOMPARE(client.diagnosticsFor(first).size(), 1);
    const QJsonArray after = client.diagnosticsFor(second);
    QCOMPARE(after.size(), 1);
    QCOMPARE(after[0].toObject().value("code").toString(), QStringLiteral("character-not-in-table"));
}

// "Show in reader" reaches the live reading of the same story, and says so
// when there is none, or when the reading did not go to the line.
void TestLanguageServer::showInReader()
{
    const QString uri = QUrl::fromLocalFile(m_test->storyPath() + QStringLiteral("/dat/r03")).toString();
    Client client;
    client.request("initialize");
    open(client, uri, "3,1\n8,1,A,x");
    client.diagnosticsFor(uri);

    const QJsonArray actions = client
                                   .request("textDocument/codeAction",
                                       { { "textDocument", QJsonObject { { "uri", uri } } },
                                           { "range", range(1, 0, 0) }, { "context", QJsonObject() } })
                                   .value("result")
                                   .toArray();
    QCOMPARE(actions.size(), 1);
    const QJsonObject command = actions[0].toObject();
    QCOMPARE(command.value("title").toString(), QStringLiteral("Show in reader"));
    // The command name and arguments go back just as the server gave them, as an editor would send
    // them, so the test does not depend on their form.
    const QJsonObject execute { { "command", command.value("command") }, { "arguments", command.value("arguments") } };

    client.request("workspace/executeCommand", execute);
    const QJsonObject notice = client.next(
        [](const QJsonObject &message) { return message.value("method") == QLatin1String("window/showMessage"); });
    QVERIFY(notice.value("params").toObject().value("message").toString().contains("--live"));

    QLocalServer reader;
    // Clears a socket left under this name by a run that crashed, which could make listen() fail.
    QLocalServer::removeServer(liveChannelNameFor(m_test->storyPath()));
    QVERIFY(reader.listen(liveChannelNameFor(m_test->storyPath())));
    // Sent raw because request() would block for the answer while this same thread still has to
    // act as the reader. The answer to id 99 is merely kept if it turns up in a later next().
    client.sendRaw(QJsonDocument(QJsonObject { { "jsonrpc", "2.0" }, { "id", 99 },
                                     { "method", "workspace/executeCommand" }, { "params", execute } })
                       .toJson(QJsonDocument::Compact));
    // No event loop runs here to push the written bytes out, and the wait below is on another
    // object, so they are flushed explicitly.
    QVERIFY(client.process().waitForBytesWritten(30000));
    QVERIFY(reader.waitForNewConnection(30000));
    QLocalSocket *socket = reader.nextPendingConnection();
    // A closed connection also ends the wait, so that the comparison below shows what was
    // received.
    QTRY_VERIFY(socket->canReadLine() || socket->state() != QLocalSocket::ConnectedState);
    QCOMPARE(socket->readLine(), QByteArray("warp dat/r03:2\n"));
    // A reading that cannot go there says why, and the editor shows it.
    socket->write(livechannel::answer(QStringLiteral("the reader is not reading the story")));
    QVERIFY(socket->waitForBytesWritten(30000));
    const QJsonObject refused = client.next(
        [](const QJsonObject &message) { return message.value("method") == QLatin1String("window/showMessage"); });
    QCOMPARE(refused.value("params").toObject().value("message").toString(),
        QStringLiteral("The live reading did not go to dat/r03:2: the reader is not reading the story"));
}

// What an editor may send that is no request of ours.
void TestLanguageServer::brokenMessages()
{
    Client client;
    client.sendRaw("{ this is no JSON");
    QCOMPARE(client.next([](const QJsonObject &message) { return message.contains("error"); })
                 .value("error")
                 .toObject()
                 .value("code")
                 .toInt(),
        -32700);
    // -32601 is JSON-RPC's code for an unknown method, as -32700 above is for a body that cannot
    // be parsed. Getting it also shows that the server still answers after the broken message.
    QCOMPARE(client.request("textDocument/formatting").value("error").toObject().value("code").toInt(), -32601);
    // A request about a file that is no chapter answers with nothing.
    QVERIFY(client.request("textDocument/hover", at("file:///tmp/notes.txt", 0, 0)).value("result").isNull());
    // Ending without shutdown is an error for the editor to see.
    client.notify("exit", {});
    QVERIFY(client.process().waitForFinished(30000));
    QCOMPARE(client.process().exitCode(), 1);
}

// Message lines that end the reader with a fault are still shown as far as
// they go, and the server answers on.
void TestLanguageServer::messagesThatFault()
{
    const QString uri = QUrl::fromLocalFile(m_test->storyPath() + QStringLiteral("/dat/r01")).toString();
    Client client;
    client.request("initialize", { { "capabilities", QJsonObject() } });
    client.notify("initialized", {});
    open(client, uri, QStringLiteral("8,x,ソラ,はい\n8\n9,1\n9,"));
    client.diagnosticsFor(uri);
    const auto hover = [&](int line) { return hoverText(client, uri, line, 0); };
    QVERIFY2(hover(0).contains("**ソラ**") && hover(0).contains("はい"), qPrintable(hover(0)));
    for (int line = 1; line <= 3; ++line)
        QVERIFY2(hover(line).startsWith(QStringLiteral("`%1`: ").arg(QChar(line == 1 ? u'8' : u'9')))
                && !hover(line).contains("**"),
            qPrintable(hover(line)));
    const QJsonArray symbols
        = client.request("textDocument/documentSymbol", textDocument(uri)).value("result").toArray();
    QCOMPARE(symbols.size(), 1);
    QCOMPARE(symbols[0].toObject().value("name").toString(), QStringLiteral("ソラ"));

    QVERIFY(client.request("shutdown").value("result").isNull());
    client.notify("exit", {});
    QVERIFY(client.process().waitForFinished(30000));
    QCOMPARE(client.process().exitCode(), 0);
}

// The .moc file is included after it because the class with Q_OBJECT is declared in this source
// file and not in a header.
QTEST_MAIN(TestLanguageServer)
#include "tst_languageserver.moc"
