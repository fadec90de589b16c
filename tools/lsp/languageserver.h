#pragma once

#include "os/livechannel.h"
#include "tools/lsp/draftstory.h"

#include <functional>
#include <map>
#include <memory>
#include <QJsonObject>
#include <QString>

// A Language Server Protocol server for a story's chapters and profile.txt:
// diagnostics from the checker, hover, completion, go to definition,
// document symbols, and "Show in reader", which tells a live reading of
// the same story to go to the cursor's line. Text is synchronised whole
// (every change sends the full text), positions are UTF-16 code units.
class LanguageServer {
public:
    using Sender = std::function<void(const QJsonObject &)>;
    // Tells a live reading of storyFolder to warp to place ("dat/r01:12"):
    // whether one of that story listened, and why it did not go there.
    using ReaderLink = std::function<livechannel::Reply(const QString &storyFolder, const QString &place)>;

    LanguageServer(Sender send, ReaderLink showInReader);

    // Handles one message; what it answers or announces goes to the sender.
    void handle(const QJsonObject &message);
    // Whether an "exit" notification has come, and the status to end with:
    // 0 when "shutdown" came first.
    bool hasExited() const { return m_exited; }
    int exitStatus() const { return m_shutDown ? 0 : 1; }

private:
    struct Document {
        QString text;
        QString storyFolder;
        QString relativePath; // "dat/r01", "profile.txt"
    };

    QJsonValue request(const QString &method, const QJsonObject &params);
    void notification(const QString &method, const QJsonObject &params);
    void open(const QString &uri, const QString &text);
    void publish(const QString &storyFolder);
    const Document *document(const QJsonObject &params) const;
    QString lineAt(const Document &document, int line) const;
    QJsonValue showInReader(const QJsonArray &arguments);

    Sender m_send;
    ReaderLink m_showInReader;
    std::map<QString, Document> m_documents; // by URI
    std::map<QString, std::unique_ptr<DraftStory>> m_stories; // by story folder
    bool m_shutDown { false };
    bool m_exited { false };
};

// Where a document lies in its story: the story folder is the folder above
// the chapter's dat/, or the folder of profile.txt. Empty for any other file.
struct StoryPlace {
    QString storyFolder;
    QString relativePath;
};
StoryPlace storyPlaceOf(const QString &localPath);
