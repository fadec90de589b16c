#include "program/commandline.h"

#include "forms/zoomhost.h"
#include "os/reporttext.h"

#include <cstdio>
#include <QFile>

namespace {

const QString kReaderName = QStringLiteral("veldrana");
// The exit status of a program called the wrong way, as the GNU tools and
// Veldrana's own tools use it.
constexpr int kExitUsage = 2;

void print(std::FILE *stream, const QString &text)
{
    printReport(stream, text);
}

} // namespace

QString unrepresentableArgumentProblem(int argc, const char *const *argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray bytes(argv[i]);
        const QString name = QFile::decodeName(bytes);
        if (QFile::encodeName(name) != bytes)
            return QStringLiteral("the name %1 is not valid UTF-8 text, so the program cannot open the folder or file "
                                  "it names; rename it so that its name is valid UTF-8")
                .arg(nameForReport(bytes));
    }
    return {};
}

QByteArrayList withOptionValuesJoined(const QByteArrayList &arguments, const QStringList &namesWithValue)
{
    QByteArrayList joined;
    joined.reserve(arguments.size());
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QByteArray &argument = arguments[i];
        if (argument == "--") {
            joined += arguments.mid(i);
            break;
        }
        const bool takesValue
            = argument.startsWith("--") && namesWithValue.contains(QString::fromUtf8(argument.sliced(2)));
        if (takesValue && i + 1 < arguments.size()) {
            joined << argument + '=' + arguments[i + 1];
            ++i;
        } else {
            joined << argument;
        }
    }
    return joined;
}

ApplicationArguments::ApplicationArguments(int argc, char **argv, const QList<QCommandLineOption> &options)
{
    QStringList namesWithValue;
    for (const QCommandLineOption &option : options) {
        if (!option.valueName().isEmpty())
            namesWithValue += option.names();
    }
    QByteArrayList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QByteArray(argv[i]);
    m_arguments
        = QByteArrayList { QByteArray(argc > 0 ? argv[0] : "") } + withOptionValuesJoined(arguments, namesWithValue);
    for (QByteArray &argument : m_arguments)
        m_values.push_back(argument.data());
    m_values.push_back(nullptr);
    m_count = int(m_arguments.size());
}

QString versionText(const QString &programName)
{
    return QStringLiteral("%1 (Veldrana) %2.%3.%4\n"
                          "Copyright (c) 2026 The Veldrana developers.\n"
                          "License MIT: the file LICENSE, or /usr/share/doc/veldrana/copyright.\n"
                          "This is free software: you are free to change and redistribute it.\n"
                          "There is NO WARRANTY, to the extent permitted by law.\n")
        .arg(programName)
        .arg(VELDRANA_VERSION_MAJOR)
        .arg(VELDRANA_VERSION_MINOR)
        .arg(VELDRANA_VERSION_PATCH);
}

QString helpText(const QCommandLineParser &parser, const QString &programName)
{
    // The parser's first line is "Usage: PROGRAM [options]...", where PROGRAM
    // is the path the program was started by, or a placeholder before the
    // application object exists.
    QString text = parser.helpText();
    const QString usage = QStringLiteral("Usage: ");
    if (text.startsWith(usage)) {
        const qsizetype end = text.indexOf(QLatin1Char(' '), usage.size());
        if (end > 0)
            text.replace(usage.size(), end - usage.size(), programName);
    }
    return text;
}

