#include "forms/enlargedmessagebox.h"

#include <algorithm>
#include <QAbstractButton>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QStyle>
#include <QTextLayout>

namespace {

// The width of a message box's text as the box lays it out at 1: on one
// line, unless the box would then be wider than half the screen or 500
// pixels, where the text takes what the margins and the icon leave of that.
int boxTextWidthAtOne(QMessageBox &box, QLabel &text, const QLabel *icon)
{
    const bool wrapped = text.wordWrap();
    text.setWordWrap(false);
    const int line = text.minimumSizeHint().width();
    text.setWordWrap(wrapped);
    const QScreen *screen = box.screen() ? box.screen() : QGuiApplication::primaryScreen();
    const int limit = std::min(screen ? screen->availableGeometry().width() / 2 : 500, 500);
    int beside = 0;
    if (const auto *grid = qobject_cast<QGridLayout *>(box.layout())) {
        beside = grid->contentsMargins().left() + grid->contentsMargins().right();
        if (icon && box.icon() != QMessageBox::NoIcon) {
            const int spacing = grid->horizontalSpacing() >= 0
                ? grid->horizontalSpacing()
                : box.style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, &box);
            beside += icon->sizeHint().width() + spacing;
        }
    }
    // The text lies inside the label's margins.
    return std::min(line, limit - beside) - text.contentsMargins().left() - text.contentsMargins().right();
}

QStyle::StandardPixmap standardPixmapOf(QMessageBox::Icon icon)
{
    switch (icon) {
    case QMessageBox::Critical:
        return QStyle::SP_MessageBoxCritical;
    case QMessageBox::Warning:
        return QStyle::SP_MessageBoxWarning;
    case QMessageBox::Question:
        return QStyle::SP_MessageBoxQuestion;
    case QMessageBox::Information:
    case QMessageBox::NoIcon:
        break;
    }
    return QStyle::SP_MessageBoxInformation;
}

// The lines that the label breaks its text into at the width, in its font.
QStringList linesAt(const QLabel &text, int width)
{
    QString plain = text.text();
    plain.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(plain, text.font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines.append(plain.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

} // namespace

void enlargeMessageBox(QMessageBox &box, int factor)
{
    if (factor <= 1)
        return;
    box.ensurePolished();
    // The parts that the box sizes by the style rather than by its font
    // are measured at 1 and given the factor; the names are the box's own.
    auto *icon = box.findChild<QLabel *>(QStringLiteral("qt_msgboxex_icon_label"));
    // The box wraps its text at a width of its own that does not grow with
    // the font: the text keeps the lines it has at 1.
    auto *text = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    const QStringList lines = text ? linesAt(*text, boxTextWidthAtOne(box, *text, icon)) : QStringList();
    if (icon && box.icon() != QMessageBox::NoIcon && !icon->pixmap().isNull()) {
        const QSize size = (icon->pixmap().deviceIndependentSize() * factor).toSize();
        // An icon is never drawn larger than its largest picture: that one
        // is enlarged pixel for pixel, as the windows' pictures are.
        QPixmap picture = box.style()->standardIcon(standardPixmapOf(box.icon()), nullptr, &box).pixmap(size, 1.0);
        if (picture.size() != size)
            picture = picture.scaled(size, Qt::KeepAspectRatio, Qt::FastTransformation);
        icon->setPixmap(picture);
    }
    for (QAbstractButton *button : box.buttons()) {
        button->ensurePolished();
        button->setMinimumSize(button->sizeHint() * factor);
    }
    QFont font = box.font();
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * factor);
    else
        font.setPixelSize(font.pixelSize() * factor);
    box.setFont(font);
    // A larger font is not exactly as many times as wide, character for
    // character: the text is as wide as its widest line at 1 in it, so that
    // it breaks into the same lines.
    if (text) {
        int widest = 0;
        for (const QString &line : lines)
            widest = std::max(widest, text->fontMetrics().horizontalAdvance(line) + factor);
        text->setMinimumWidth(widest + text->contentsMargins().left() + text->contentsMargins().right());
    }
    // The margins and the room between icon, text and buttons.
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout())) {
        const QStyle &style = *box.style();
        const int across = grid->horizontalSpacing() >= 0
            ? grid->horizontalSpacing()
            : style.pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, &box);
        const int down = grid->verticalSpacing() >= 0
            ? grid->verticalSpacing()
            : style.pixelMetric(QStyle::PM_LayoutVerticalSpacing, nullptr, &box);
        grid->setHorizontalSpacing(across * factor);
        grid->setVerticalSpacing(down * factor);
        grid->setContentsMargins(grid->contentsMargins() * factor);
    }
}
