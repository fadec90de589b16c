#include "screens/readingwindow.h"

#include "forms/accessibility.h"
#include "forms/clickablelabel.h"
#include "forms/surfaceview.h"
#include "forms/windowname.h"
#include "forms/zoomhost.h"
#include "screens/readingcomforts.h"
#include "screens/readingdialogs.h"
#include "screens/selfvoicing.h"
#include "stage/messageannouncer.h"
#include "stage/messagewindow.h"
#include "stage/stage.h"

#include <QIcon>
#include <QKeyEvent>
#include <QPushButton>

ReadingWindow::ReadingWindow(Program &program, QWidget *parent, ReaderDialogs *dialogs)
    : FormWindow(parent)
    , m_program(program)
{
    buildLayout();
    m_announcer = std::make_unique<MessageAnnouncer>(*m_messageWindow, *m_stageView);
    m_selfVoicing = std::make_unique<SelfVoicing>(program.services.speech, program.readAloud, *m_announcer, *m_content);
    m_dialogs = std::make_unique<ReadingDialogs>(
        program, *this, *m_zoomHost, *m_announcer, [this] { return m_engine->isWaitingForReader(); });
    // The reader's keys go to the window while "▼" shows.
    m_messageWindow->whenNextMarkShown([this](bool shown) { setKeyPreview(shown); });
    m_engine = std::make_unique<ReadingEngine>(program.programState, program.services,
        ReaderFrontEnd { *m_stage, *m_messageWindow, dialogs ? *dialogs : *m_dialogs, [this] { unload(); } });
    // The voice hears of the reader going on before the announcer tells of
    // the line that follows, so that a caption right after a message is
    // read out rather than cut off.
    m_engine->addObserver(*m_selfVoicing);
    m_engine->addObserver(*m_announcer);
    m_comforts = std::make_unique<ReadingComforts>(program,
        ReadingComforts::Parts { *m_engine, *m_stage, *m_messageWindow, *m_announcer, *m_content, *this,
            [this] { stageClicked(); },
            [&program](int &keyCode) { return program.live && program.live->keyDown(keyCode); } });
    if (program.live)
        program.live->attach(*this);

    connect(&m_messageWindow->nextMark(), &ClickableLabel::clicked, this, [this] {
        if (!m_messageWindow->nextMark().isHidden())
            m_engine->continueReading();
    });
    connect(m_stageView, &SurfaceView::clicked, this, &ReadingWindow::stageClicked);
    connect(m_hiddenAdvanceButton, &QPushButton::clicked, this, [this] { m_engine->advanceNow(); });
}

ReadingWindow::~ReadingWindow()
{
    if (m_program.live)
        m_program.live->detach(*this);
}

void ReadingWindow::buildLayout()
{
    setObjectName(QStringLiteral("ReadingWindow"));
    nameWindow(*this, QStringLiteral("Veldrana"));
    accessibility::presentAsFrame(*this);
    setWindowIcon(QIcon(QStringLiteral(":/assets/app.ico")));
    // A fixed single frame with a close box and neither minimise nor maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedClientSize(kClientSize.width(), kClientSize.height());
    setAutoFillBackground(true);
    // The reading window takes no input-method text, so that Enter and Space
    // still advance while a Japanese input method is active.
    setAttribute(Qt::WA_InputMethodEnabled, false);

    // Every control lies on the content, which the zoom host shows enlarged.
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("readingContent"));
    m_content->setFixedSize(kClientSize);
    m_content->setAttribute(Qt::WA_InputMethodEnabled, false);

    m_stageView
        = new SurfaceView(QSize(Stage::kWidth, Stage::kHeight), Qt::black, SurfaceView::Border::Sunken, m_content);
    m_stageView->setObjectName(QStringLiteral("stage"));
    m_stageView->move(0, 0);

    m_hiddenAdvanceButton = new QPushButton(m_content);
    m_hiddenAdvanceButton->setObjectName(QStringLiteral("hiddenAdvanceButton"));
    m_hiddenAdvanceButton->setGeometry(112, 304, 73, 25);
    m_hiddenAdvanceButton->hide();
    // Never shown, it is nothing a screen reader should list.
    m_hiddenAdvanceButton->setFocusPolicy(Qt::NoFocus);
    accessibility::hideFromReaders(*m_hiddenAdvanceButton);

    m_stage = std::make_unique<Stage>(
        m_program.programState, m_program.transparentDrawing, m_program.services.storyFolder, *m_stageView);
    m_messageWindow = std::make_unique<MessageWindow>(*m_content, *m_stageView);
    m_stageView->raise();
    m_messageWindow->speakerLabel().raise();
    m_messageWindow->nextMark().raise();
    m_messageWindow->closingPanel().raise();

    m_zoomHost = new ZoomHost(*this, *m_content);
    m_zoomHost->setWindowedZoom(m_program.windowedZoom);
}

void ReadingWindow::formLoad()
{
    centreOnScreen();
    m_engine->start();
}

void ReadingWindow::formUnload()
{
    m_engine->close();
}

bool ReadingWindow::windowKeyPress(QKeyEvent &event)
{
    // Full screen first, so that Alt+Enter never also advances as Enter.
    if (ZoomHost::isFullScreenKey(event)) {
        // A key held down toggles once.
        if (!event.isAutoRepeat())
            m_zoomHost->toggleFullScreen();
        return true;
    }
    // Ctrl is no key of the story's: skipping lasts as long as it is held,
    // whether or not a message waits.
    if (event.key() == Qt::Key_Control) {
        m_comforts->controlKey(true);
        return true;
    }
    // F2 opens the settings whenever the stage click can; while a message
    // waits the key preview takes it.
    if (event.key() == Qt::Key_F2 && !keyPreview()) {
        stageClicked();
        return true;
    }
    if (FormWindow::windowKeyPress(event))
        return true;
    // Enter and Space are the reader's keys and nothing else's in this
    // window: no control acts on them, whether they advanced or not.
    const int keyCode = formsKeyCode(event);
    return keyCode == formskeys::kEnter || keyCode == formskeys::kSpace;
}

void ReadingWindow::windowKeyRelease(QKeyEvent &event)
{
    if (event.key() == Qt::Key_Control && !event.isAutoRepeat())
        m_comforts->controlKey(false);
}

void ReadingWindow::keyDown(int &keyCode, Qt::KeyboardModifiers shift)
{
    if (keyCode == 'V' && shift == Qt::NoModifier) {
        m_selfVoicing->toggle();
        keyCode = 0;
        return;
    }
    if (!m_messageWindow->nextMark().isHidden()) {
        if (m_comforts->keyDown(keyCode, shift))
            return;
        if (keyCode == formskeys::kEnter || keyCode == formskeys::kSpace) {
            m_engine->continueReading();
            keyCode = 0;
        }
        return;
    }
    keyCode = 0;
}

void ReadingWindow::wheelEvent(QWheelEvent *event)
{
    if (m_comforts->wheelTurned(event->angleDelta().y()))
        event->accept();
    else
        FormWindow::wheelEvent(event);
}

void ReadingWindow::changeEvent(QEvent *event)
{
    // Ctrl let go in another window is never seen here.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        m_comforts->controlKey(false);
    FormWindow::changeEvent(event);
}

void ReadingWindow::stageClicked()
{
    m_engine->openReaderSettings();
}
