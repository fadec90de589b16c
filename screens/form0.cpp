#include "screens/form0.h"

#include "engine/form1.h"
#include "platform/clickablelabel.h"
#include "platform/guard.h"
#include "screens/form4.h"
#include "screens/form5.h"
#include "screens/hoverbutton.h"
#include "settings/settingsroutines.h"
#include "settings/settingsstore.h"
#include "stage/draweffect.h"

#include <QIcon>
#include <QMouseEvent>
#include <QPainter>

Form0::Form0(Program &program, QWidget *parent)
    : FormWindow(parent)
    , m_program(program)
    , m_background(QStringLiteral(":/assets/title.gif"))
{
    setObjectName(QStringLiteral("Form0"));
    // No caption, control box or frame buttons: the window has no title bar.
    // As a top-level window without an owner it keeps its task-bar button.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowIcon(QIcon(QStringLiteral(":/assets/app.ico")));
    setFixedClientSize(300, 300);
    // The bare window's MouseMove hides the hover images, so it must see
    // moves with no button held as well.
    setMouseTracking(true);

    m_picNew = addButton("pic_new", QRect(120, 113, 59, 21), "btn_new");
    m_picLoad = addButton("pic_load", QRect(126, 141, 43, 28), "btn_load");
    m_picEnd = addButton("pic_end", QRect(126, 178, 43, 22), "btn_end");
    m_picInfo = addButton("pic_info", QRect(225, 278, 72, 20), "btn_info");
    m_picAboutnn = addButton("pic_aboutnn", QRect(2, 279, 72, 19), "btn_about");
    // The chapter select and the profile wait until the stored progress
    // unlocks them.
    m_picLoad->element(0).hide();
    m_picAboutnn->element(0).hide();

    connect(m_picNew, &HoverButton::clicked, this, &Form0::newGameClick);
    connect(m_picLoad, &HoverButton::clicked, this, &Form0::chapterSelectClick);
    connect(m_picEnd, &HoverButton::clicked, this, &Form0::endClick);
    connect(m_picInfo, &HoverButton::clicked, this, &Form0::versionClick);
    connect(m_picAboutnn, &HoverButton::clicked, this, &Form0::profileClick);
}

Form0::~Form0() = default;

HoverButton *Form0::addButton(const char *name, const QRect &geometry, const char *pictureStem)
{
    const QString stem = QStringLiteral(":/assets/") + QLatin1String(pictureStem);
    auto *button = new HoverButton(*this, QLatin1String(name), geometry, stem + QStringLiteral(".gif"),
                                   stem + QStringLiteral("_hover.gif"));
    // Moving over a button lights up that button only; the others keep
    // whatever they show, so the pointer can pass from one to the next.
    connect(button, &HoverButton::mouseMoved, button, &HoverButton::showHover);
    return button;
}

void Form0::HideHoverImages()
{
    for (HoverButton *button : { m_picNew, m_picLoad, m_picEnd, m_picInfo, m_picAboutnn })
        button->hideHover();
}

void Form0::formLoad()
{
    centreOnScreen();
    runGuarded(m_program.services, [this] {
        // The key colour comes first: every picture the stage draws later
        // leaves it out.
        m_program.drawEffect.MaskColor = kStageMaskColor;
        ReaderSettings &settings = m_program.module1.settings;
        settings.CurrentChapter = readProgress(*m_program.services.store);
        LoadSettings(settings, *m_program.services.store);
        revealUnlockedEntries();
    });
}

bool Form0::queryUnload()
{
    endClick();
    return true;
}

void Form0::mouseMoveEvent(QMouseEvent *event)
{
    // Only moves over the bare window arrive here: a visible picture box
    // takes its own moves, a hidden one lets them through to the window.
    HideHoverImages();
    event->accept();
}

void Form0::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_background.isNull())
        painter.fillRect(rect(), Qt::black);
    else
        painter.drawPixmap(0, 0, m_background);
}

void Form0::newGameClick()
{
    runGuarded(m_program.services, [this] {
        HideHoverImages();
        ResetSettings(m_program.module1.settings);
        {
            Form1 form1(m_program, this);
            m_program.services.modal->showModal(form1);
        }
        m_program.module1.settings.CurrentChapter = readProgress(*m_program.services.store);
        revealUnlockedEntries();
    });
}

void Form0::chapterSelectClick()
{
    runGuarded(m_program.services, [this] {
        HideHoverImages();
        {
            Form4 form4(m_program, this);
            m_program.services.modal->showModal(form4);
        }
        // The chapter select only ever shows chapters already unlocked, so
        // the chapter-select entry is shown already; only the profile can
        // have been reached meanwhile, through a replay that ran on into the
        // epilogue.
        ReaderSettings &settings = m_program.module1.settings;
        settings.CurrentChapter = readProgress(*m_program.services.store);
        if (settings.CurrentChapter == 5)
            m_picAboutnn->showNormal();
    });
}

void Form0::revealUnlockedEntries()
{
    // Entries only ever appear: a new game that lowers the stored progress
    // leaves them shown for as long as the window lives. The comparison is
    // signed, so a stored -1 unlocks nothing.
    const int16_t progress = m_program.module1.settings.CurrentChapter;
    if (progress > 0)
        m_picLoad->showNormal();
    if (progress == 5)
        m_picAboutnn->showNormal();
}

void Form0::versionClick()
{
    HideHoverImages();
    if (m_program.services.messageBox) {
        m_program.services.messageBox(this, QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"),
                                      versionBoxText(VELDRANA_VERSION_MAJOR, VELDRANA_VERSION_MINOR,
                                                     VELDRANA_VERSION_PATCH));
    }
}

void Form0::endClick()
{
    // The program ends at once, with every window; the hover images are
    // left as they are, since nothing is drawn again.
    if (m_program.services.endProgram)
        m_program.services.endProgram();
}

void Form0::profileClick()
{
    HideHoverImages();
    Form5 form5(m_program, this);
    m_program.services.modal->showModal(form5);
}

QString versionBoxText(int major, int minor, int revision)
{
    return QStringLiteral("Veldrana Ver.%1.%2%3").arg(major).arg(minor).arg(revision);
}
