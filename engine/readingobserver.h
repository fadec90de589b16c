#pragma once

#include "engine/services.h"
#include "story/scenariocommand.h"

#include <optional>
#include <QString>
#include <QStringList>

// A place where the reading waits, with what the reader sees there.
struct ReadingStop {
    enum class Kind { Message, Pause, ChapterEnd, ClosingPanel };

    Kind kind { Kind::Message };
    int chapter { 0 }; // the chapter whose file was read
    QString file; // the chapter file, relative to the story folder
    int line { 0 }; // the stopping line; at a chapter's end the file's last line
    QString lineText;
    int pauseMilliseconds { 0 }; // for a pause
    std::optional<int> balloonSlot; // the balloon's slot, while it is shown
    QString speaker; // as shown, the hero's name put in
    QStringList lines; // the lines on the text surface, the name put in
    // The last message's own lines as written, the name put in, each quoted
    // in part past the bound of every report (quotedPiece), so that an
    // author can read what the surface cuts off; empty once the message
    // area is cleared.
    QStringList writtenLines;
};

// A line that the engine has carried out without fault.
struct CarriedOutLine {
    const QString &file;
    int line { 0 };
    const ScenarioCommand &command;
};

// A message as the reader saw it typed, the hero's name put in.
struct ShownMessage {
    int chapter { 0 };
    int line { 0 }; // the message's line in the chapter file
    bool waits { false }; // a waiting message (8) rather than one read past (9)
    int balloonSlot { 0 };
    QString speaker;
    QStringList lines; // the message's own lines, not what it was typed over

    // The message of a chapter's line from what the area shows of it alone
    // (message::shownElements).
    static ShownMessage of(int chapter, int line, bool waits, int balloonSlot, QStringList elements);
};

// A message passed silently on the way to a line, as a fast-forward tells
// its witness of it: the message as written and the hero's name of the
// reading. Its text as shown is worked out only when asked for, since a
// replay passes thousands of them.
struct PassedMessage {
    int chapter { 0 };
    int line { 0 };
    bool waits { false };
    ScenarioCommand::Message text;
    QString heroName;

    // The message as a reading that had shown it would have told of it.
    ShownMessage shown() const;
};

// Told of everything the reading engine does. Every call has a default that
// ignores it, so an observer overrides only what it needs.
class ReadingObserver {
public:
    virtual ~ReadingObserver() = default;
    virtual void chapterOpened(int /*chapter*/, const QString & /*file*/) { }
    virtual void lineCarriedOut(const CarriedOutLine & /*line*/) { }
    // Every message typed out, waiting or not; not the ones passed silently
    // on the way to a line.
    virtual void messageShown(const ShownMessage & /*message*/) { }
    // A message passed on the way to a line, told only to a fast-forward's
    // witness; unless overridden, it is heard as if shown.
    virtual void messagePassed(const PassedMessage &message) { messageShown(message.shown()); }
    virtual void soundPlayed(const QString & /*path*/, SoundMode /*mode*/) { }
    virtual void stopped(const ReadingStop & /*stop*/) { }
    // The reading goes on past the stop at the line, silently or not: the
    // message area is cleared and the next line is yet to come. The engine's
    // place (ReadingEngine::place) and the stage are then a point that a
    // replay of the chapter can start from.
    virtual void stopPassed(int /*line*/) { }
};

const char *stopKindName(ReadingStop::Kind kind);
