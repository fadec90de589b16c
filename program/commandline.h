#pragma once

#include <optional>
#include <QByteArrayList>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>
#include <vector>

// The --version text of one of Veldrana's programs in the GNU form: its name
// and version, then the copyright and the licence.
QString versionText(const QString &programName);

// The parser's help with the program's plain name in its usage line, as the
// GNU tools print it, instead of the path it was started by.
QString helpText(const QCommandLineParser &parser, const QString &programName);

// Why an argument of the command line cannot be used, empty when each can.
// Qt reads the arguments as UTF-8 text and puts U+FFFD in place of bytes
// that are none, so a folder whose name is not valid UTF-8 would be looked
// for under another name, and another folder of that spelling read in its
// place. Such an argument is refused, as the program's own folder is.
// argv[0], the program, is not looked at.
QString unrepresentableArgumentProblem(int argc, const char *const *argv);

// The arguments with each option that takes a value joined to its value,
// as "--name=Mika" for "--name Mika", the option named by any of the names
// in namesWithValue; everything from a lone "--" on is left as it is, as
// is an option without the value after it. The parser reads the joined
// arguments as it reads the separate ones.
QByteArrayList withOptionValuesJoined(const QByteArrayList &arguments, const QStringList &namesWithValue);

// The command line as a program of Veldrana hands it to its application
// object. Qt takes out of it the options it reads itself, each with the
// argument after it, written with one dash or two: --style, --session and
// --plugin everywhere, and on X11 also --name, --title, --display,
// --geometry, --icon and --visual. An option of the program spelled as one
// of those (the storyboard's --name), or a value spelled so, would be taken
// away without a word; joined to its value (withOptionValuesJoined) it is
// no option of Qt's. Built before the application object, and kept for as
// long as it lives, which holds on to these arguments.
class ApplicationArguments {
public:
    ApplicationArguments(int argc, char **argv, const QList<QCommandLineOption> &options);
    ApplicationArguments(const ApplicationArguments &) = delete;
    ApplicationArguments &operator=(const ApplicationArguments &) = delete;

    int &count() { return m_count; }
    char **values() { return m_values.data(); }

private:
    QByteArrayList m_arguments;
    std::vector<char *> m_values;
    int m_count { 0 };
};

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
    // The reader's own options, which the application object's arguments
    // keep whole (ApplicationArguments).
    QList<QCommandLineOption> options() const;
    // The exit status, when the application's arguments are not ones the
    // reader reads: an unknown option, or a second argument besides the
    // options, is an error with a hint to --help.
    std::optional<int> check(const QStringList &arguments);
    // Whether every message is to go to the clipboard as it appears; read
    // after check.
    bool messagesToClipboard() const { return m_parser.isSet(m_clipboardOption); }
    // Whether the story's files are followed as they are saved (--live).
    bool live() const { return m_parser.isSet(m_liveOption); }

    // After check(): the story folder given, empty for the program's own,
    // and the FILE:LINE to warp to, empty for none.
    QString storyFolder() const;
    QString warp() const;
    // The zoom of the reading window that --zoom asks for, once check has
    // accepted the line; nothing when the option is not given.
    std::optional<int> zoom() const { return m_zoom; }

private:
    std::optional<int> answerHelpOrVersion() const;
    // Keeps the factor of --zoom; the error text when it is not one.
    QString readZoom(const QString &value);

    QCommandLineParser m_parser;
    QCommandLineOption m_helpOption;
    QCommandLineOption m_versionOption;
    QCommandLineOption m_warpOption;
    QCommandLineOption m_zoomOption;
    std::optional<int> m_zoom;
    QCommandLineOption m_clipboardOption;
    QCommandLineOption m_liveOption;
};
