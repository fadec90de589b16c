#pragma once

#include "program/commandline.h"

#include <cstdio>
#include <optional>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>

// Writes a report to a standard stream as UTF-8, its control characters
// shown escaped (printReport).
void printText(std::FILE *stream, const QString &text);

// The command line that the author's tools share: --help and --version, an
// optional story folder, and errors told as "TOOL: why" on standard error.
// The options are set up before the application object, which is given
// applicationArguments(); the tool is named as its application object is,
// so parse and the errors come after it.
class ToolCommandLine {
public:
    static constexpr int kExitUsage = 2;

    ToolCommandLine();

    void setDescription(const QString &description) { m_parser.setApplicationDescription(description); }
    // One of the tool's own options, added after --help and --version.
    void addOption(const QCommandLineOption &option);
    // After parse, as QCommandLineParser tells them.
    const QCommandLineParser &parser() const { return m_parser; }

    // The arguments to give the application object, with the tool's own
    // options kept whole.
    ApplicationArguments applicationArguments(int argc, char **argv) const
    {
        return ApplicationArguments(argc, argv, m_options);
    }

    // Parses the application's arguments, with the story folder as the last
    // argument. The exit status when that answered or refused the command
    // line: the help or the version printed (0), a parse error or an
    // argument that is no valid UTF-8 (2).
    std::optional<int> parse(int argc, const char *const *argv);

    // "TOOL: why" and the help on standard error; the usage exit status.
    int usageError(const QString &why) const;
    // "TOOL: why" alone on standard error; the usage exit status.
    int refuse(const QString &why) const;

    // After parse: whether more than one story folder was given, and the one
    // given, else the program's own folder.
    bool hasSeveralStoryFolders() const;
    QString storyFolder() const;

private:
    QCommandLineParser m_parser;
    QCommandLineOption m_helpOption;
    QCommandLineOption m_versionOption;
    QList<QCommandLineOption> m_options;
};
