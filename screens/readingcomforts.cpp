#include "screens/readingcomforts.h"

#include "platform/clickablelabel.h"
#include "platform/fonts.h"
#include "screens/livestory.h"
#include "screens/program.h"
#include "screens/readingwindow.h"
#include "screens/texthistoryview.h"
#include "stage/messageannouncer.h"
#include "stage/messagewindow.h"
#include "stage/stage.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>

namespace {

constexpr int kPageUp = 33;
constexpr int kUp = 38;
constexpr int kCopyKey = 67; // C

const QString kStopGoneNote = QStringLiteral("ファイルが変わったため、ここからは読み直せません");

} // namespace

ReadingComforts::ReadingComforts(ReadingWindow &window, Program &program)
    : m_window(window)
    , m_program(program)
{
    ReadingEngine &engine = window.engine();
    engine.addObserver(m_history);
    engine.addObserver(*this);

    // The skip mark stands at the top right of the message panel, clear of
    // the name and the text, in the blue of "▼".
    m_skipMark = new QLabel(QStringLiteral("スキップ ▶▶"), &window.content());
    m_skipMark->setObjectName(QStringLiteral("skipMark"));
    m_skipMark->setTextFormat(Qt::PlainText);
    m_skipMark->setGeometry(476, 410, 120, 18);
    m_skipMark->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_skipMark->setFont(fonts::named(fonts::kProportionalGothic, 9, true));
    QPalette palette = m_skipMark->palette();
    palette.setColor(QPalette::WindowText, QColor(33, 94, 218));
    m_skipMark->setPalette(palette);
    m_skipMark->setAttribute(Qt::WA_TranslucentBackground);
    m_skipMark->hide();
    connect(&engine, &ReadingEngine::skippingChanged, m_skipMark, [this](bool skipping) {
        m_skipMark->setVisible(skipping);
        if (skipping)
            m_skipMark->raise();
    });

    m_historyView = new TextHistoryView(m_history, window.content());
    connect(m_historyView, &TextHistoryView::closeRequested, this, [this] { closeHistory(); });
    connect(m_historyView, &TextHistoryView::entryChosen, this, &ReadingComforts::entryChosen);
}

ReadingComforts::~ReadingComforts()
{
    m_window.engine().removeObserver(*this);
    m_window.engine().removeObserver(m_history);
}

void ReadingComforts::keepNoHistory()
{
    m_window.engine().removeObserver(m_history);
}

bool ReadingComforts::isHistoryOpen() const
{
    return !m_historyView->isHidden();
}

bool ReadingComforts::keyDown(int &keyCode, Qt::KeyboardModifiers shift)
{
    if (isHistoryOpen()) {
        // Nothing reaches the story while the history is open.
        m_historyView->handleKey(keyCode);
        keyCode = 0;
        return true;
    }
    if (keyCode == kCopyKey && shift.testFlag(Qt::ControlModifier)) {
        // Ctrl held for a copy is no skipping, until it is let go.
        m_controlSpent = true;
        m_window.engine().setSkipping(false);
        copyMessage();
    } else if (keyCode == kPageUp || keyCode == kUp) {
        openHistory();
    } else if (m_program.live && m_program.live->keyDown(keyCode)) {
        return true;
    } else if (keyCode == kSettingsKey) {
        keyCode = 0;
        m_window.stageClicked();
        return true;
    } else {
        return false;
    }
    keyCode = 0;
    return true;
}

void ReadingComforts::controlKey(bool held)
{
    if (!held)
        m_controlSpent = false;
    if (held && (isHistoryOpen() || m_controlSpent))
        return;
    m_window.engine().setSkipping(held);
}

bool ReadingComforts::wheelTurned(int delta)
{
    if (isHistoryOpen() || delta <= 0 || !m_window.engine().isWaitingForReader())
        return false;
    openHistory();
    return true;
}

void ReadingComforts::openHistory()
{
    if (isHistoryOpen() || !m_window.engine().isWaitingForReader())
        return;
    m_window.engine().setHeld(true);
    m_historyView->open();
}

void ReadingComforts::closeHistory()
{
    closeHistory(MessageAnnouncer::Waiting::Message);
}

void ReadingComforts::closeHistory(MessageAnnouncer::Waiting waiting)
{
    if (!isHistoryOpen())
        return;
    m_historyView->hide();
    m_window.announcer().focusAgain(waiting);
    m_window.engine().setHeld(false);
}

bool ReadingComforts::isCurrentStop(size_t index) const
{
    const TextHistory::Entry &entry = m_history.entries()[index];
    return entry.stopLine == m_window.engine().lastStop().line;
}

void ReadingComforts::entryChosen(size_t index)
{
    if (!m_history.canGoBackTo(index) || isCurrentStop(index))
        closeHistory();
    else if (!goBackTo(index))
        m_historyView->showNote(kStopGoneNote);
}

bool ReadingComforts::goBackTo(size_t index)
{
    if (!m_history.canGoBackTo(index) || !m_chapterStart.isCaptured())
        return false;
    const TextHistory::Entry entry = m_history.entries()[index];
    // Checked before anything moves: the chapter is carried out again from
    // its file as it is now.
    if (!m_window.engine().chapterStopsAt(int16_t(entry.chapter), entry.stopLine))
        return false;
    // The message gone back to is told of at its stop, not the one left.
    closeHistory(MessageAnnouncer::Waiting::Nothing);
    m_history.goBackTo(index);
    return replayChapterTo(int16_t(entry.chapter), entry.stopLine);
}

bool ReadingComforts::replayChapterTo(int16_t chapter, int line)
{
    if (!m_chapterStart.isCaptured())
        return false;
    closeHistory(MessageAnnouncer::Waiting::Nothing);
    ReadingEngine &engine = m_window.engine();
    engine.setSkipping(false);
    m_chapterStart.restore(m_program.programState, m_window.stage(), m_window.messageWindow());
    m_window.messageWindow().closingPanel().hide();
    // The chapter is carried out again out of sight; the window shows the
    // stop in one paint at the end.
    m_window.setUpdatesEnabled(false);
    m_window.stage().setCompositionDeferred(true);
    m_window.messageWindow().setTypingDeferred(true);
    engine.fastForward(chapter, line, ReadingEngine::FastForward::ReturnToStop);
    m_window.messageWindow().setTypingDeferred(false);
    m_window.stage().setCompositionDeferred(false);
    m_window.setUpdatesEnabled(true);
    m_window.update();
    return true;
}

void ReadingComforts::copyMessage()
{
    const QString text = m_history.lastMessageText();
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

void ReadingComforts::chapterOpened(int, const QString &)
{
    m_chapterStart.capture(m_program.programState, m_window.stage(), m_window.messageWindow());
}

void ReadingComforts::messageShown(const ShownMessage &message)
{
    if (m_program.messagesToClipboard)
        QGuiApplication::clipboard()->setText(TextHistory::plainText(message.speaker, message.lines));
}
