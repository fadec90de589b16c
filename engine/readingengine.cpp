#include "engine/readingengine.h"

#include "engine/chapterrunner.h"
#include "engine/commandinterpreter.h"
#include "engine/guard.h"
#include "engine/readerfrontend.h"
#include "engine/readingtimers.h"
#include "engine/skipandhold.h"
#include "engine/typewriter.h"
#include "settings/settingsroutines.h"
#include "settings/settingsstore.h"
#include "story/chapters.h"
#include "story/int16.h"
#include "story/runtimeerror.h"
#include "story/scenariocommand.h"
#include "story/storypath.h"

#include <algorithm>

ReadingEngine::ReadingEngine(ProgramState &state, const Services &services, ReaderFrontEnd frontEnd)
    : m_services(services)
    , m_settings(state.settings)
    , m_frontEnd(std::move(frontEnd))
    , m_typewriter(
          m_frontEnd.messages, services, m_settings,
          [this] { return isFastForwarding() || m_skipAndHold->isSkipping(); }, [this] { yieldToEvents(); })
    , m_commands(m_frontEnd.stage, m_frontEnd.messages, m_typewriter, m_settings, *this)
{
    TimerSource &timers = *services.timers;
    m_openingTimer = timers.makeTimer(
        readingtimers::kOpening, 100, [this] { eventRoutine([this] { openChapter(m_settings.currentChapter); }); });
    m_nextChapterTimer = timers.makeTimer(readingtimers::kNextChapter, 1000,
        [this] { eventRoutine([this] { openChapter(m_settings.currentChapter); }); });
    m_autoAdvanceTimer
        = timers.makeTimer(readingtimers::kAutoAdvance, 0, [this] { eventRoutine([this] { advance(); }); });
    m_pauseTimer = timers.makeTimer(readingtimers::kPause, 0, [this] { eventRoutine([this] { advance(); }); });
    m_skipAndHold = std::make_unique<SkipAndHold>(
        timers, *m_autoAdvanceTimer, [this] { return waitingAt(); },
        [this] {
            // The pause would otherwise end a second time in the middle of
            // what follows.
            m_pauseTimer->setEnabled(false);
            eventRoutine([this] { advance(); });
        },
        [this](bool skipping) { emit skippingChanged(skipping); });
}

ReadingEngine::~ReadingEngine()
{
    // The timers end with the reading, and a program ending with the window
    // open remembers where the reader stopped as a close does.
    if (m_state != State::Closed)
        rememberPlace();
    stopTimers();
}

void ReadingEngine::stopTimers()
{
    m_openingTimer->setEnabled(false);
    m_nextChapterTimer->setEnabled(false);
    m_autoAdvanceTimer->setEnabled(false);
    m_pauseTimer->setEnabled(false);
    m_skipAndHold->stop();
}

void ReadingEngine::removeObserver(ReadingObserver &observer)
{
    std::erase(m_observers, &observer);
}

template <typename Work> void ReadingEngine::eventRoutine(Work &&work)
{
    if (m_state == State::Closed)
        return;
    try {
        if (!runGuarded(m_services, std::forward<Work>(work)))
            m_failed = true;
    } catch (const Closed &) {
        // The reading was closed during a yield: its life ends here.
    } catch (const Overtaken &) {
        // A replay during a yield put the reading at another stop, where
        // it now waits: this routine's work ends here.
    }
}

void ReadingEngine::start()
{
    m_openingTimer->setEnabled(true);
    eventRoutine([this] { setAutoInterval(); });
}

void ReadingEngine::close()
{
    if (m_state != State::Closed)
        rememberPlace();
    m_state = State::Closed;
    stopTimers();
    // A sound that plays on belongs to the reading that started it.
    stopSound();
    // Closing the scenario file cannot fail in a way that matters here.
    m_chapterRunner.close();
}

void ReadingEngine::continueReading()
{
    if (isWaitingForReader() && !m_skipAndHold->isHeld())
        eventRoutine([this] { advance(); });
}

void ReadingEngine::advanceNow()
{
    eventRoutine([this] { advance(); });
}

