#pragma once

#include <QtGlobal>

class QWidget;

// The factor by which a zoom host enlarges the content it shows, kept on the
// content itself while it is embedded, so that the widgets inside can read it
// without knowing the host.
namespace zoomfactor {

// Marks content as shown enlarged by factor, or, with none, as plain.
void setOnContent(QWidget &content, int factor);
void clearOnContent(QWidget &content);

// The factor by which the host enlarges the content that the widget lies in,
// 1 when there is none: a surface of device resolution multiplies its pixel
// ratio by it.
qreal of(const QWidget &widget);

} // namespace zoomfactor
