#include "screens/profilewindow.h"

#include "forms/accessibility.h"
#include "forms/fonts.h"
#include "forms/zoomhost.h"
#include "screens/profilepage.h"
#include "screens/profiletext.h"
#include "screens/windowsetup.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

ProfileWindow::ProfileWindow(Program &program, QWidget *parent)
    : FormWindow(parent)
    , m_program(program)
    , m_background(QStringLiteral(":/assets/profile.gif"))
{
    // A dialog owned by its opener: no title bar, and no task-bar button of
    // its own.
    setUpWindow(*this,
        { QStringLiteral("ProfileWindow"), QStringLiteral("Profile"), WindowSetUp::Presented::AsDialog,
            Qt::Dialog | Qt::FramelessWindowHint, QSize(400, 500) });
    // The labels set no font of their own and take the window's: a Japanese
    // gothic whose 12-pixel size fills the labels' 12-pixel rows.
    setFont(profilepage::labelFont());

    for (const profilepage::LabelPlace &place : profilepage::kLabelPlaces) {
        auto *label = new QLabel(this);
        label->setObjectName(QStringLiteral("profileLabel%1").arg(place.element));
        label->setGeometry(place.left, place.top, place.width, profilepage::kLabelHeight);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setTextFormat(Qt::PlainText);
        label->setAutoFillBackground(false);
        label->setAttribute(Qt::WA_TranslucentBackground);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, QColor(64, 64, 64));
        label->setPalette(palette);
        m_profileLabels[static_cast<std::size_t>(place.element)] = label;
    }

    m_closeButton = new QPushButton(QStringLiteral("CLOSE"), this);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setGeometry(264, 464, 129, 25);
    m_closeButton->setFont(fonts::named(fonts::kProportionalGothic, 12, true));
    connect(m_closeButton, &QPushButton::clicked, this, &FormWindow::unload);
    accessibility::pressOnEnter(*m_closeButton);
    setKeyPreview(true);
    // At the zoom of the reading window, like every window of the program.
    ZoomHost::enlargeWindow(*this, m_program.windowedZoom);
}

QLabel *ProfileWindow::profileLabel(int element) const
{
    if (element < 0 || element >= static_cast<int>(m_profileLabels.size()))
        return nullptr;
    return m_profileLabels[static_cast<std::size_t>(element)];
}

void ProfileWindow::keyDown(int &keyCode, Qt::KeyboardModifiers)
{
    if (keyCode == formskeys::kEscape) {
        keyCode = 0;
        m_closeButton->click();
    }
}

void ProfileWindow::formLoad()
{
    centreOnScreen();
    const ProfileText text = ProfileText::load(m_program.services.storyFolder);
    for (const profilepage::LabelPlace &place : profilepage::kLabelPlaces) {
        if (place.element != profilepage::kEmptyElement)
            m_profileLabels[static_cast<std::size_t>(place.element)]->setText(text.line(place.element));
    }
}

void ProfileWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_background.isNull())
        painter.fillRect(rect(), QColor(250, 246, 236));
    else
        painter.drawPixmap(0, 0, m_background);
}
