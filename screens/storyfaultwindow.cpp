#include "screens/storyfaultwindow.h"

#include <algorithm>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

constexpr int kPlainWidth = 640;
constexpr int kPlainHeight = 160;

} // namespace

StoryFaultWindow::StoryFaultWindow(int zoom, QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    zoom = std::max(zoom, 1);
    setObjectName(QStringLiteral("storyFaultWindow"));
    setWindowTitle(QStringLiteral("Veldrana: the story cannot be read on"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("faultText"));
    m_text->setReadOnly(true);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // A font sized in pixels (some fixed fonts are) keeps its unit.
    if (font.pixelSize() > 0)
        font.setPixelSize(font.pixelSize() * zoom);
    else
        font.setPointSizeF(font.pointSizeF() * zoom);
    m_text->setFont(font);
    m_text->setAccessibleName(QStringLiteral("Fault in the story"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(layout->contentsMargins() * zoom);
    layout->addWidget(m_text);
    resize(kPlainWidth * zoom, kPlainHeight * zoom);
}

void StoryFaultWindow::showFault(const QString &report)
{
    showText(report
        + QStringLiteral("\nThe reading stays at its last good stop and goes on from it once the file is saved "
                         "without the fault."));
}

void StoryFaultWindow::showNoStopLeft(const QString &chapterFile)
{
    showText(QStringLiteral("%1: the chapter being read has no message or pause left to stop at.\n"
                            "The reading stays where it was until the file is saved with one.")
                 .arg(chapterFile));
}

void StoryFaultWindow::showText(const QString &text)
{
    m_text->setPlainText(text);
    show();
    raise();
}

QString StoryFaultWindow::text() const
{
    return m_text->toPlainText();
}
