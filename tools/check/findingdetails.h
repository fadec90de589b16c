#pragma once

#include "tools/check/storychecker.h"

#include <QByteArray>
#include <QString>

// What editor plugins and CI read of a finding beside its text: a short
// code naming the check, the advice the text gives, and the characters of
// the line that it is about. All three are read off the finding as the
// checks make it, so that a check says what it finds in one place.
namespace findingdetails {

// A stretch of the finding's line, in UTF-16 code units (the unit of
// QString and of the editors' positions): [start, end). Empty, at 0, for a
// finding about the file as a whole.
struct Span {
    int start { 0 };
    int end { 0 };
};

// "overflow", "line-cut-off", "letter-case"...; a finding of a check that
// has no code yet gets "error" or "warning".
QString code(const Finding &finding);

// The part of the text that says what to change, or an empty text when the
// finding gives no advice.
QString hint(const Finding &finding);

// The characters the finding is about: the quoted piece of a fault where
// the line holds it, the cut-off part of a message line, the blanks before
// a command key; else the command's argument, else the whole line.
Span span(const Finding &finding);

// One JSON object on one line, without its line end: file, line, column
// (both 1-based, 0 for the file as a whole), endColumn, severity, code,
// message and hint.
QByteArray jsonLine(const Finding &finding);

} // namespace findingdetails
