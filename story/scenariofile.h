#pragma once

#include "os/bytedigest.h"

#include <memory>
#include <QByteArray>
#include <QFile>
#include <QString>

// A scenario file opened for reading text lines. Lines are CP932
// (Windows-31J) and end at CR LF or a lone CR, or, for stories written on
// Linux, at a lone LF; each is handed on without its line end. A UTF-8
// byte-order mark at the start selects UTF-8 for the whole file (the
// chapters' rule in textencoding.h). Bytes that are not valid in the
// encoding decode to U+FFFD.
class ScenarioFile {
public:
    ScenarioFile();
    ~ScenarioFile();
    ScenarioFile(const ScenarioFile &) = delete;
    ScenarioFile &operator=(const ScenarioFile &) = delete;

    // Opens the file; a missing or unreadable file, or one that is no regular
    // file (a folder, a named pipe, a device), raises FileNotFound.
    void open(const QString &path);
    bool isOpen() const;
    bool atEnd() const;
    // The next line without its line end; call only when not atEnd().
    QString readLine();
    // Goes past the next line as readLine() would, without decoding it.
    void skipLine();
    // Closes the file; closing a closed file does nothing.
    void close();

    // Where the next line begins: its byte in the file, the number of the
    // line read before it and the encoding, all that reading on needs; and
    // the digest of the bytes read before it, which tells whether the file
    // as it is now still begins with them.
    struct Position {
        qint64 offset { 0 };
        int lineNumber { 0 };
        bool utf8 { false };
        ByteDigest bytesBefore;
    };
    Position position() const;
    // Goes back (or on) to a position taken from this file while it held the
    // same bytes; reading goes on from there as it did then.
    void seek(const Position &position);

    // The 1-based number of the line read last, and the file's path.
    int lineNumber() const { return m_lineNumber; }
    const QString &path() const { return m_path; }

private:
    bool fill();
    // Finds the next line's bytes, hands them to take as one view, goes past
    // the line and its end, and returns what take made of them.
    template <typename Take> auto takeLine(Take take);

    std::unique_ptr<QFile> m_file;
    QByteArray m_buffer;
    qsizetype m_position { 0 };
    qint64 m_bytesRead { 0 }; // of the file, so far
    ByteDigest m_bytesDropped; // of the bytes before the buffer's
    bool m_utf8 { false };
    bool m_eof { true };
    int m_lineNumber { 0 };
    QString m_path;
};

// Decodes CP932 (Windows-31J) bytes to text: ASCII as itself, half-width
// katakana, the NEC and IBM extensions, 0x8160 as U+FF5E; invalid bytes
// become U+FFFD.
QString decodeCp932(QByteArrayView bytes);
// Encodes text to CP932; characters that have no CP932 form become "?".
QByteArray encodeCp932(const QString &text);
