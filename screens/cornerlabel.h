#pragma once

#include <QString>

class QLabel;
class QWidget;

// A hidden label in the blue of "▼" at the top right of the message panel,
// clear of the name and the text: where the reading window shows its marks
// of the moment (skipping, End's hint).
QLabel *makeCornerLabel(const QString &objectName, QWidget &parent);