void ReadingEngine::openReaderSettings()
{
    eventRoutine([this] {
        const bool autoWasRunning = m_autoAdvanceTimer->isEnabled();
        if (autoWasRunning)
            m_autoAdvanceTimer->setEnabled(false);
        setSkipping(false);
        openSettingsDialog();
        setAutoInterval();
        if (m_settings.advanceMode == 1 && (isWaitingForReader() || autoWasRunning))
            m_autoAdvanceTimer->setEnabled(true);
    });
}

void ReadingEngine::openSettingsDialog()
{
    m_frontEnd.dialogs.openReaderSettings();
    throwIfClosed();
    // Sound switched off silences the sound that plays on as well.
    if (m_settings.soundEffects != 1)
        stopSound();
}

void ReadingEngine::stopSound()
{
    if (m_services.sound)
        m_services.sound->stop();
}

void ReadingEngine::setAutoInterval()
{
    const int16_t interval = int16::multiply(m_settings.autoAdvanceSeconds, 1000);
    if (interval < 0)
        throw RuntimeError(ErrorKind::InvalidCall,
            QStringLiteral("the automatic delay %1 is no valid interval").arg(m_settings.autoAdvanceSeconds));
    m_autoAdvanceTimer->setInterval(interval);
}

void ReadingEngine::throwIfClosed() const
{
    if (m_state == State::Closed)
        throw Closed {};
}

void ReadingEngine::yieldToEvents()
{
    if (isFastForwarding())
        return;
    const unsigned replaysBefore = m_replaysStarted;
    // A yield may run an advance of its own (the reader's word after a
    // replay), which is between steps only in its own yields.
    const bool outerBetweenSteps = m_betweenSteps;
    m_betweenSteps = true;
    m_services.doEvents();
    m_betweenSteps = outerBetweenSteps;
    throwIfClosed();
    if (m_replaysStarted != replaysBefore)
        throw Overtaken {};
}

void ReadingEngine::openChapter(int16_t chapter)
{
    m_chapterRunner.open(m_services.storyFolder, chapter);
    m_placeInChapter.reset();
    if (!isFastForwarding() || m_fastForwardKind == FastForward::StartReading) {
        for (ReadingObserver *observer : m_observers)
            observer->chapterOpened(m_chapterRunner.chapter(), m_chapterRunner.file());
    }
    advance();
}

void ReadingEngine::advance()
{
    const bool pastStop = m_state == State::WaitingForReader || m_state == State::TimedWait;
    m_state = State::Running;
    m_betweenSteps = false;
    m_autoAdvanceTimer->setEnabled(false);
    beginAdvance();
    if (pastStop)
        tellStopPassed();
    yieldToEvents();

    while (true) {
        if (!m_chapterRunner.hasMoreLines()) {
            m_chapterRunner.close();
            endFastForward();
            chapterEnd();
            return;
        }
        const ScenarioCommand &command = m_chapterRunner.nextLine();
        bool stops = false;
        try {
            stops = executeLine(command);
        } catch (RuntimeError &error) {
            endFastForward();
            if (!error.location().isSet())
                error.setLocation({ m_chapterRunner.file(), m_chapterRunner.lineNumber(), command.line() });
            throw;
        }
        const bool silent = isFastForwarding();
        if (silent && m_chapterRunner.lineNumber() >= m_fastForwardLastLine)
            endFastForward();
        if (!silent) {
            const CarriedOutLine carriedOut { m_chapterRunner.file(), m_chapterRunner.lineNumber(), command };
            for (ReadingObserver *observer : m_observers)
                observer->lineCarriedOut(carriedOut);
        }
        if (!stops)
            continue;
        if (isFastForwarding()) {
            if (m_witness)
                m_witness->stopped(
                    placeOfStop(m_state == State::TimedWait ? ReadingStop::Kind::Pause : ReadingStop::Kind::Message));
            // A stop on the way is passed as a reader who goes on at once
            // would pass it.
            m_pauseTimer->setEnabled(false);
            m_autoAdvanceTimer->setEnabled(false);
            m_state = State::Running;
            beginAdvance();
            tellStopPassed();
            continue;
        }
        lookAhead();
        stop(m_state == State::TimedWait ? ReadingStop::Kind::Pause : ReadingStop::Kind::Message);
        m_skipAndHold->arm();
        return;
    }
}

