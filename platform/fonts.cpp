#include "platform/fonts.h"

#include <cmath>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QList>
#include <QStringList>

namespace fonts {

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
