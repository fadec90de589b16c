#include "platform/commandline.h"

#include <cstdio>

namespace {

const QString kReaderName = QStringLiteral("veldrana");
// The exit status of a program called the wrong way, as the GNU tools and
// Veldrana's own tools use it.
constexpr int kExitUsage = 2;

void print(std::FILE *stream, const QString &text)
{
    std::fputs(text.toUtf8().constData(), stream);
}

} // namespace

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
    , m_clipboardOption(QStringLiteral("clipboard"),
          QStringLiteral("Put every message on the clipboard as it appears, for dictionary and speech programs."))
{
    m_parser.setApplicationDescription(
        QStringLiteral("Reads the visual novel in the folder that holds this program (dat/, img/ and snd/).\n"
                       "Progress and settings are kept in $XDG_CONFIG_HOME/mirvane/mirvane.ini."));
    m_parser.addOption(m_helpOption);
    m_parser.addOption(m_versionOption);
    m_parser.addOption(m_clipboardOption);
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
    else if (!m_parser.positionalArguments().isEmpty())
        error = QStringLiteral("unexpected argument '%1'").arg(m_parser.positionalArguments().front());
    if (error.isEmpty())
        return std::nullopt;
    print(stderr, QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n").arg(kReaderName, error));
    return kExitUsage;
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
