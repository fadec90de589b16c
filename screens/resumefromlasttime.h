#pragma once

#include "engine/readingobserver.h"

#include <optional>

class GoingBack;
class HistoryPanel;
class MessageAnnouncer;
class QLabel;
class ReadingEngine;
struct Program;

// End: on to the message where the reader stopped when this chapter was
// last left in the middle, as the read marks keep it. The chapter's first
// message shows the hint "End: 前回の続きへ" while there is such a place
// ahead, and the screen reader hears it with the message.
class ResumeFromLastTime : public ReadingObserver {
public:
    ResumeFromLastTime(Program &program, ReadingEngine &engine, MessageAnnouncer &announcer, QLabel &hint,
        HistoryPanel &historyPanel, GoingBack &goingBack);
    ~ResumeFromLastTime() override;

    QLabel &hint() { return m_hint; }
    // Goes to the place as going back in the history goes, the history
    // holding what came before it. False when there is no such place ahead.
    bool goOnFromLastTime();

    void chapterOpened(int chapter, const QString &file) override;
    void lineCarriedOut(const CarriedOutLine &line) override;
    void stopped(const ReadingStop &stop) override;

private:
    // The rule for the hint: at the chapter's first message stop, before
    // the place, and not while skipping.
    bool hintGoesWith(int line) const;

    Program &m_program;
    ReadingEngine &m_engine;
    MessageAnnouncer &m_announcer;
    QLabel &m_hint;
    HistoryPanel &m_historyPanel;
    GoingBack &m_goingBack;
    // Where End takes the chapter being read, while the reading is before it.
    std::optional<int> m_resumeLine;
    bool m_firstStopOfChapter { false };
};
