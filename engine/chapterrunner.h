#pragma once

#include "story/scenariocommand.h"
#include "story/scenariofile.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <QString>

// Where the reading of a chapter stands between two lines: the chapter
// file's position, the lines already read ahead of their turn and the last
// line read.
struct ChapterPlace {
    int16_t chapter { 0 };
    QString path; // the chapter file as opened
    QString file; // relative to the story folder
    int lineNumber { 0 };
    ScenarioCommand lastLine = ScenarioCommand::parse(QString()); // the line carried out last
    ScenarioFile::Position position;
    std::deque<ScenarioCommand> linesAhead;
};

// The chapter file being read: its lines one at a time, each parsed once,
// and the lines up to the next stop read ahead of their turn so that what
// they will show can be prepared while the reader reads.
class ChapterRunner {
public:
    ChapterRunner();
    ~ChapterRunner();

    // Opens the chapter's file in the story folder; faults propagate.
    void open(const QString &storyFolder, int16_t chapter);
    // Closing cannot fail in a way that matters to the reading.
    void close();

    bool hasMoreLines() const;
    // The next line of the chapter; lineNumber() and lineText() are then
    // its. The runner keeps it until the next line is taken.
    const ScenarioCommand &nextLine();
    // Reads the lines up to and including the next stop (at most a few
    // dozen) ahead of their turn; the lines read ahead, the next one first.
    const std::deque<ScenarioCommand> &readAhead();

    int chapter() const { return m_chapter; }
    const QString &file() const { return m_file; }
    int lineNumber() const { return m_lineNumber; }
    const QString &lineText() const { return m_current.line(); }

    ChapterPlace place() const;
    // Opens the file again at a place taken before.
    void resumeAt(const ChapterPlace &place);

    // Whether the chapter's file as it is now stops at the line, and, when
    // asRead is given, still holds that text there.
    static bool stopsAt(const QString &storyFolder, int16_t chapter, int line, const QString &asRead = {});
    // The same, reading the file from a place taken before the line.
    static bool stopsAt(const ChapterPlace &from, int line, const QString &asRead = {});
    // The stopping line of the chapter's file as it is now that reads
    // asRead, the one nearest to line: where a stop read there has gone to
    // when lines were added or taken out before it. Nothing when no stop
    // reads so (it was edited or taken out) or the file cannot be read.
    static std::optional<int> nearestStopAs(
        const QString &storyFolder, int16_t chapter, int line, const QString &asRead);

private:
    std::unique_ptr<ScenarioFile> m_scenario;
    // Lines read from the chapter file before their turn, the next one
    // first; they follow the last line read from the file.
    std::deque<ScenarioCommand> m_linesAhead;
    int m_chapter { 0 };
    QString m_file;
    int m_lineNumber { 0 };
    ScenarioCommand m_current = ScenarioCommand::parse(QString()); // the line taken last
};
