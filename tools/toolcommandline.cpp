#include "tools/toolcommandline.h"

#include "os/reporttext.h"
#include "program/commandline.h"

#include <QCoreApplication>

void printText(std::FILE *stream, const QString &text)
{
    printReport(stream, text);
}

ToolCommandLine::ToolCommandLine()
    : m_helpOption({ QStringLiteral("h"), QStringLiteral("help") }, QStringLiteral("Show this help."))
    , m_versionOption(QStringLiteral("version"), QStringLiteral("Show the version."))
    , m_options { m_helpOption, m_versionOption }
{
    m_parser.addOption(m_helpOption);
    m_parser.addOption(m_versionOption);
}

void ToolCommandLine::addOption(const QCommandLineOption &option)
{
    m_parser.addOption(option);
    m_options << option;
}

std::optional<int> ToolCommandLine::parse(int argc, const char *const *argv)
{
    m_parser.addPositionalArgument(QStringLiteral("STORY_DIR"),
        QStringLiteral("The folder that holds dat/, img/ and snd/ (default: this program's folder)."),
        QStringLiteral("[STORY_DIR]"));
    if (!m_parser.parse(QCoreApplication::arguments()))
        return usageError(m_parser.errorText());
    if (m_parser.isSet(m_helpOption)) {
        printText(stdout, helpText(m_parser, QCoreApplication::applicationName()));
        return 0;
    }
    if (m_parser.isSet(m_versionOption)) {
        printText(stdout, versionText(QCoreApplication::applicationName()));
        return 0;
    }
    if (const QString problem = unrepresentableArgumentProblem(argc, argv); !problem.isEmpty())
        return refuse(problem);
    return std::nullopt;
}

int ToolCommandLine::usageError(const QString &why) const
{
    printText(stderr,
        QCoreApplication::applicationName() + QStringLiteral(": ") + why + QLatin1Char('\n')
            + helpText(m_parser, QCoreApplication::applicationName()));
    return kExitUsage;
}

int ToolCommandLine::refuse(const QString &why) const
{
    printText(stderr, QCoreApplication::applicationName() + QStringLiteral(": ") + why + QLatin1Char('\n'));
    return kExitUsage;
}

bool ToolCommandLine::hasSeveralStoryFolders() const
{
    return m_parser.positionalArguments().size() > 1;
}

QString ToolCommandLine::storyFolder() const
{
    const QStringList positional = m_parser.positionalArguments();
    return positional.isEmpty() ? QCoreApplication::applicationDirPath() : positional.front();
}
