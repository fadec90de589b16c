#include "forms/fonts.h"

#include <cmath>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QStringList>

namespace fonts {

namespace {

// The characters that a story writes in runs meant to read as one line: the
// horizontal bar of CP932 0x815C (also what an em dash becomes) and the two
// horizontal box-drawing lines.
bool joinsItsNeighbours(QChar character)
{
    switch (character.unicode()) {
    case 0x2015:
    case 0x2500:
    case 0x2501:
        return true;
    default:
        return false;
    }
}

// Whether two copies of the glyph, one advance apart, meet: some row is inked
// without a break from the middle of the first to the middle of the second.
// The glyphs are rendered rather than their outlines measured, since what
// counts is the pixels that the screen shows.
bool glyphsJoin(const QFont &font, QChar character)
{
    const QFontMetrics metrics(font);
    if (!metrics.inFontUcs4(character.unicode()))
        return false;
    const int advance = metrics.horizontalAdvance(character);
    if (advance <= 0)
        return false;
    QImage image(2 * advance, metrics.height(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(0, metrics.ascent(), QString(character));
        painter.drawText(advance, metrics.ascent(), QString(character));
    }
    for (int y = 0; y < image.height(); ++y) {
        bool unbroken = true;
        for (int x = advance / 2; x < advance + advance / 2 && unbroken; ++x)
            unbroken = qGray(image.pixel(x, y)) < 160;
        if (unbroken)
            return true;
    }
    return false;
}

} // namespace

QFont forCharacter(const QFont &font, QChar character)
{
    if (!joinsItsNeighbours(character))
        return font;
    // The answer only changes with the font, and rendering it costs more than
    // drawing the character: it is worked out once per font and character.
    static QHash<QString, QString> chosenFamilies;
    const QString key = font.key() + QChar(u'|') + character;
    auto chosen = chosenFamilies.constFind(key);
    if (chosen == chosenFamilies.constEnd()) {
        QString family = font.family();
        if (!glyphsJoin(font, character)) {
            const QStringList candidates { QStringLiteral("VL Gothic"), QStringLiteral("VL PGothic"),
                QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Noto Sans Mono CJK JP"),
                QStringLiteral("TakaoGothic") };
            const QStringList installed = QFontDatabase::families();
            for (const QString &candidate : candidates) {
                QFont other = font;
                other.setFamily(candidate);
                if (installed.contains(candidate, Qt::CaseInsensitive) && glyphsJoin(other, character)) {
                    family = candidate;
                    break;
                }
            }
        }
        chosen = chosenFamilies.insert(key, family);
    }
    QFont result = font;
    result.setFamily(*chosen);
    return result;
}

QString familyFor(const QString &faceName)
{
    const bool proportional = faceName == kProportionalGothic;
    const QStringList candidates = proportional
        ? QStringList { QStringLiteral("IPAPGothic"), QStringLiteral("IPAexGothic"), QStringLiteral("Noto Sans CJK JP"),
              QStringLiteral("VL PGothic"), QStringLiteral("TakaoPGothic") }
        : QStringList { QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans Mono CJK JP"),
              QStringLiteral("VL Gothic"), QStringLiteral("TakaoGothic") };
    const QStringList installed = QFontDatabase::families();
    for (const QString &family : candidates) {
        if (installed.contains(family, Qt::CaseInsensitive))
            return family;
    }
    for (const QString &family : installed) {
        if (QFontDatabase::writingSystems(family).contains(QFontDatabase::Japanese))
            return family;
    }
    return faceName;
}

QFont named(const QString &faceName, double points, bool bold)
{
    static const QString proportional = familyFor(kProportionalGothic);
    static const QString fixed = familyFor(kGothic);
    QFont font(faceName == kGothic ? fixed : (faceName == kProportionalGothic ? proportional : faceName));
    font.setPixelSize(static_cast<int>(std::lround(points * 96.0 / 72.0)));
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

QFont fittedToWidth(QFont font, const QString &text, int width)
{
    constexpr int kSmallestPixelSize = 8;
    while (font.pixelSize() > kSmallestPixelSize && QFontMetrics(font).horizontalAdvance(text) > width)
        font.setPixelSize(font.pixelSize() - 1);
    return font;
}

} // namespace fonts