void ReadingEngine::lookAhead()
{
    // While the reader reads, the lines up to the next stop are read and
    // the stage may prepare what they will show; they are carried out in
    // their turn as ever.
    const std::deque<ScenarioCommand> &ahead = m_chapterRunner.readAhead();
    if (!ahead.empty())
        m_frontEnd.stage.prepareFor(ahead);
}

void ReadingEngine::beginAdvance()
{
    // The cleared text reaches the screen with the hidden marks when window
    // messages run, in one paint.
    m_typewriter.clear();
    m_frontEnd.messages.showNextMark(false);
    m_typewriter.hideBalloon();
    m_waitingMessage.reset();
}

void ReadingEngine::fastForward(int16_t chapter, int lastLine, FastForward kind, ReadingObserver *witness)
{
    // The chapter opens here: the opening timer, or the next chapter's
    // after a chapter's end, would open it a second time from its start.
    m_openingTimer->setEnabled(false);
    // The lines read silently play nothing, and a sound that plays on from
    // the reading left would be heard before the line that starts it.
    stopSound();
    startReplay();
    m_fastForwardLastLine = std::max(lastLine, 0);
    m_fastForwardKind = kind;
    m_witness = witness;
    eventRoutine([this, chapter] { openChapter(chapter); });
    endFastForward();
}

bool ReadingEngine::chapterStopsAt(int16_t chapter, int line, const QString &asRead) const
{
    return ChapterRunner::stopsAt(m_services.storyFolder, chapter, line, asRead);
}

bool ReadingEngine::chapterStopsAt(const Place &from, int line, const QString &asRead) const
{
    return ChapterRunner::stopsAt(from, line, asRead);
}

std::optional<int> ReadingEngine::nearestChapterStopAs(int16_t chapter, int line, const QString &asRead) const
{
    return ChapterRunner::nearestStopAs(m_services.storyFolder, chapter, line, asRead);
}

ReadingEngine::Place ReadingEngine::place() const
{
    return m_chapterRunner.place();
}

void ReadingEngine::fastForwardFrom(const Place &from, int lastLine)
{
    stopSound();
    startReplay();
    m_fastForwardLastLine = std::max(lastLine, 0);
    m_fastForwardKind = FastForward::ReturnToStop;
    eventRoutine([this, &from] { resumeAt(from); });
    endFastForward();
}

void ReadingEngine::readOnFrom(const Place &from)
{
    startReplay();
    eventRoutine([this, &from] { resumeAt(from); });
}

void ReadingEngine::startReplay()
{
    // The replay puts the reading at its own place: the next chapter is not
    // opened after it, and an advance it interrupts ends at its next yield.
    m_nextChapterTimer->setEnabled(false);
    ++m_replaysStarted;
}

void ReadingEngine::resumeAt(const Place &place)
{
    m_chapterRunner.resumeAt(place);
    // The stop was passed when the place was taken; it is not told again.
    m_state = State::Running;
    advance();
}

void ReadingEngine::tellStopPassed()
{
    for (ReadingObserver *observer : m_observers)
        observer->stopPassed(m_chapterRunner.lineNumber());
}

void ReadingEngine::endFastForward()
{
    // What the silent lines left in the message area is there when reading
    // goes on, or when the reading stops at a fault.
    m_typewriter.typeOwed();
    m_fastForwardLastLine = 0;
    m_witness = nullptr;
}

void ReadingEngine::stop(ReadingStop::Kind kind)
{
    m_lastStop = stopHere(kind);
    if (kind == ReadingStop::Kind::Message && m_waitingMessage) {
        // Marked when it is shown, so that skipping over it later counts it
        // as read; the silent stops on the way to a line are not shown. The
        // place is kept at once, as the mark is: a program killed, or whose
        // display went away, ends without closing its windows.
        m_placeInChapter = ReadMarks::Place { m_chapterRunner.lineNumber(), *m_waitingMessage };
        if (m_services.readMarks)
            m_services.readMarks->markReadAt(m_chapterRunner.chapter(), *m_placeInChapter);
    }
    for (ReadingObserver *observer : m_observers)
        observer->stopped(m_lastStop);
}

