#include "screens/titlemenu.h"

#include "engine/guard.h"
#include "forms/clickablelabel.h"
#include "forms/zoomhost.h"
#include "screens/chapterselect.h"
#include "screens/hoverbutton.h"
#include "screens/profilewindow.h"
#include "screens/readingwindow.h"
#include "screens/titlemenuaccess.h"
#include "screens/windowsetup.h"
#include "settings/settingsroutines.h"
#include "settings/settingsstore.h"
#include "stage/transparentdrawing.h"

#include <QMouseEvent>
#include <QPainter>

TitleMenu::TitleMenu(Program &program, QWidget *parent)
    : FormWindow(parent)
    , m_program(program)
    , m_background(QStringLiteral(":/assets/title.gif"))
{
    // No caption, control box or frame buttons: the window has no title bar.
    // As a top-level window without an owner it keeps its task-bar button.
    setUpWindow(*this,
        { QStringLiteral("TitleMenu"), QStringLiteral("Veldrana"), WindowSetUp::Presented::AsFrame,
            Qt::Window | Qt::FramelessWindowHint, QSize(300, 300) });
    // The pointer moving over the bare background hides the hover images,
    // so the window must see moves with no button held as well.
    setMouseTracking(true);

    m_newGameButton = addButton("newGameButton", QRect(120, 113, 59, 21), "btn_new");
    m_chapterSelectButton = addButton("chapterSelectButton", QRect(126, 141, 43, 28), "btn_load");
    m_endButton = addButton("endButton", QRect(126, 178, 43, 22), "btn_end");
    m_versionButton = addButton("versionButton", QRect(225, 278, 72, 20), "btn_info");
    m_profileButton = addButton("profileButton", QRect(2, 279, 72, 19), "btn_about");
    // The chapter select and the profile wait until the stored progress
    // unlocks them.
    m_chapterSelectButton->element(0).hide();
    m_profileButton->element(0).hide();
    new TitleMenuAccess(*this,
        { { m_newGameButton, QStringLiteral("New") }, { m_chapterSelectButton, QStringLiteral("Load") },
            { m_endButton, QStringLiteral("End") }, { m_versionButton, QStringLiteral("Version info") },
            { m_profileButton, QStringLiteral("About ") + kDefaultHeroName } });

    connect(m_newGameButton, &HoverButton::clicked, this, &TitleMenu::newGameClicked);
    connect(m_chapterSelectButton, &HoverButton::clicked, this, &TitleMenu::chapterSelectClicked);
    connect(m_endButton, &HoverButton::clicked, this, &TitleMenu::endClicked);
    connect(m_versionButton, &HoverButton::clicked, this, &TitleMenu::versionClicked);
    connect(m_profileButton, &HoverButton::clicked, this, &TitleMenu::profileClicked);
    // At the zoom of the reading window, like every window of the program.
    ZoomHost::enlargeWindow(*this, m_program.windowedZoom);
}

TitleMenu::~TitleMenu() = default;

HoverButton *TitleMenu::addButton(const char *name, const QRect &geometry, const char *pictureStem)
{
    const QString stem = QStringLiteral(":/assets/") + QLatin1String(pictureStem);
    auto *button = new HoverButton(
        *this, QLatin1String(name), geometry, stem + QStringLiteral(".gif"), stem + QStringLiteral("_hover.gif"));
    // Moving over a button lights up that button only; the others keep
    // whatever they show, so the pointer can pass from one to the next.
    connect(button, &HoverButton::mouseMoved, button, &HoverButton::showHover);
    return button;
}

void TitleMenu::hideHoverImages()
{
    for (HoverButton *button :
        { m_newGameButton, m_chapterSelectButton, m_endButton, m_versionButton, m_profileButton })
        button->hideHover();
}

void TitleMenu::formLoad()
{
    centreOnScreen();
    runGuarded(m_program.services, [this] {
        // The key colour comes first: every picture the stage draws later
        // leaves it out.
        m_program.transparentDrawing.maskColor = kStageMaskColor;
        ReaderSettings &settings = m_program.programState.settings;
        settings.currentChapter = readProgress(*m_program.services.store);
        loadSettings(settings, *m_program.services.store);
        revealUnlockedEntries();
        // The profile is the hero's, by the name the reader gave him.
        if (!settings.heroName.isEmpty())
            m_profileButton->element(0).setAccessibleName(QStringLiteral("About ") + settings.heroName);
    });
}

bool TitleMenu::queryUnload()
{
    endClicked();
    return true;
}

void TitleMenu::mouseMoveEvent(QMouseEvent *event)
{
    // Only moves over the bare window arrive here: a visible picture box
    // takes its own moves, a hidden one lets them through to the window.
    hideHoverImages();
    event->accept();
}

void TitleMenu::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_background.isNull())
        painter.fillRect(rect(), Qt::black);
    else
        painter.drawPixmap(0, 0, m_background);
}

void TitleMenu::newGameClicked()
{
    runGuarded(m_program.services, [this] {
        hideHoverImages();
        resetSettings(m_program.programState.settings);
        {
            ReadingWindow readingWindow(m_program, this);
            m_program.dialogs.modal->showModal(readingWindow);
        }
        m_program.programState.settings.currentChapter = readProgress(*m_program.services.store);
        revealUnlockedEntries();
    });
}

void TitleMenu::chapterSelectClicked()
{
    runGuarded(m_program.services, [this] {
        hideHoverImages();
        {
            ChapterSelect chapterSelect(m_program, this);
            m_program.dialogs.modal->showModal(chapterSelect);
        }
        // The chapter select only ever shows chapters already unlocked, so
        // the chapter-select entry is shown already; only the profile can
        // have been reached meanwhile, through a replay that ran on into the
        // epilogue.
        ReaderSettings &settings = m_program.programState.settings;
        settings.currentChapter = readProgress(*m_program.services.store);
        if (settings.currentChapter == 5)
            m_profileButton->showNormal();
    });
}

void TitleMenu::revealUnlockedEntries()
{
    // Entries only ever appear: a new game that lowers the stored progress
    // leaves them shown for as long as the window lives. The comparison is
    // signed, so a stored -1 unlocks nothing.
    const int16_t progress = m_program.programState.settings.currentChapter;
    if (progress > 0)
        m_chapterSelectButton->showNormal();
    if (progress == 5)
        m_profileButton->showNormal();
}

void TitleMenu::versionClicked()
{
    hideHoverImages();
    if (m_program.dialogs.messageBox) {
        m_program.dialogs.messageBox(this, QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"),
            versionBoxText(VELDRANA_VERSION_MAJOR, VELDRANA_VERSION_MINOR, VELDRANA_VERSION_PATCH));
    }
}

void TitleMenu::endClicked()
{
    // The program ends at once, with every window; the hover images are
    // left as they are, since nothing is drawn again.
    if (m_program.services.endProgram)
        m_program.services.endProgram();
}

void TitleMenu::profileClicked()
{
    hideHoverImages();
    ProfileWindow profileWindow(m_program, this);
    m_program.dialogs.modal->showModal(profileWindow);
}

QString versionBoxText(int major, int minor, int revision)
{
    return QStringLiteral("Veldrana Ver.%1.%2%3").arg(major).arg(minor).arg(revision);
}
