#include "screens/readingwindow.h"

#include "platform/clickablelabel.h"
#include "platform/fonts.h"
#include "platform/int16.h"
#include "platform/runtimeerror.h"
#include "platform/scenariofile.h"
#include "platform/scenarioline.h"
#include "platform/storypath.h"
#include "platform/surfaceview.h"
#include "screens/heronamedialog.h"
#include "screens/readersettingsdialog.h"
#include "settings/settingsroutines.h"
#include "settings/settingsstore.h"
#include "stage/messagewindow.h"
#include "stage/stage.h"

#include <QDir>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

ReadingWindow::ReadingWindow(Program &program, QWidget *parent)
    : FormWindow(parent)
    , m_program(program)
    , m_settings(program.programState.settings)
    , m_scenario(std::make_unique<ScenarioFile>())
{
    buildLayout();

    connect(&m_tmStart, &OneShotTimer::timeout, this,
        [this] { eventRoutine([this] { OpenChapter(m_settings.CurrentChapter); }); });
    connect(&m_tmNext, &OneShotTimer::timeout, this,
        [this] { eventRoutine([this] { OpenChapter(m_settings.CurrentChapter); }); });
    connect(&m_tmAuto, &OneShotTimer::timeout, this, [this] { eventRoutine([this] { AdvanceScript(); }); });
    connect(&m_tmWait, &OneShotTimer::timeout, this, [this] { eventRoutine([this] { AdvanceScript(); }); });
    connect(&m_messageWindow->lbl_Next(), &ClickableLabel::clicked, this, [this] {
        if (!m_messageWindow->lbl_Next().isHidden())
            eventRoutine([this] { AdvanceScript(); });
    });
    connect(m_main, &SurfaceView::clicked, this, &ReadingWindow::stageClick);
    connect(m_command1, &QPushButton::clicked, this, [this] { eventRoutine([this] { AdvanceScript(); }); });
}

ReadingWindow::~ReadingWindow()
{
    // The timers end with the window; none may fire into a half-destroyed one.
    m_tmStart.setEnabled(false);
    m_tmNext.setEnabled(false);
    m_tmAuto.setEnabled(false);
    m_tmWait.setEnabled(false);
}

void ReadingWindow::buildLayout()
{
    setObjectName(QStringLiteral("ReadingWindow"));
    setWindowTitle(QStringLiteral("Veldrana"));
    setWindowIcon(QIcon(QStringLiteral(":/assets/app.ico")));
    // A fixed single frame with a close box and neither minimise nor maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedClientSize(605, 521);
    setAutoFillBackground(true);
    // The reading window takes no input-method text, so that Enter and Space
    // still advance while a Japanese input method is active.
    setAttribute(Qt::WA_InputMethodEnabled, false);

    m_main = new SurfaceView(QSize(Stage::kWidth, Stage::kHeight), Qt::black, SurfaceView::Border::Sunken, this);
    m_main->setObjectName(QStringLiteral("main"));
    m_main->move(0, 0);

    m_command1 = new QPushButton(QStringLiteral("Command1"), this);
    m_command1->setObjectName(QStringLiteral("Command1"));
    m_command1->setGeometry(112, 304, 73, 25);
    m_command1->hide();

    m_stage = std::make_unique<Stage>(
        m_program.programState, m_program.drawEffect, m_program.services.programFolder, *m_main);
    m_messageWindow = std::make_unique<MessageWindow>(m_program, *this, *m_main);
    m_main->raise();
    m_messageWindow->msg0().raise();
    m_messageWindow->lbl_Next().raise();
    m_messageWindow->pic_end().raise();
}

template <typename Work> void ReadingWindow::eventRoutine(Work &&work)
{
    if (m_state == State::Closed)
        return;
    try {
        work();
    } catch (const Closed &) {
        // The window was closed during a yield: its life ends here.
    } catch (const RuntimeError &error) {
        if (m_program.services.errors)
            m_program.services.errors->report(error);
    }
}

void ReadingWindow::formLoad()
{
    centreOnScreen();
    m_tmStart.setEnabled(true);
    eventRoutine([this] { setAutoInterval(); });
}

void ReadingWindow::formUnload()
{
    m_state = State::Closed;
    m_tmStart.setEnabled(false);
    m_tmNext.setEnabled(false);
    m_tmAuto.setEnabled(false);
    m_tmWait.setEnabled(false);
    // Closing the scenario file cannot fail in a way that matters here.
    m_scenario->close();
}

void ReadingWindow::setAutoInterval()
{
    const int16_t interval = int16::multiply(m_settings.MessageTimer, 1000);
    if (interval < 0)
        throw RuntimeError(ErrorKind::InvalidCall,
            QStringLiteral("the automatic delay %1 is no valid interval").arg(m_settings.MessageTimer));
    m_tmAuto.setInterval(interval);
}

void ReadingWindow::yieldToEvents()
{
    m_program.services.doEvents();
    if (m_state == State::Closed)
        throw Closed {};
}

void ReadingWindow::OpenChapter(int16_t chapter)
{
    const QString path
        = resolveStoryPath(m_program.services.programFolder, QStringLiteral("dat/r") + int16::twoDigits(chapter));
    m_scenario->open(path);
    AdvanceScript();
}