void ReadingEngine::rememberPlace()
{
    if (m_services.readMarks && m_placeInChapter)
        m_services.readMarks->rememberPlace(m_chapterRunner.chapter(), *m_placeInChapter);
}

ReadingStop ReadingEngine::placeOfStop(ReadingStop::Kind kind) const
{
    ReadingStop stop;
    stop.kind = kind;
    stop.chapter = m_chapterRunner.chapter();
    stop.file = m_chapterRunner.file();
    stop.line = m_chapterRunner.lineNumber();
    stop.lineText = m_chapterRunner.lineText();
    stop.pauseMilliseconds = kind == ReadingStop::Kind::Pause ? m_pauseTimer->interval() : 0;
    return stop;
}

ReadingStop ReadingEngine::stopHere(ReadingStop::Kind kind)
{
    ReadingStop stop = placeOfStop(kind);
    stop.balloonSlot = m_typewriter.balloonSlot();
    stop.speaker = m_typewriter.speaker();
    stop.lines = m_typewriter.shownLines();
    stop.writtenLines = m_typewriter.writtenLines();
    return stop;
}

void ReadingEngine::forgetPlace()
{
    // A chapter read to its end has no place to go back to.
    m_placeInChapter.reset();
    if (m_services.readMarks)
        m_services.readMarks->forgetPlace(m_chapterRunner.chapter());
}

void ReadingEngine::chapterEnd()
{
    SettingsStore &store = *m_services.store;
    if (m_settings.currentChapter == chapters::kEpilogue) {
        writeProgress(store, chapters::kEpilogue);
        forgetPlace();
        m_frontEnd.messages.showClosingPanel();
        m_state = State::Finished;
        stop(ReadingStop::Kind::ClosingPanel);
        return;
    }
    const int16_t stored = readProgress(store);
    if (m_settings.replaying == 1 && m_settings.currentChapter < stored) {
        forgetPlace();
        if (m_frontEnd.endReading)
            m_frontEnd.endReading();
        return;
    }
    if (m_settings.currentChapter == chapters::kPrologue) {
        setSkipping(false);
        openSettingsDialog();
    }
    m_settings.currentChapter = int16::add(m_settings.currentChapter, 1);
    writeProgress(store, m_settings.currentChapter);
    // Kept until the progress past the chapter is written: a program ended
    // while the prologue's reader settings are open goes on from the last
    // message at its next start.
    forgetPlace();
    saveSettings(m_settings, store);
    m_state = State::BetweenChapters;
    m_nextChapterTimer->setEnabled(true);
    stop(ReadingStop::Kind::ChapterEnd);
}

bool ReadingEngine::executeLine(const ScenarioCommand &command)
{
    return m_commands.carryOut(command);
}

void ReadingEngine::waitFor(int milliseconds)
{
    m_pauseTimer->setInterval(milliseconds);
    m_pauseTimer->setEnabled(true);
    m_state = State::TimedWait;
}

void ReadingEngine::waitForReader()
{
    if (m_settings.advanceMode == 1)
        m_autoAdvanceTimer->setEnabled(true);
    m_state = State::WaitingForReader;
}

void ReadingEngine::askHeroName()
{
    // Passed silently on the way to a line, the question is answered as the
    // reader last answered it: in this reading, or else as the store keeps
    // it, so that a replay to a place kept from an earlier session reads
    // with the name given then. The line a warp starts at is asked.
    if (isFastForwarding() && m_chapterRunner.lineNumber() < m_fastForwardLastLine) {
        if (m_heroNameAnswered)
            m_settings.heroName = *m_heroNameAnswered;
        else if (m_services.store)
            m_settings.heroName = readHeroName(*m_services.store);
        return;
    }
    setSkipping(false);
    m_frontEnd.dialogs.askHeroName();
    throwIfClosed();
    m_heroNameAnswered = m_settings.heroName;
}

