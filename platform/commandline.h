#pragma once

#include <optional>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

// The --version text of one of Veldrana's programs in the GNU form: its name
// and version, then the copyright and the licence.
QString versionText(const QString &programName);

// The parser's help with the program's plain name in its usage line, as the
// GNU tools print it, instead of the path it was started by.
QString helpText(const QCommandLineParser &parser, const QString &programName);

// The reader's command line, read in two steps. --help and --version are
// answered before the application object exists, so that they work on a
// terminal without a display; the rest is checked once the application has
// taken out Qt's own options (-platform, -style, ...), which a parse before
// it would reject as unknown.
class ReaderCommandLine {
public:
    ReaderCommandLine();

    // The exit status, when argv asks for the help or the version and for
    // nothing the parser does not know.
    std::optional<int> answerBeforeStart(int argc, char **argv);
    // The exit status, when the application's arguments are not ones the
    // reader reads: an unknown option, or any argument besides the options
    // (the reader takes none yet), is an error with a hint to --help.
    std::optional<int> check(const QStringList &arguments);
    // Whether every message is to go to the clipboard as it appears; read
    // after check.
    bool messagesToClipboard() const { return m_parser.isSet(m_clipboardOption); }

private:
    std::optional<int> answerHelpOrVersion() const;

    QCommandLineParser m_parser;
    QCommandLineOption m_helpOption;
    QCommandLineOption m_versionOption;
    QCommandLineOption m_clipboardOption;
};
