#include "screens/storyfaultwindow.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QVBoxLayout>

StoryFaultWindow::StoryFaultWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("storyFaultWindow"));
    setWindowTitle(QStringLiteral("Veldrana: the story cannot be read on"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("faultText"));
    m_text->setReadOnly(true);
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_text->setAccessibleName(QStringLiteral("Fault in the story"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    resize(640, 160);
}

void StoryFaultWindow::showFault(const QString &report)
{
    m_text->setPlainText(report
        + QStringLiteral("\nThe reading stays at its last good stop and goes on from it once the file is saved "
                         "without the fault."));
    show();
    raise();
}

QString StoryFaultWindow::text() const
{
    return m_text->toPlainText();
}