ReaderCommandLine::ReaderCommandLine()
    : m_helpOption({ QStringLiteral("h"), QStringLiteral("help") }, QStringLiteral("Show this help and end."))
    , m_versionOption(QStringLiteral("version"), QStringLiteral("Show the version and end."))
    , m_warpOption(QStringLiteral("warp"),
          QStringLiteral("Start reading at a line of a chapter, FILE:LINE as the checker reports it "
                         "(dat/r02:120), with the chapter carried out silently up to there and a "
                         "temporary store."),
          QStringLiteral("FILE:LINE"))
    , m_zoomOption(QStringLiteral("zoom"),
          QStringLiteral("Show every window N times as large, N from 1 to %1 (lowered to the largest "
                         "factor that fits the screen); remembered for the next runs.")
              .arg(ZoomHost::kMaxZoom),
          QStringLiteral("N"))
    , m_clipboardOption(QStringLiteral("clipboard"),
          QStringLiteral("Put every message on the clipboard as it appears, for dictionary and speech programs."))
    , m_liveOption(QStringLiteral("live"),
          QStringLiteral("For the story's author: follow the story's files as they are saved, back at the same stop "
                         "in the new text (F5 reloads by hand), and take lines from veldrana-check --lsp."))
{
    m_parser.setApplicationDescription(
        QStringLiteral("Reads the visual novel in STORY_DIR (dat/, img/ and snd/), by default the one\n"
                       "in the folder that holds this program. Progress and settings of that story\n"
                       "are kept in $XDG_CONFIG_HOME/mirvane/mirvane.ini; every other story folder\n"
                       "has a store of its own in $XDG_CONFIG_HOME/mirvane/stories/."));
    m_parser.addOption(m_helpOption);
    m_parser.addOption(m_versionOption);
    m_parser.addOption(m_warpOption);
    m_parser.addOption(m_zoomOption);
    m_parser.addOption(m_clipboardOption);
    m_parser.addOption(m_liveOption);
    m_parser.addPositionalArgument(QStringLiteral("STORY_DIR"),
        QStringLiteral("The folder of the story to read (default: this program's folder)."),
        QStringLiteral("[STORY_DIR]"));
}

QString ReaderCommandLine::storyFolder() const
{
    const QStringList positional = m_parser.positionalArguments();
    return positional.isEmpty() ? QString() : positional.front();
}

QString ReaderCommandLine::warp() const
{
    return m_parser.value(m_warpOption);
}

QList<QCommandLineOption> ReaderCommandLine::options() const
{
    return { m_helpOption, m_versionOption, m_warpOption, m_zoomOption, m_clipboardOption, m_liveOption };
}

std::optional<int> ReaderCommandLine::answerBeforeStart(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // A line the parser rejects may still hold Qt's own options; the check
    // after the start decides about it.
    if (!m_parser.parse(arguments))
        return std::nullopt;
    return answerHelpOrVersion();
}

std::optional<int> ReaderCommandLine::check(const QStringList &arguments)
{
    QString error;
    if (!m_parser.parse(arguments))
        error = m_parser.errorText();
    else if (const std::optional<int> answered = answerHelpOrVersion())
        return answered;
    else if (m_parser.positionalArguments().size() > 1)
        error = QStringLiteral("unexpected argument '%1'").arg(m_parser.positionalArguments().at(1));
    else if (m_parser.positionalArguments().size() == 1 && m_parser.positionalArguments().front().isEmpty())
        error = QStringLiteral("the story folder's name is empty: name a folder, or none for the story beside the "
                               "program");
    else if (m_parser.values(m_warpOption).size() > 1)
        error = QStringLiteral("--warp given more than once: the reading starts at one place");
    else if (m_parser.isSet(m_warpOption) && m_parser.value(m_warpOption).isEmpty())
        error = QStringLiteral("--warp needs FILE:LINE, as dat/r02:120");
    else if (m_parser.isSet(m_zoomOption))
        error = readZoom(m_parser.value(m_zoomOption));
    if (error.isEmpty())
        return std::nullopt;
    print(stderr, QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n").arg(kReaderName, error));
    return kExitUsage;
}

QString ReaderCommandLine::readZoom(const QString &value)
{
    bool ok = false;
    const int factor = value.toInt(&ok);
    if (!ok || factor < 1 || factor > ZoomHost::kMaxZoom)
        return QStringLiteral("invalid zoom '%1': give a whole number from 1 to %2").arg(value).arg(ZoomHost::kMaxZoom);
    m_zoom = factor;
    return {};
}

std::optional<int> ReaderCommandLine::answerHelpOrVersion() const
{
    if (m_parser.isSet(m_helpOption)) {
        print(stdout, helpText(m_parser, kReaderName));
        return 0;
    }
    if (m_parser.isSet(m_versionOption)) {
        print(stdout, versionText(kReaderName));
        return 0;
    }
    return std::nullopt;
}