void ReadingEngine::typeMessage(const ScenarioCommand &command)
{
    const ScenarioCommand::Message &text = command.message();
    // A message passed on the way to a line is neither marked read nor
    // remembered as the place to go on from, so it needs no key.
    const bool passedSilently = isFastForwarding() && m_chapterRunner.lineNumber() < m_fastForwardLastLine;
    if (command.kind() == ScenarioCommand::Kind::WaitingMessage && !passedSilently) {
        m_waitingMessage = ReadMarks::keyOf(m_chapterRunner.chapter(), text.body());
        // Skipping what has been read ends at the first message that has not,
        // which is then typed as usual.
        if (isSkipping() && skipKind() == SkipKind::ReadMessages && m_services.readMarks && !isFastForwarding()
            && !m_services.readMarks->isRead(*m_waitingMessage)) {
            emit unreadMessageReached();
            if (skipKind() == SkipKind::ReadMessages)
                setSkipping(false);
        }
    }
    if (passedSilently) {
        // Typed only if what it leaves is still in the area when something
        // asks, which is seldom: the next stop on the way clears it.
        m_typewriter.typeWhenNeeded(text);
        if (m_witness)
            m_witness->messagePassed(PassedMessage { m_chapterRunner.chapter(), m_chapterRunner.lineNumber(),
                command.kind() == ScenarioCommand::Kind::WaitingMessage, text, m_settings.heroName });
        return;
    }
    const QStringList visible = m_typewriter.type(text);
    // A reading that starts here has shown the message it lands on.
    const bool landed
        = m_fastForwardKind == FastForward::StartReading && m_chapterRunner.lineNumber() >= m_fastForwardLastLine;
    if (!isFastForwarding() || landed)
        tellMessageShown(command, visible);
    else if (m_witness)
        m_witness->messageShown(shownMessage(command, visible));
}

ShownMessage ReadingEngine::shownMessage(const ScenarioCommand &command, QStringList elements) const
{
    return ShownMessage::of(m_chapterRunner.chapter(), m_chapterRunner.lineNumber(),
        command.kind() == ScenarioCommand::Kind::WaitingMessage, command.message().slot(), std::move(elements));
}

void ReadingEngine::tellMessageShown(const ScenarioCommand &command, const QStringList &elements)
{
    const ShownMessage shown = shownMessage(command, elements);
    for (ReadingObserver *observer : m_observers)
        observer->messageShown(shown);
}

void ReadingEngine::playSound(const ScenarioCommand &command, SoundMode mode)
{
    if (m_settings.soundEffects != 1 || isFastForwarding())
        return;
    // A sound that waits would hold a skipping reader up; it is heard while
    // reading goes on instead.
    if (isSkipping())
        mode = SoundMode::Async;
    const QString path = resolveStoryPath(m_services.storyFolder, QStringLiteral("snd/") + command.sound().file);
    if (m_services.sound)
        m_services.sound->play(path, mode);
    for (ReadingObserver *observer : m_observers)
        observer->soundPlayed(path, mode);
    throwIfClosed();
}

void ReadingEngine::setSkipping(bool skipping)
{
    m_skipAndHold->setSkipping(skipping);
}

bool ReadingEngine::isSkipping() const
{
    return m_skipAndHold->isSkipping();
}

void ReadingEngine::setSkipKind(SkipKind kind)
{
    m_skipAndHold->setKind(kind);
}

ReadingEngine::SkipKind ReadingEngine::skipKind() const
{
    return m_skipAndHold->kind();
}

void ReadingEngine::setHeld(bool held)
{
    m_skipAndHold->setHeld(held);
}

SkipAndHold::Wait ReadingEngine::waitingAt() const
{
    switch (m_state) {
    case State::WaitingForReader:
        return SkipAndHold::Wait::Message;
    case State::TimedWait:
        return SkipAndHold::Wait::Pause;
    case State::Closed:
        return SkipAndHold::Wait::Closed;
    default:
        return SkipAndHold::Wait::Nothing;
    }
}

const char *stopKindName(ReadingStop::Kind kind)
{
    switch (kind) {
    case ReadingStop::Kind::Message:
        return "message";
    case ReadingStop::Kind::Pause:
        return "pause";
    case ReadingStop::Kind::ChapterEnd:
        return "chapter-end";
    case ReadingStop::Kind::ClosingPanel:
        return "closing-panel";
    }
    return "stop";
}
