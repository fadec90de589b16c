#include "screens/readingcomforts.h"

#include "engine/readingengine.h"
#include "forms/formwindow.h"
#include "program/program.h"
#include "screens/cornerlabel.h"

#include <QLabel>

namespace {

using formskeys::kPageUp;
using formskeys::kUp;
constexpr int kCopyKey = 67; // C

} // namespace

ReadingComforts::ReadingComforts(Program &program, const Parts &parts)
    : m_engine(parts.engine)
    , m_openSettings(parts.openSettings)
    , m_liveKey(parts.liveKey)
    , m_skipMark(makeCornerLabel(QStringLiteral("skipMark"), parts.content))
    , m_resumeHint(makeCornerLabel(QStringLiteral("resumeHint"), parts.content))
    , m_historyPanel(parts.engine, parts.announcer, parts.content)
    , m_copy(m_historyPanel.history(), program.messagesToClipboard)
    , m_goingBack(program, parts.engine, parts.stage, parts.messageWindow, parts.window, m_historyPanel, m_copy)
    , m_skipping(parts.engine, *m_skipMark, parts.announcer, [this] { m_resumeHint->hide(); })
    , m_resume(program, parts.engine, parts.announcer, *m_resumeHint, m_historyPanel, m_goingBack)
{
    // In this order: at a chapter's opening the going back takes its start
    // before End looks for its place, and at a stop the skip kind is taken
    // before End decides on its hint.
    m_engine.addObserver(m_skipping);
    m_engine.addObserver(m_goingBack);
    m_engine.addObserver(m_resume);
    m_engine.addObserver(m_copy);
}

ReadingComforts::~ReadingComforts()
{
    m_engine.removeObserver(m_copy);
    m_engine.removeObserver(m_resume);
    m_engine.removeObserver(m_goingBack);
    m_engine.removeObserver(m_skipping);
}

void ReadingComforts::keepNoHistory()
{
    m_historyPanel.recordNothing();
    m_goingBack.keepNoCheckpoints();
}

bool ReadingComforts::keyDown(int &keyCode, Qt::KeyboardModifiers shift)
{
    if (m_historyPanel.isOpen()) {
        // Nothing reaches the story while the history is open.
        m_historyPanel.takeKey(keyCode);
        keyCode = 0;
        return true;
    }
    if (keyCode == kCopyKey && shift.testFlag(Qt::ControlModifier)) {
        // Ctrl held for a copy is no skipping, until it is let go.
        m_skipping.spendControl();
        m_copy.copyLastMessage();
    } else if (keyCode == kPageUp || keyCode == kUp) {
        m_historyPanel.open();
    } else if (keyCode == kResumeKey) {
        m_resume.goOnFromLastTime();
    } else if (m_liveKey && m_liveKey(keyCode)) {
        return true;
    } else if (keyCode == kSettingsKey) {
        keyCode = 0;
        m_openSettings();
        return true;
    } else {
        return false;
    }
    keyCode = 0;
    return true;
}

void ReadingComforts::controlKey(bool held)
{
    m_skipping.controlKey(held, m_historyPanel.isOpen());
}

bool ReadingComforts::wheelTurned(int delta)
{
    return m_historyPanel.wheelTurned(delta);
}

void ReadingComforts::chapterOpened(int chapter, const QString &file)
{
    m_goingBack.chapterOpened(chapter, file);
    m_resume.chapterOpened(chapter, file);
}
