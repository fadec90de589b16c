#include "screens/chapterselect.h"

#include "engine/guard.h"
#include "forms/focusmark.h"
#include "forms/fonts.h"
#include "forms/zoomhost.h"
#include "screens/picturebutton.h"
#include "screens/readingwindow.h"
#include "screens/windowsetup.h"
#include "settings/settingsroutines.h"
#include "settings/settingsstore.h"

#include <algorithm>
#include <QPainter>

namespace {

struct ButtonPlace {
    const char *caption;
    int top;
};

constexpr std::array<ButtonPlace, 5> kChapterButtons { {
    { "Chapter 1", 88 },
    { "Chapter 2", 120 },
    { "Chapter 3", 152 },
    { "Chapter 4", 184 },
    { "Epilogue", 216 },
} };

constexpr ButtonPlace kBackButton { "BACK", 264 };

// The highest index of a chapter button.
constexpr int kLastChapterButton = static_cast<int>(kChapterButtons.size()) - 1;

} // namespace

ChapterSelect::ChapterSelect(Program &program, QWidget *parent)
    : FormWindow(parent)
    , m_program(program)
    , m_background(QStringLiteral(":/assets/title.gif"))
{
    // A dialog owned by the title menu: no title bar, no task-bar button.
    setUpWindow(*this,
        { QStringLiteral("ChapterSelect"), QStringLiteral("Chapter select"), WindowSetUp::Presented::AsDialog,
            Qt::Dialog | Qt::FramelessWindowHint, QSize(300, 300) });

    const QFont captionFont = fonts::named(fonts::kProportionalGothic, 12, true);
    const auto makeButton = [this, &captionFont](const ButtonPlace &place, const QString &name) {
        auto *button = new PictureButton(QLatin1String(place.caption), this);
        button->setObjectName(name);
        button->setGeometry(8, place.top, 285, 25);
        button->setFont(captionFont);
        button->setFaceFrom(QStringLiteral(":/assets/button_face.gif"));
        return button;
    };
    // The chapter buttons come before "BACK", which keeps them first in the
    // tab order.
    for (std::size_t index = 0; index < kChapterButtons.size(); ++index) {
        PictureButton *button = makeButton(kChapterButtons[index], QStringLiteral("chapterButton%1").arg(index));
        const int buttonIndex = static_cast<int>(index);
        connect(button, &PictureButton::clicked, this, [this, buttonIndex] { chapterClicked(buttonIndex); });
        // Only "BACK" is there before the progress has been read.
        button->hide();
        m_chapterButtons[index] = button;
    }
    m_backButton = makeButton(kBackButton, QStringLiteral("backButton"));
    connect(m_backButton, &PictureButton::clicked, this, &ChapterSelect::backClicked);
    setKeyPreview(true);
    // The options and buttons show their focus too faintly on their own.
    new FocusMark(*this);
    // At the zoom of the reading window, like every window of the program.
    ZoomHost::enlargeWindow(*this, m_program.windowedZoom);
}

void ChapterSelect::keyDown(int &keyCode, Qt::KeyboardModifiers)
{
    if (keyCode == formskeys::kEscape) {
        keyCode = 0;
        m_backButton->click();
    }
}

void ChapterSelect::formLoad()
{
    centreOnScreen();
    runGuarded(m_program.services, [this] { showUnlockedChapters(); });
}

void ChapterSelect::showUnlockedChapters()
{
    // A progress above 5 is never written by the program; should one be
    // found, every chapter is offered rather than running past the buttons.
    const int last = std::min<int>(readLastUnlockedIndex(*m_program.services.store), kLastChapterButton);
    for (int index = 0; index <= last; ++index)
        m_chapterButtons[static_cast<std::size_t>(index)]->show();
}

void ChapterSelect::backClicked()
{
    unload();
}

void ChapterSelect::chapterClicked(int index)
{
    runGuarded(m_program.services, [this, index] {
        ReaderSettings &settings = m_program.programState.settings;
        // A replay reads with the stored settings and name, whatever a new
        // game may have left in memory.
        loadSettings(settings, *m_program.services.store);
        settings.replaying = 1;
        settings.currentChapter = static_cast<int16_t>(index + 1);
        {
            ReadingWindow readingWindow(m_program, this);
            m_program.dialogs.modal->showModal(readingWindow);
        }
        // The replay may have run on into chapters not unlocked before.
        showUnlockedChapters();
    });
}

void ChapterSelect::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_background.isNull())
        painter.fillRect(rect(), Qt::black);
    else
        painter.drawPixmap(0, 0, m_background);
}
