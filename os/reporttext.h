#pragma once

#include <cstdio>
#include <QByteArray>
#include <QString>

// Text of a report as it is written to a terminal or a log: UTF-8, with
// every control character but the report's own line ends shown as an escape
// (C0 and DEL as \x1b, C1 as \u0085). The text may quote a story, whose
// lines can hold any byte: written raw, a NUL would cut the report short
// and an escape sequence could clear the terminal or set its title.
QByteArray reportBytes(const QString &text);

// Writes the text to the stream as reportBytes gives it, whole.
void printReport(std::FILE *stream, const QString &text);

// A name from the system (a file name, an argument) as a report shows it:
// its bytes read as UTF-8, each byte that is not part of valid UTF-8 shown
// as \xff.
QString nameForReport(const QByteArray &bytes);
