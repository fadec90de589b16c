#include "screens/heronamedialog.h"

#include "platform/fonts.h"
#include "platform/guard.h"
#include "settings/settingsroutines.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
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
    setObjectName(QStringLiteral("HeroNameDialog"));
    // No border, no title bar and no place in the task bar: a tool window
    // without a frame.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setWindowTitle(QString());
    setFixedClientSize(6285 / kTwipsPerPixel, 735 / kTwipsPerPixel);
    whiteAndBlack(*this, QPalette::Window, QPalette::WindowText);
    setAutoFillBackground(true);

    const QFont font = fonts::named(fonts::kProportionalGothic, 12);

    m_label4 = new QLabel(this);
    m_label4->setObjectName(QStringLiteral("Label4"));
    m_label4->setGeometry(0, 0, 217, 17);
    m_label4->setFont(font);
    whiteAndBlack(*m_label4, QPalette::Window, QPalette::WindowText);
    m_label4->setAutoFillBackground(true);

    m_text1 = new QLineEdit(this);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->setGeometry(208, 16, 145, 25);
    m_text1->setFont(font);
    whiteAndBlack(*m_text1, QPalette::Base, QPalette::Text);
    // A name of any length: QLineEdit would stop at 32767 characters.
    m_text1->setMaxLength(std::numeric_limits<int>::max());
    // Japanese names are typed through the desktop's input method.
    m_text1->setAttribute(Qt::WA_InputMethodEnabled, true);
    connect(m_text1, &QLineEdit::returnPressed, this, &HeroNameDialog::Command2_Click);

    m_command2 = new QPushButton(QStringLiteral("OK"), this);
    m_command2->setObjectName(QStringLiteral("Command2"));
    m_command2->setGeometry(368, 16, 41, 25);
    m_command2->setFont(font);
    // Enter presses the button while it has the focus, as a command button does.
    m_command2->setAutoDefault(true);
    connect(m_command2, &QPushButton::clicked, this, &HeroNameDialog::Command2_Click);
}

void HeroNameDialog::placeOver(const QPoint &readingWindowFrameTopLeft)
{
    move(readingWindowFrameTopLeft + QPoint(1600 / kTwipsPerPixel, 6500 / kTwipsPerPixel));
}

QString HeroNameDialog::nameFor(const QString &typed)
{
    // Only the ordinary and the full-width space count as blank: a name of
    // tabs or other marks is still a name.
    const bool blank = std::all_of(typed.cbegin(), typed.cend(), [](QChar c) { return c == u' ' || c == u'\u3000'; });
    return blank ? kDefaultHeroName : typed;
}

void HeroNameDialog::formLoad()
{
    // The reader types at once; the offered name is selected so that typing
    // replaces it and Enter keeps it.
    m_text1->setFocus();
    m_text1->selectAll();
}

bool HeroNameDialog::queryUnload()
{
    // There is no cancel: OK is the only way out, and it unloads directly.
    return false;
}

void HeroNameDialog::Command2_Click()
{
    if (isUnloaded())
        return;
    runGuarded(m_program.services, [this] {
        const QString name = nameFor(m_text1->text());
        m_program.programState.settings.HeroName = name;
        // The name reaches the store at once, whatever becomes of the other
        // settings later.
        if (m_program.services.store)
            writeHeroName(*m_program.services.store, name);
        unload();
    });
}
