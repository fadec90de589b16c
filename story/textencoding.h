#pragma once

#include <QByteArray>

// How the text files of a story are decoded. There are two rules, and the
// difference is on purpose:
//
// - A chapter is CP932 unless it starts with the UTF-8 byte-order mark,
//   even when its bytes happen to be valid UTF-8. Existing stories were
//   written for a reader that knew only this rule, and a CP932 chapter must
//   never be read in another way because it also decodes as UTF-8. The
//   author's tools warn about an unmarked UTF-8 chapter instead.
// - profile.txt adds one case: a file that is valid UTF-8 throughout is
//   UTF-8 even without the mark, since the program's built-in copy and the
//   editors of Linux write it so, and CP932 text with any Japanese in it is
//   almost never valid UTF-8.
//
// In both, the mark itself is no part of the text.
namespace textencoding {

enum class Encoding { Utf8WithMark, Utf8, Cp932 };

// The UTF-8 byte-order mark and its length in bytes.
inline constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";
inline constexpr qsizetype kUtf8MarkBytes = 3;

bool startsWithUtf8Mark(const QByteArray &bytes);
bool isValidUtf8(const QByteArray &bytes);

Encoding chapterEncodingOf(const QByteArray &bytes);
Encoding profileEncodingOf(const QByteArray &bytes);

// Unmarked bytes beyond ASCII that are valid UTF-8: a chapter saved as UTF-8
// without the mark, which the reader reads as CP932 and shows garbled.
bool isUnmarkedUtf8(const QByteArray &bytes);

} // namespace textencoding
