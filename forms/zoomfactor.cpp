#include "forms/zoomfactor.h"

#include <QVariant>
#include <QWidget>

namespace zoomfactor {

namespace {

// Set on the content while it is embedded, so that the surfaces inside can
// find the factor by walking up to it.
constexpr const char *kProperty = "veldranaZoomFactor";

} // namespace

void setOnContent(QWidget &content, int factor)
{
    content.setProperty(kProperty, factor);
}

void clearOnContent(QWidget &content)
{
    content.setProperty(kProperty, QVariant());
}

qreal of(const QWidget &widget)
{
    for (const QWidget *w = &widget; w; w = w->parentWidget()) {
        const QVariant factor = w->property(kProperty);
        if (factor.isValid())
            return factor.toReal();
    }
    return 1.0;
}

} // namespace zoomfactor