void ReadingWindow::AdvanceScript()
{
    m_state = State::Running;
    m_tmAuto.setEnabled(false);
    m_messageWindow->msg0().setText(QString());
    // The cleared text reaches the screen with the hidden marks when window
    // messages run below, in the same paint: a repaint of its own here would
    // cost the window system a second round trip for a frame that is gone
    // before anyone could see it.
    m_messageWindow->msg1().surface().clear();
    m_messageWindow->msg1().update();
    m_messageWindow->lbl_Next().hide();
    setKeyPreview(false);
    m_messageWindow->huki().hide();
    yieldToEvents();

    while (true) {
        if (!m_scenario->isOpen() || m_scenario->atEnd()) {
            m_scenario->close();
            chapterEnd();
            return;
        }
        const QString line = m_scenario->readLine();
        bool stop = false;
        try {
            stop = ExecuteLine(line);
        } catch (RuntimeError &error) {
            if (!error.location().isSet()) {
                const QString file = QDir(m_program.services.programFolder).relativeFilePath(m_scenario->path());
                error.setLocation({ file, m_scenario->lineNumber(), line });
            }
            throw;
        }
        if (stop)
            return;
    }
}

void ReadingWindow::chapterEnd()
{
    SettingsStore &store = *m_program.services.store;
    if (m_settings.CurrentChapter == 5) {
        writeProgress(store, 5);
        m_messageWindow->pic_end().show();
        m_state = State::Finished;
        return;
    }
    const int16_t stored = readProgress(store);
    if (m_settings.ReplayMode == 1 && m_settings.CurrentChapter < stored) {
        unload();
        return;
    }
    if (m_settings.CurrentChapter == 0) {
        ReaderSettingsDialog settingsDialog(m_program, this);
        m_program.services.modal->showModal(settingsDialog);
        if (m_state == State::Closed)
            throw Closed {};
    }
    m_settings.CurrentChapter = int16::add(m_settings.CurrentChapter, 1);
    writeProgress(store, m_settings.CurrentChapter);
    SaveSettings(m_settings, store);
    m_state = State::BetweenChapters;
    m_tmNext.setEnabled(true);
}

bool ReadingWindow::ExecuteLine(const QString &line)
{
    if (line.isEmpty())
        return false;
    switch (line.front().unicode()) {
    case u'0': {
        const int16_t seconds = scenario::numberOf(line);
        const int16_t interval = int16::multiply(seconds, 1000);
        // A pause of no time at all would never end (a timer of 0 never
        // fires): reading goes straight on instead.
        if (interval <= 0)
            return false;
        m_tmWait.setInterval(interval);
        m_tmWait.setEnabled(true);
        m_state = State::TimedWait;
        return true;
    }
    case u'1':
        playSound(line, SoundMode::Sync);
        return false;
    case u'2':
        playSound(line, SoundMode::Async);
        return false;
    case u'3':
        m_stage->background(line);
        return false;
    case u'4':
        m_stage->eventPicture(line);
        return false;
    case u'5':
    case u'6':
    case u'7':
        m_stage->character(line);
        yieldToEvents();
        return false;
    case u'8':
        m_messageWindow->ShowMessage(scenario::argumentOf(line), [this] { yieldToEvents(); });
        m_messageWindow->lbl_Next().show();
        setKeyPreview(true);
        if (m_settings.MessageType == 1)
            m_tmAuto.setEnabled(true);
        m_state = State::WaitingForReader;
        return true;
    case u'9':
        m_messageWindow->ShowMessage(scenario::argumentOf(line), [this] { yieldToEvents(); });
        return false;
    case u'A':
        m_stage->clearToBlack();
        m_messageWindow->clearText();
        yieldToEvents();
        return false;
    case u'B':
        m_stage->characterTable(line);
        return false;
    case u'C':
        askHeroName();
        return false;
    case u'D':
        showChapterCaption();
        yieldToEvents();
        return false;
    case u'E':
        m_messageWindow->lbl_Chapter().hide();
        return false;
    default:
        return false;
    }
}

void ReadingWindow::playSound(const QString &line, SoundMode mode)
{
    if (m_settings.SoundUse != 1)
        return;
    const QString name = scenario::argumentOf(line);
    const QString path = resolveStoryPath(m_program.services.programFolder, QStringLiteral("snd/") + name);
    if (m_program.services.sound)
        m_program.services.sound->play(path, mode);
    if (m_state == State::Closed)
        throw Closed {};
}

void ReadingWindow::askHeroName()
{
    HeroNameDialog nameDialog(m_program, this);
    nameDialog.promptLabel().setText(QStringLiteral("彼の名前を入力してください"));
    nameDialog.nameEdit().setText(kDefaultHeroName);
    nameDialog.placeOver(frameGeometry().topLeft());
    m_program.services.modal->showModal(nameDialog);
    if (m_state == State::Closed)
        throw Closed {};
}

void ReadingWindow::showChapterCaption()
{
    const int16_t chapter = m_settings.CurrentChapter;
    ClickableLabel &caption = m_messageWindow->lbl_Chapter();
    const QString text = chapter == 5 ? QStringLiteral("Epilogue") : QStringLiteral("Chapter %1").arg(chapter);
    caption.setText(text);
    caption.setFont(fonts::fittedToWidth(fonts::named(fonts::kProportionalGothic, 18, true), text, caption.width()));
    caption.show();
}

void ReadingWindow::keyDown(int &keyCode, Qt::KeyboardModifiers)
{
    if (!m_messageWindow->lbl_Next().isHidden()) {
        if (keyCode == 13 || keyCode == 32)
            eventRoutine([this] { AdvanceScript(); });
        return;
    }
    keyCode = 0;
}

void ReadingWindow::stageClick()
{
    eventRoutine([this] {
        const bool autoWasRunning = m_tmAuto.isEnabled();
        if (autoWasRunning)
            m_tmAuto.setEnabled(false);
        {
            ReaderSettingsDialog settingsDialog(m_program, this);
            m_program.services.modal->showModal(settingsDialog);
        }
        if (m_state == State::Closed)
            throw Closed {};
        setAutoInterval();
        if (m_settings.MessageType == 1 && (!m_messageWindow->lbl_Next().isHidden() || autoWasRunning))
            m_tmAuto.setEnabled(true);
    });
}
