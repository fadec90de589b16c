#pragma once

#include "platform/scenariofile.h"
#include "tools/storyboard/storyboard.h"

#include <memory>
#include <QString>
#include <QStringList>

class ReadingWindow;

// Follows the reading window through a chapter file, a second reader of the
// same file with the same line reader. The window says that it stopped; the
// trace says at which line, and what the lines of that advance put on the
// stage and the text surface. Whether a pause line stops is asked of a
// reading window of its own, so that the rule is the reader's alone.
class ChapterTrace {
public:
    // pauseProbe is a reading window that is never shown; only pause lines
    // are run in it. heroName is the name the messages show until a name
    // question; answer is the name given to every question.
    ChapterTrace(ReadingWindow &pauseProbe, QString heroName, QString answer);
    ~ChapterTrace();

    // Opens the chapter's file as the reading window opens it.
    void open(const QString &storyFolder, int chapter);

    // Reads the lines of one advance, up to the line that stopped it (a
    // message or a pause as kind says) or to the end of the file. Returns
    // false when the file holds no such stop: the trace has lost its place.
    bool readAdvance(StoryStop::Kind kind);

    int chapter() const { return m_chapter; }
    const QString &file() const { return m_file; }
    int line() const { return m_line; }
    const QString &lineText() const { return m_lineText; }
    const QStringList &shownLines() const { return m_shown; }
    std::vector<StoryStop::PictureCommand> takePictures() { return std::exchange(m_pictures, {}); }

private:
    void follow(const QString &line);

    ReadingWindow &m_pauseProbe;
    QString m_heroName;
    QString m_answer;
    std::unique_ptr<ScenarioFile> m_scenario;
    int m_chapter { 0 };
    QString m_file;
    int m_line { 0 };
    QString m_lineText;
    QStringList m_shown;
    std::vector<StoryStop::PictureCommand> m_pictures;
};
