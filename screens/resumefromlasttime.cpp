#include "screens/resumefromlasttime.h"

#include "engine/readingengine.h"
#include "engine/resumeplace.h"
#include "program/program.h"
#include "screens/goingback.h"
#include "screens/historypanel.h"
#include "settings/readmarks.h"
#include "stage/messageannouncer.h"

#include <QLabel>

namespace {

const QString kHintText = QStringLiteral("End: 前回の続きへ");

} // namespace

ResumeFromLastTime::ResumeFromLastTime(Program &program, ReadingEngine &engine, MessageAnnouncer &announcer,
    QLabel &hint, HistoryPanel &historyPanel, GoingBack &goingBack)
    : m_program(program)
    , m_engine(engine)
    , m_announcer(announcer)
    , m_hint(hint)
    , m_historyPanel(historyPanel)
    , m_goingBack(goingBack)
{
    m_hint.setText(kHintText);
    m_hint.setAccessibleName(kHintText);
    m_hint.setAccessibleDescription(
        QStringLiteral("End goes on from the message where you stopped reading this chapter last time."));
    // The window tells the announcer of a stop before it tells this, so the
    // message at the chapter's first stop asks while that stop is ahead.
    m_announcer.messageHint = [this](int line) { return hintGoesWith(line) ? kHintText : QString(); };
}

ResumeFromLastTime::~ResumeFromLastTime()
{
    m_announcer.messageHint = nullptr;
}

bool ResumeFromLastTime::hintGoesWith(int line) const
{
    return m_firstStopOfChapter && m_resumeLine && line < *m_resumeLine && !m_engine.isSkipping();
}

bool ResumeFromLastTime::goOnFromLastTime()
{
    if (!m_resumeLine || !m_engine.isWaitingForReader() || m_engine.lastStop().line >= *m_resumeLine
        || !m_goingBack.hasChapterStart())
        return false;
    const auto chapter = int16_t(m_engine.lastStop().chapter);
    const int line = *m_resumeLine;
    m_resumeLine.reset();
    m_hint.hide();
    // The file may have changed since the chapter opened.
    if (!m_engine.chapterStopsAt(chapter, line))
        return false;
    m_historyPanel.close();
    // The replay tells the history of every message on the way, so that it
    // holds the chapter up to the place as a reading up to it would.
    TextHistory &history = m_historyPanel.history();
    history.rewindToChapterStart();
    return m_goingBack.replayChapterTo(chapter, line, &history);
}

void ResumeFromLastTime::chapterOpened(int chapter, const QString &)
{
    m_resumeLine.reset();
    m_firstStopOfChapter = true;
    const ReadMarks *marks = m_program.services.readMarks;
    if (const auto place = marks ? marks->place(chapter) : std::nullopt)
        m_resumeLine = resumeLineIn(m_program.services.storyFolder, chapter, *place);
}

void ResumeFromLastTime::lineCarriedOut(const CarriedOutLine &)
{
    // The hint goes with the first message, once the reader reads on.
    if (!m_hint.isHidden())
        m_hint.hide();
}

void ResumeFromLastTime::stopped(const ReadingStop &stop)
{
    const bool message = stop.kind == ReadingStop::Kind::Message;
    // The screen reader has heard the hint with the message already.
    const bool showHint = message && hintGoesWith(stop.line);
    if (message)
        m_firstStopOfChapter = false;
    const bool inChapter = message || stop.kind == ReadingStop::Kind::Pause;
    if (m_resumeLine && (!inChapter || stop.line >= *m_resumeLine))
        m_resumeLine.reset();
    if (!showHint)
        return;
    m_hint.show();
    m_hint.raise();
}
