#include "tools/lsp/languageserver.h"

#include "tools/check/findingdetails.h"
#include "tools/lsp/storyinsight.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <QUrl>

namespace {

// JSON-RPC's and the protocol's error codes.
constexpr int kParseError = -32700;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidRequest = -32600;

// The protocol's numbers for what it names.
constexpr int kSeverityError = 1;
constexpr int kSeverityWarning = 2;
constexpr int kSyncFull = 1;
constexpr int kCompletionText = 1;
constexpr int kCompletionValue = 12;
constexpr int kCompletionFile = 17;
constexpr int kSymbolString = 15;

const QString kShowInReader = QStringLiteral("veldrana.showInReader");

QJsonObject position(int line, int character)
{
    return { { QStringLiteral("line"), line }, { QStringLiteral("character"), character } };
}

QJsonObject range(int line, int start, int end)
{
    return { { QStringLiteral("start"), position(line, start) }, { QStringLiteral("end"), position(line, end) } };
}

QString uriOf(const QString &path)
{
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

QJsonObject diagnostic(int line, int start, int end, int severity, const QString &code, const QString &message)
{
    return { { QStringLiteral("range"), range(line, start, end) }, { QStringLiteral("severity"), severity },
        { QStringLiteral("code"), code }, { QStringLiteral("source"), QStringLiteral("veldrana-check") },
        { QStringLiteral("message"), message } };
}

QJsonObject error(int code, const QString &message)
{
    return { { QStringLiteral("code"), code }, { QStringLiteral("message"), message } };
}

bool sameFile(const QString &a, const QString &b)
{
    // The checker names a file as found, in whatever case it is written.
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

StoryPlace storyPlaceOf(const QString &localPath)
{
    const QFileInfo info(localPath);
    const QString name = info.fileName();
    const QDir folder = info.absoluteDir();
    if (name.compare(QLatin1String("profile.txt"), Qt::CaseInsensitive) == 0)
        return { QDir::cleanPath(folder.absolutePath()), name };
    static const QRegularExpression chapterName(QStringLiteral("^r0[0-5]$"), QRegularExpression::CaseInsensitiveOption);
    if (!chapterName.match(name).hasMatch() || folder.dirName().compare(QLatin1String("dat"), Qt::CaseInsensitive) != 0)
        return {};
    QDir story = folder;
    story.cdUp();
    return { QDir::cleanPath(story.absolutePath()), folder.dirName() + u'/' + name };
}

LanguageServer::LanguageServer(Sender send, ReaderLink showInReader)
    : m_send(std::move(send))
    , m_showInReader(std::move(showInReader))
{
}

void LanguageServer::handle(const QJsonObject &message)
{
    const QString method = message.value(QStringLiteral("method")).toString();
    const QJsonValue id = message.value(QStringLiteral("id"));
    const QJsonObject params = message.value(QStringLiteral("params")).toObject();
    if (method.isEmpty()) {
        // A reply to nothing we asked, or a body that was no JSON.
        if (message.isEmpty())
            m_send({ { QStringLiteral("id"), QJsonValue::Null },
                { QStringLiteral("error"), error(kParseError, QStringLiteral("not a JSON-RPC message")) } });
        return;
    }
    if (id.isUndefined()) {
        notification(method, params);
        return;
    }
    if (m_shutDown) {
        m_send({ { QStringLiteral("id"), id },
            { QStringLiteral("error"), error(kInvalidRequest, QStringLiteral("the server is shutting down")) } });
        return;
    }
    const QJsonValue result = request(method, params);
    if (result.isUndefined())
        m_send({ { QStringLiteral("id"), id },
            { QStringLiteral("error"), error(kMethodNotFound, QStringLiteral("no such method: ") + method) } });
    else
        m_send({ { QStringLiteral("id"), id }, { QStringLiteral("result"), result } });
}

QJsonValue LanguageServer::request(const QString &method, const QJsonObject &params)
{
    if (method == QLatin1String("initialize")) {
        const QJsonObject capabilities {
            { QStringLiteral("textDocumentSync"),
                QJsonObject { { QStringLiteral("openClose"), true }, { QStringLiteral("change"), kSyncFull },
                    { QStringLiteral("save"), QJsonObject { { QStringLiteral("includeText"), true } } } } },
            { QStringLiteral("hoverProvider"), true },
            { QStringLiteral("completionProvider"),
                QJsonObject { { QStringLiteral("triggerCharacters"), QJsonArray { QStringLiteral(",") } } } },
            { QStringLiteral("definitionProvider"), true },
            { QStringLiteral("documentSymbolProvider"), true },
            { QStringLiteral("codeActionProvider"), true },
            { QStringLiteral("executeCommandProvider"),
                QJsonObject { { QStringLiteral("commands"), QJsonArray { kShowInReader } } } },
        };
        return QJsonObject { { QStringLiteral("capabilities"), capabilities },
            { QStringLiteral("serverInfo"),
                QJsonObject { { QStringLiteral("name"), QStringLiteral("veldrana-check") } } } };
    }
    if (method == QLatin1String("shutdown")) {
        m_shutDown = true;
        return QJsonValue::Null;
    }
    if (method == QLatin1String("workspace/executeCommand")) {
        if (params.value(QStringLiteral("command")).toString() != kShowInReader)
            return QJsonValue::Null;
        return showInReader(params.value(QStringLiteral("arguments")).toArray());
    }

    const Document *document = this->document(params);
    const QJsonObject where = params.value(QStringLiteral("position")).toObject();
    const int line = where.value(QStringLiteral("line")).toInt();
    const int character = where.value(QStringLiteral("character")).toInt();
    if (method == QLatin1String("textDocument/hover")) {
        if (!document)
            return QJsonValue::Null;
        const QString text = storyinsight::hover(document->storyFolder, lineAt(*document, line), character);
        if (text.isEmpty())
            return QJsonValue::Null;
        return QJsonObject { { QStringLiteral("contents"),
            QJsonObject {
                { QStringLiteral("kind"), QStringLiteral("markdown") }, { QStringLiteral("value"), text } } } };
    }
    if (method == QLatin1String("textDocument/completion")) {
        QJsonArray items;
        if (document) {
            const QString prefix = lineAt(*document, line).left(character);
            for (const storyinsight::Completion &item : storyinsight::completions(document->storyFolder, prefix)) {
                const int kind = item.kind == storyinsight::Completion::Kind::Command ? kCompletionText
                    : item.kind == storyinsight::Completion::Kind::File               ? kCompletionFile
                                                                                      : kCompletionValue;
                items.append(
                    QJsonObject { { QStringLiteral("label"), item.label }, { QStringLiteral("detail"), item.detail },
                        { QStringLiteral("insertText"), item.insertText }, { QStringLiteral("kind"), kind } });
            }
        }
        return QJsonObject { { QStringLiteral("isIncomplete"), false }, { QStringLiteral("items"), items } };
    }
    if (method == QLatin1String("textDocument/definition")) {
        if (!document)
            return QJsonValue::Null;
        const QString path = storyinsight::fileAt(document->storyFolder, lineAt(*document, line), character);
        if (path.isEmpty())
            return QJsonValue::Null;
        return QJsonObject { { QStringLiteral("uri"), uriOf(path) }, { QStringLiteral("range"), range(0, 0, 0) } };
    }
    if (method == QLatin1String("textDocument/documentSymbol")) {
        QJsonArray symbols;
        if (document && document->relativePath != QLatin1String("profile.txt")) {
            for (const storyinsight::MessageEntry &entry : storyinsight::messages(document->text)) {
                const QJsonObject whole = range(entry.line, 0, entry.length);
                symbols.append(QJsonObject {
                    { QStringLiteral("name"), entry.speaker.isEmpty() ? QStringLiteral("(narration)") : entry.speaker },
                    { QStringLiteral("detail"), entry.firstLine }, { QStringLiteral("kind"), kSymbolString },
                    { QStringLiteral("range"), whole }, { QStringLiteral("selectionRange"), whole } });
            }
        }
        return symbols;
    }
    if (method == QLatin1String("textDocument/codeAction")) {
        QJsonArray actions;
        if (document && document->relativePath != QLatin1String("profile.txt")) {
            const int at = params.value(QStringLiteral("range"))
                               .toObject()
                               .value(QStringLiteral("start"))
                               .toObject()
                               .value(QStringLiteral("line"))
                               .toInt();
            const QString uri
                = params.value(QStringLiteral("textDocument")).toObject().value(QStringLiteral("uri")).toString();
            actions.append(QJsonObject { { QStringLiteral("title"), QStringLiteral("Show in reader") },
                { QStringLiteral("command"), kShowInReader },
                { QStringLiteral("arguments"), QJsonArray { uri, at } } });
        }
        return actions;
    }
    return QJsonValue::Undefined;
}

void LanguageServer::notification(const QString &method, const QJsonObject &params)
{
    const QJsonObject textDocument = params.value(QStringLiteral("textDocument")).toObject();
    const QString uri = textDocument.value(QStringLiteral("uri")).toString();
    if (method == QLatin1String("exit")) {
        m_exited = true;
    } else if (method == QLatin1String("textDocument/didOpen")) {
        open(uri, textDocument.value(QStringLiteral("text")).toString());
    } else if (method == QLatin1String("textDocument/didChange")) {
        const QJsonArray changes = params.value(QStringLiteral("contentChanges")).toArray();
        // Full synchronisation: the last change holds the whole text.
        if (!changes.isEmpty())
            open(uri, changes.last().toObject().value(QStringLiteral("text")).toString());
    } else if (method == QLatin1String("textDocument/didSave")) {
        if (params.contains(QStringLiteral("text")))
            open(uri, params.value(QStringLiteral("text")).toString());
        else if (const auto found = m_documents.find(uri); found != m_documents.end())
            publish(found->second.storyFolder);
    } else if (method == QLatin1String("textDocument/didClose")) {
        const auto found = m_documents.find(uri);
        if (found == m_documents.end())
            return;
        const Document closed = found->second;
        m_documents.erase(found);
        DraftStory &story = *m_stories[closed.storyFolder];
        story.forget(closed.relativePath);
        m_send({ { QStringLiteral("method"), QStringLiteral("textDocument/publishDiagnostics") },
            { QStringLiteral("params"),
                QJsonObject { { QStringLiteral("uri"), uri }, { QStringLiteral("diagnostics"), QJsonArray() } } } });
        if (story.isEmpty())
            m_stories.erase(closed.storyFolder);
        else
            publish(closed.storyFolder);
    }
}

void LanguageServer::open(const QString &uri, const QString &text)
{
    const QUrl url(uri);
    if (!url.isLocalFile())
        return;
    const StoryPlace place = storyPlaceOf(url.toLocalFile());
    if (place.storyFolder.isEmpty())
        return;
    m_documents[uri] = { text, place.storyFolder, place.relativePath };
    std::unique_ptr<DraftStory> &story = m_stories[place.storyFolder];
    if (!story)
        story = std::make_unique<DraftStory>(place.storyFolder);
    story->setText(place.relativePath, text);
    publish(place.storyFolder);
}

// Every open document of the story gets its findings anew: a change in one
// chapter can move the character table, and so the findings, of the next.
void LanguageServer::publish(const QString &storyFolder)
{
    const DraftStory::Result result = m_stories.at(storyFolder)->check();
    for (const auto &[uri, document] : m_documents) {
        if (document.storyFolder != storyFolder)
            continue;
        QJsonArray diagnostics;
        for (const Finding &finding : result.findings) {
            if (!sameFile(finding.file, document.relativePath))
                continue;
            const findingdetails::Span span = findingdetails::span(finding);
            const int line = std::max(finding.line - 1, 0);
            diagnostics.append(diagnostic(line, span.start, span.end,
                finding.severity == Finding::Severity::Error ? kSeverityError : kSeverityWarning,
                findingdetails::code(finding), finding.message));
        }
        if (const auto faults = result.encodingFaults.find(document.relativePath);
            faults != result.encodingFaults.end()) {
            for (const EncodingFault &fault : faults->second)
                diagnostics.append(diagnostic(fault.line - 1, fault.column, fault.column + fault.length, kSeverityError,
                    QStringLiteral("unencodable-character"), fault.message));
        }
        m_send({ { QStringLiteral("method"), QStringLiteral("textDocument/publishDiagnostics") },
            { QStringLiteral("params"),
                QJsonObject { { QStringLiteral("uri"), uri }, { QStringLiteral("diagnostics"), diagnostics } } } });
    }
}

const LanguageServer::Document *LanguageServer::document(const QJsonObject &params) const
{
    const QString uri = params.value(QStringLiteral("textDocument")).toObject().value(QStringLiteral("uri")).toString();
    const auto found = m_documents.find(uri);
    return found == m_documents.end() ? nullptr : &found->second;
}

QString LanguageServer::lineAt(const Document &document, int line) const
{
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    const QStringList lines = document.text.split(lineEnd);
    return line >= 0 && line < lines.size() ? lines[line] : QString();
}

QJsonValue LanguageServer::showInReader(const QJsonArray &arguments)
{
    const auto found = m_documents.find(arguments.at(0).toString());
    if (found == m_documents.end())
        return QJsonValue::Null;
    const Document &document = found->second;
    const QString place = document.relativePath + u':' + QString::number(arguments.at(1).toInt() + 1);
    const livechannel::Reply reply = m_showInReader(document.storyFolder, place);
    if (reply.reached && reply.refusal.isEmpty())
        return QJsonValue::Null;
    const QString message = reply.reached
        ? QStringLiteral("The live reading did not go to %1: %2").arg(place, reply.refusal)
        : QStringLiteral("No live reading of this story is running: start veldrana %1 --live")
              .arg(document.storyFolder);
    m_send({ { QStringLiteral("method"), QStringLiteral("window/showMessage") },
        { QStringLiteral("params"),
            QJsonObject { { QStringLiteral("type"), 2 }, { QStringLiteral("message"), message } } } });
    return QJsonValue::Null;
}
