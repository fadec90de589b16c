#include "screens/profilewindow.h"

#include "platform/accessibility.h"
#include "platform/fonts.h"
#include "screens/profiletext.h"

#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {

// Where each line of the page stands. The lines keep a 16-pixel pitch to
// sit on the ruled page, and all end at the same right edge, except two
// that end one pixel short of it.
struct LabelPlace {
    int element;
    int left;
    int top;
    int width;
};

constexpr std::array<LabelPlace, 21> kLabelPlaces { {
    { 0, 224, 48, 160 },
    { 1, 224, 64, 160 },
    { 19, 224, 80, 160 },
    { 20, 208, 96, 176 },
    { 16, 216, 112, 167 },
    { 2, 216, 144, 168 },
    { 17, 216, 160, 168 },
    { 21, 216, 176, 168 },
    { 7, 232, 208, 152 },
    { 6, 232, 224, 152 },
    { 5, 232, 240, 152 },
    { 9, 224, 256, 160 },
    { 10, 224, 272, 160 },
    { 12, 240, 288, 144 },
    { 14, 240, 320, 144 },
    { 15, 248, 336, 136 },
    { 11, 216, 336, 168 },
    { 3, 256, 352, 127 },
    { 13, 208, 384, 176 },
    { 18, 160, 400, 224 },
    { 4, 41, 432, 343 },
} };

constexpr int kLabelHeight = 12;
// Element 11 shares its row with element 15 and stays empty, whatever the
// content file says, so that the two never print over each other.
constexpr int kEmptyElement = 11;

} // namespace

ProfileWindow::ProfileWindow(Program &program, QWidget *parent)
    : FormWindow(parent)
    , m_program(program)
    , m_background(QStringLiteral(":/assets/profile.gif"))
{
    setObjectName(QStringLiteral("ProfileWindow"));
    // The window has no title bar to show a caption; a screen reader names it.
    setAccessibleName(QStringLiteral("Profile"));
    // A dialog owned by its opener: no title bar, and no task-bar button of
    // its own.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowIcon(QIcon(QStringLiteral(":/assets/app.ico")));
    setFixedClientSize(400, 500);
    // The labels set no font of their own and take the window's: a Japanese
    // gothic whose 12-pixel size fills the labels' 12-pixel rows.
    setFont(fonts::named(fonts::kProportionalGothic, 9));

    for (const LabelPlace &place : kLabelPlaces) {
        auto *label = new QLabel(this);
        label->setObjectName(QStringLiteral("profileLabel%1").arg(place.element));
        label->setGeometry(place.left, place.top, place.width, kLabelHeight);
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
}

QLabel *ProfileWindow::profileLabel(int element) const
{
    if (element < 0 || element >= static_cast<int>(m_profileLabels.size()))
        return nullptr;
    return m_profileLabels[static_cast<std::size_t>(element)];
}

void ProfileWindow::formLoad()
{
    centreOnScreen();
    const ProfileText text = ProfileText::load(m_program.services.storyFolder);
    for (const LabelPlace &place : kLabelPlaces) {
        if (place.element != kEmptyElement)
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
