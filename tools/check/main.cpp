// veldrana-check: checks a story in advance with the reader's own code and
// reports each line that would end the reader, and what would look wrong,
// as a compiler does. Exit status 0 without errors, 1 with errors, 2 for a
// bad invocation.

#include "harness/headlessprogram.h"
#include "os/livechannel.h"
#include "settings/storystore.h"
#include "tools/check/findingdetails.h"
#include "tools/check/storychecker.h"
#include "tools/lsp/jsonrpcstream.h"
#include "tools/lsp/languageserver.h"
#include "tools/toolcommandline.h"

#include <cstdio>
#include <QApplication>
#include <QDir>
#include <QFileInfo>

namespace {

constexpr int kExitClean = 0;
constexpr int kExitErrors = 1;

// Where the author's guide lies: beside the installed program (the Debian
// package's /usr/lib/veldrana, or a folder install's root), else in the
// source folder the program was built from.
QString authorsGuide()
{
    const QDir programFolder(QCoreApplication::applicationDirPath());
    for (const char *relative : { "../../share/doc/veldrana/authoring.md", "share/doc/veldrana/authoring.md" }) {
        const QString path = QDir::cleanPath(programFolder.filePath(QLatin1String(relative)));
        if (QFileInfo(path).isFile())
            return path;
    }
    return QStringLiteral("docs/authoring.md of the source folder");
}

QString counted(qsizetype n, const char *one, const char *many)
{
    return QString::number(n) + QLatin1Char(' ') + QLatin1String(n == 1 ? one : many);
}

// The language server, until the editor says "exit" or closes its end.
int serveLanguage()
{
    JsonRpcStream stream(stdin, stdout);
    LanguageServer server([&stream](const QJsonObject &message) { stream.write(message); },
        [](const QString &storyFolder, const QString &place) {
            return livechannel::send(liveChannelNameFor(storyFolder), livechannel::warpRequest(place));
        });
    while (!server.hasExited()) {
        const std::optional<QJsonObject> message = stream.read();
        if (!message)
            return 1;
        server.handle(*message);
    }
    return server.exitStatus();
}

} // namespace

int main(int argc, char **argv)
{
    useOffscreenPlatformUnlessChosen();

    ToolCommandLine commandLine;
    const QCommandLineOption soundOffOption(QStringLiteral("sound-off"),
        QStringLiteral("Check as if sound effects were switched off in the reader settings."));
    const QCommandLineOption formatOption(QStringLiteral("format"),
        QStringLiteral("text (the default): as a compiler reports; json: one JSON object a line per finding, with "
                       "file, line, column, endColumn, severity, code, message and hint, and no count."),
        QStringLiteral("FORMAT"), QStringLiteral("text"));
    commandLine.addOption(soundOffOption);
    const QCommandLineOption lspOption(QStringLiteral("lsp"),
        QStringLiteral("Serve an editor as a Language Server Protocol server over standard input and output: the "
                       "same findings as the editor's text changes, hover, completion, go to definition, the "
                       "chapter's messages as symbols, and \"Show in reader\" for a reading started with --live."));
    commandLine.addOption(formatOption);
    commandLine.addOption(lspOption);
    const QCommandLineParser &parser = commandLine.parser();

    ApplicationArguments arguments = commandLine.applicationArguments(argc, argv);
    QApplication app(arguments.count(), arguments.values());
    app.setApplicationName(QStringLiteral("veldrana-check"));
    // The guide is looked for beside the program, which the application
    // object knows.
    commandLine.setDescription(
        QStringLiteral("Checks the chapters dat/r00 to dat/r05 of a story as the reader reads them, and\n"
                       "reports every line that would end the reader with a run-time error (error) and\n"
                       "every line that would not look as meant (warning), its pictures and its\n"
                       "profile.txt among them. Exit status: 0 without errors, 1 with errors, 2 for a\n"
                       "bad invocation. The author's guide explains every finding:\n")
        + authorsGuide());

    if (const std::optional<int> answered = commandLine.parse(argc, argv))
        return *answered;
    if (parser.isSet(lspOption))
        return serveLanguage();
    const QString format = parser.value(formatOption);
    if (format != QLatin1String("text") && format != QLatin1String("json"))
        return commandLine.usageError(QStringLiteral("the format is text or json, not %1").arg(format));
    const bool json = format == QLatin1String("json");
    if (commandLine.hasSeveralStoryFolders())
        return commandLine.usageError(QStringLiteral("one story folder at most"));
    const QString storyFolder = commandLine.storyFolder();
    if (!QFileInfo(storyFolder).isDir())
        return commandLine.refuse(QStringLiteral("%1 is not a folder").arg(storyFolder));

    StoryChecker checker(QDir(storyFolder).absolutePath(),
        parser.isSet(soundOffOption) ? StoryChecker::Sound::Off : StoryChecker::Sound::On);
    qsizetype errors = 0;
    qsizetype warnings = 0;
    for (const Finding &finding : checker.run()) {
        if (json) {
            // JSON escapes what it must itself, and a reader of it expects
            // its own escapes, not the report's.
            const QByteArray line = findingdetails::jsonLine(finding) + '\n';
            std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        } else
            printText(stdout, formatFinding(finding));
        if (finding.severity == Finding::Severity::Error)
            ++errors;
        else
            ++warnings;
    }
    if (!json)
        printText(stdout,
            counted(errors, "error", "errors") + QStringLiteral(", ") + counted(warnings, "warning", "warnings")
                + QLatin1Char('\n'));
    return errors > 0 ? kExitErrors : kExitClean;
}
