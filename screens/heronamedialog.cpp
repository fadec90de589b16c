#include "screens/heronamedialog.h"

#include "engine/guard.h"
#include "forms/accessibility.h"
#include "forms/fonts.h"
#include "screens/windowsetup.h"
#include "settings/settingsroutines.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <limits>

namespace {

// Fifteen twips to the pixel at 96 dots per inch.
constexpr int kTwipsPerPixel = 15;

void whiteAndBlack(QWidget &widget, QPalette::ColorRole back, QPalette::ColorRole text)
{
    QPalette palette = widget.palette();
    palette.setColor(back, Qt::white);
    palette.setColor(text, Qt::black);
    widget.setPalette(palette);
}

} // namespace

HeroNameDialog::HeroNameDialog(Program &program, QWidget *parent)
    : FormWindow(parent)
    , m_program(program)
{
    buildLayout();
}

void HeroNameDialog::buildLayout()
{
    // No border, no title bar and no place in the task bar: a tool window
    // without a frame.
    setUpWindow(*this,
        { QStringLiteral("HeroNameDialog"), QStringLiteral("Hero's name"), WindowSetUp::Presented::AsDialog,
            Qt::Tool | Qt::FramelessWindowHint, QSize(6285 / kTwipsPerPixel, 735 / kTwipsPerPixel),
            WindowSetUp::Icon::None });
    whiteAndBlack(*this, QPalette::Window, QPalette::WindowText);
    setAutoFillBackground(true);

    const QFont font = fonts::named(fonts::kProportionalGothic, 12);

    m_promptLabel = new QLabel(this);
    m_promptLabel->setObjectName(QStringLiteral("promptLabel"));
    m_promptLabel->setGeometry(0, 0, 217, 17);
    m_promptLabel->setFont(font);
    whiteAndBlack(*m_promptLabel, QPalette::Window, QPalette::WindowText);
    m_promptLabel->setAutoFillBackground(true);

    m_nameEdit = new QLineEdit(this);
    m_nameEdit->setObjectName(QStringLiteral("nameEdit"));
    m_nameEdit->setGeometry(208, 16, 145, 25);
    m_nameEdit->setFont(font);
    whiteAndBlack(*m_nameEdit, QPalette::Base, QPalette::Text);
    // A name of any length: QLineEdit would stop at 32767 characters.
    m_nameEdit->setMaxLength(std::numeric_limits<int>::max());
    // Japanese names are typed through the desktop's input method.
    m_nameEdit->setAttribute(Qt::WA_InputMethodEnabled, true);
    connect(m_nameEdit, &QLineEdit::returnPressed, this, &HeroNameDialog::okClicked);
    // The prompt names the box for a screen reader; it has no mnemonic.
    m_promptLabel->setBuddy(m_nameEdit);

    m_okButton = new QPushButton(QStringLiteral("OK"), this);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_okButton->setGeometry(368, 16, 41, 25);
    m_okButton->setFont(font);
    // Enter presses the button while it has the focus, as a command button does.
    m_okButton->setAutoDefault(true);
    connect(m_okButton, &QPushButton::clicked, this, &HeroNameDialog::okClicked);
    accessibility::pressOnEnter(*m_okButton);
}

void HeroNameDialog::placeOver(const QPoint &readingWindowFrameTopLeft)
{
    move(readingWindowFrameTopLeft + QPoint(1600 / kTwipsPerPixel, 6500 / kTwipsPerPixel));
}

void HeroNameDialog::formLoad()
{
    // The reader types at once; the offered name is selected so that typing
    // replaces it and Enter keeps it.
    m_nameEdit->setFocus();
    m_nameEdit->selectAll();
}

bool HeroNameDialog::windowKeyPress(QKeyEvent &event)
{
    if (m_heldKeys.heldFromBefore(event))
        return true;
    return FormWindow::windowKeyPress(event);
}

void HeroNameDialog::windowKeyRelease(QKeyEvent &event)
{
    m_heldKeys.released(event);
}

bool HeroNameDialog::queryUnload()
{
    // There is no cancel: OK is the only way out, and it unloads directly.
    return false;
}

void HeroNameDialog::okClicked()
{
    if (isUnloaded())
        return;
    runGuarded(m_program.services, [this] {
        acceptHeroName(m_program.programState.settings, m_program.services.store, m_nameEdit->text());
        unload();
    });
}
