#include "forms/pendingpaints.h"

#include <QCoreApplication>
#include <QEvent>

void showPendingPaints()
{
    // A widget asked to repaint posts one update request to its window;
    // sending those paints every window's changes together, one flush each.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}
