#include "screens/cornerlabel.h"

#include "forms/fonts.h"

#include <QLabel>

QLabel *makeCornerLabel(const QString &objectName, QWidget &parent)
{
    auto *label = new QLabel(&parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(476, 410, 120, 18);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setFont(fonts::named(fonts::kProportionalGothic, 9, true));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(33, 94, 218));
    label->setPalette(palette);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->hide();
    return label;
}
