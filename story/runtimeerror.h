#pragma once

#include <exception>
#include <QString>
#include <string>

// The kinds of run-time fault that end the program. Each one stands for the
// fault the story or the store can cause; the report names it.
enum class ErrorKind {
    InvalidCall, // invalid procedure call or argument
    TypeMismatch, // a text that is not a number
    Overflow, // a 16-bit value out of range
    SubscriptOutOfRange, // an index past the end of a table
    FileNotFound, // a chapter or picture file that does not exist
    InvalidPicture, // a file that is not a readable picture
};

// The human-readable name of a fault kind, as the error report shows it.
QString errorKindText(ErrorKind kind);

// A line of the story can be hundreds of megabytes long, and every report
// that quotes one (the reader's error box, standard error, the checker, the
// storyboard's files) would otherwise copy all of it. A fault's detail quotes
// its piece when it is made, the report the line. This gives the first
// kQuoteLimit characters of such a text and says how much was cut; a text
// that fits comes back unchanged.
inline constexpr qsizetype kQuoteLimit = 200;
QString quotedPiece(const QString &text, qsizetype limit = kQuoteLimit);

// Where a fault came from in the story, so that an author can find the line.
struct ScenarioLocation {
    QString file; // the chapter file's path
    int lineNumber { 0 }; // 1-based
    QString lineText;
    // Whether it names a line; a fault in opening a chapter names only the
    // file.
    bool isSet() const { return lineNumber > 0; }
};

// A run-time error. Nothing in the program catches it but the event-dispatch
// boundary, which reports it and ends the program.
class RuntimeError : public std::exception {
public:
    RuntimeError(ErrorKind kind, QString detail = {});

    ErrorKind kind() const { return m_kind; }
    const QString &detail() const { return m_detail; }
    const ScenarioLocation &location() const { return m_location; }
    void setLocation(ScenarioLocation location);

    // The full report: kind, detail and, when known, file, line and text.
    QString report() const;
    // The one line that compilers and the story checker give, with the
    // paths of the story folder's files relative to it, so that an editor's
    // error list can jump to the line: "dat/r01:13: error: File not found
    // (img/back07)". Without a location: "error: KIND (DETAIL)".
    QString compilerLine(const QString &storyFolder) const;
    const char *what() const noexcept override;

private:
    ErrorKind m_kind;
    QString m_detail;
    ScenarioLocation m_location;
    std::string m_what;
};

// Receives a run-time error at the event-dispatch boundary. The program's
// reporter shows it and ends the program; a test's reporter records it.
class ErrorReporter {
public:
    virtual ~ErrorReporter() = default;
    virtual void report(const RuntimeError &error) = 0;
};
