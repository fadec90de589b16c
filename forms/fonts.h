#pragma once

#include <QFont>
#include <QString>

// The story's font names are those of the platform it was written on; they
// are mapped to the installed Japanese fonts here, since fontconfig has no
// alias for them.
namespace fonts {

inline const QString kProportionalGothic = QStringLiteral("ＭＳ Ｐゴシック");
inline const QString kGothic = QStringLiteral("ＭＳ ゴシック");

// A font by its design name and size in points at 96 dots per inch (12 pt is
// 16 px), so that text has the same pixel size on every screen.
QFont named(const QString &faceName, double points, bool bold = false);

// The font made just small enough for text to fit in width pixels. The
// stand-in fonts are wider than the design's in places, and a label sized
// for the design must not cut its caption off.
QFont fittedToWidth(QFont font, const QString &text, int width);

// The font that draws character in text of font. Horizontal bars and lines
// ("――", "──") run unbroken from cell to cell in the design's fonts; where
// the font in use leaves a gap at the ends of such a glyph, another installed
// Japanese font whose glyph joins its neighbours draws that character
// instead, at the same size. Any other character keeps font.
QFont forCharacter(const QFont &font, QChar character);

// The installed family that stands in for a design name.
QString familyFor(const QString &faceName);

} // namespace fonts
