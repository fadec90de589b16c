#pragma once

#include "engine/readingobserver.h"

#include <QString>
#include <QStringList>
#include <vector>

// What the reader has read since the reading began: every message typed
// out, waiting or not, with its speaker and lines as shown, and the caption
// of each chapter where it began. Text only, so that a whole story's history
// stays small.
class TextHistory : public ReadingObserver {
public:
    struct Entry {
        enum class Kind { ChapterCaption, Message };

        Kind kind { Kind::Message };
        int chapter { 0 };
        // Counts the chapters opened in this reading, from 1, so that the
        // chapter being read is told apart from an earlier reading of it.
        int chapterOpening { 0 };
        int line { 0 }; // a message's line in the chapter file
        // The line of the stop at which the message was on the screen (the
        // message itself, or the stop that ended its advance); 0 while it is
        // not known, and for a message whose advance ran into the chapter's end.
        int stopLine { 0 };
        // The stop's line as the chapter file held it when the stop was
        // reached, so that going back can tell whether the file still stops
        // there with the same line.
        QString stopLineText;
        bool waits { false };
        QString speaker; // a caption's text for a chapter caption
        QStringList lines;
    };

    const std::vector<Entry> &entries() const;
    bool isEmpty() const { return m_entries.empty(); }

    // Whether the reading can go back to the stop of an entry: a message of
    // the chapter being read whose stop has been reached. The chapters before
    // have written the store at their ends and cannot be read again here.
    bool canGoBackTo(size_t index) const;
    // Forgets what came after the stop of an entry, which the reading has
    // gone back to and will show again; lineNow, when given, is the line
    // that stop has come to stand at in the chapter's file as it is now.
    void goBackTo(size_t index, int lineNow = 0);
    // Forgets the messages of the chapter being read, which the reading is
    // about to carry out again from its first line; its caption stays.
    void rewindToChapterStart();
    // Counts the times entries were forgotten; while it stays the same, the
    // history has only grown at its end.
    int rewinds() const { return m_rewinds; }

    // The text of a message for the clipboard: the speaker on its own line
    // when there is one, then the lines.
    static QString plainText(const QString &speaker, const QStringList &lines);
    // The last message shown, as plain text; empty before the first.
    QString lastMessageText() const;
    // The bytes that the entries' texts take, for a look at what a long
    // reading costs.
    size_t textBytes() const;

    void chapterOpened(int chapter, const QString &file) override;
    void messageShown(const ShownMessage &message) override;
    // Kept as written until the history is read: a replay back to where the
    // reader stopped passes thousands, and most are never looked at.
    void messagePassed(const PassedMessage &message) override;
    void stopped(const ReadingStop &stop) override;

private:
    // A passed message's entry, whose speaker and lines are still to be
    // worked out from its text.
    struct Unwritten {
        size_t index { 0 };
        PassedMessage message;
    };
    Entry &addMessage(int chapter, int line, bool waits);
    void writeOut() const;

    // Written out on the first read after messages were passed; every
    // read sees the same entries as if each had been shown.
    mutable std::vector<Entry> m_entries;
    mutable std::vector<Unwritten> m_unwritten;
    int m_chapterOpenings { 0 };
    int m_rewinds { 0 };
    // Messages from here on wait for the stop that ends their advance.
    size_t m_firstWithoutStop { 0 };
};
