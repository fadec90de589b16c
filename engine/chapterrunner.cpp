/*
 * Walks a chapter file line by line, keeping lines parsed before their turn in a queue. nextLine
 * takes from that queue first and reads the file only when it is empty, so the file's own position
 * can be ahead of the line being carried out. place and resumeAt therefore save and restore the
 * position and the queue together. The static searches leave a runner's state alone: they open a
 * file of their own, or answer from the queue saved in a place.
 */
#include "engine/chapterrunner.h"

#include "story/chapters.h"
#include "story/runtimeerror.h"

#include <cstdlib>
#include <QDir>

ChapterRunner::ChapterRunner()
    : m_scenario(std::make_unique<ScenarioFile>())
{
}

ChapterRunner::~ChapterRunner() = default;

void ChapterRunner::open(const QString &storyFolder, int16_t chapter)
{
    try {
        m_scenario->open(chapters::filePath(storyFolder, chapter));
    } catch (RuntimeError &error) {
        // Named as every fault at a line of the story names its file.
        ScenarioLocation where = error.location();
        where.file = QDir(storyFolder).relativeFilePath(where.file);
        error.setLocation(where);
        // Rethrows the same object, caught by reference, so the caller gets the relative file name
        // set above.
        throw;
    }
    // Reached only when the file opened, so a fault leaves the queue, chapter number and line
    // number as they were.
    m_linesAhead.clear();
    m_chapter = chapter;
    m_file = QDir(storyFolder).relativeFilePath(m_scenario->path());
    m_lineNumber = 0;
    m_current = ScenarioCommand::parse(QString());
}

void ChapterRunner::close()
{
    m_scenario->close();
    m_linesAhead.clear();
}

bool ChapterRunner::hasMoreLines() const
{
    // The queue counts by itself, since reading ahead may have taken the file to its end while
    // lines still wait their turn.
    return !m_linesAhead.empty() || (m_scenario->isOpen() && !m_scenario->atEnd());
}

const ScenarioCommand &ChapterRunner::nextLine()
{
    if (m_linesAhead.empty()) {
        m_current = ScenarioCommand::parse(m_scenario->readLine());
        m_lineNumber = m_scenario->lineNumber();
        return m_current;
    }
    m_current = std::move(m_linesAhead.front());
    m_linesAhead.pop_front();
    m_lineNumber = m_scenario->lineNumber() - int(m_linesAhead.size());
    return m_current;
}

const std::deque<ScenarioCommand> &ChapterRunner::readAhead()
{
    constexpr size_t kMostLines = 32;
    while (m_linesAhead.size() < kMostLines && m_scenario->isOpen() && !m_scenario->atEnd()) {
        m_linesAhead.push_back(ScenarioCommand::parse(m_scenario->readLine()));
        // Stays true if stopsReading throws, so the faulting line is the last one queued by this
        // call.
        bool stops = true;
        try {
            stops = m_linesAhead.back().stopsReading();
        } catch (const RuntimeError &) {
            // The line faults when it is carried out; nothing after it counts.
        }
        if (stops)
            break;
    }
    return m_linesAhead;
}

ChapterPlace ChapterRunner::place() const
{
    ChapterPlace place;
    place.chapter = int16_t(m_chapter);
    place.path = m_scenario->path();
    place.file = m_file;
    place.lineNumber = m_lineNumber;
    place.lastLine = m_current;
    place.position = m_scenario->position();
    place.linesAhead = m_linesAhead;
    return place;
}

void ChapterRunner::resumeAt(const ChapterPlace &place)
{
    m_scenario->open(place.path);
    m_scenario->seek(place.position);
    // The position lies after these lines, so without them the resumed reading would skip them.
    m_linesAhead = place.linesAhead;
    m_chapter = place.chapter;
    m_file = place.file;
    m_lineNumber = place.lineNumber;
    m_current = place.lastLine;
}

namespace {

// Whether a line stops the reading, and reads as it did when given.
bool stopsAs(const ScenarioCommand &command, const QString &asRead)
{
    // stopsReading may throw; the callers catch it and answer false.
    return command.stopsReading() && (asRead.isEmpty() || command.line() == asRead);
}

// Whether the line of an open chapter file, at or after the line read last,
// stops the reading (with the text it had, when given).
bool lineStops(ScenarioFile &file, int line, const QString &asRead)
{
    try {
        // Only the line asked about is decoded.
        while (!file.atEnd()) {
            if (file.lineNumber() + 1 < line) {
                file.skipLine();
                continue;
            }
            const QString text = file.readLine();
            if (file.lineNumber() == line)
                return stopsAs(ScenarioCommand::parse(text), asRead);
        }
    } catch (const RuntimeError &) {
        // A line that faults stops nowhere.
    }
    return false;
}

} // namespace

bool ChapterRunner::stopsAt(const QString &storyFolder, int16_t chapter, int line, const QString &asRead)
{
    if (line <= 0)
        return false;
    ScenarioFile file;
    try {
        file.open(chapters::filePath(storyFolder, chapter));
    } catch (const RuntimeError &) {
        // A file that cannot be read stops nowhere.
        return false;
    }
    return lineStops(file, line, asRead);
}

bool ChapterRunner::stopsAt(const ChapterPlace &from, int line, const QString &asRead)
{
    // The lines read ahead are the ones after the place's line.
    const int firstAhead = from.position.lineNumber - int(from.linesAhead.size()) + 1;
    if (line >= firstAhead && line <= from.position.lineNumber) {
        try {
            return stopsAs(from.linesAhead[size_t(line - firstAhead)], asRead);
        } catch (const RuntimeError &) {
            return false;
        }
    }
    // The search below only goes forward from the position and could not find an earlier line.
    if (line <= from.position.lineNumber)
        return false;
    ScenarioFile file;
    try {
        file.open(from.path);
    } catch (const RuntimeError &) {
        return false;
    }
    file.seek(from.position);
    return lineStops(file, line, asRead);
}

std::optional<int> ChapterRunner::nearestStopAs(
    const QString &storyFolder, int16_t chapter, int line, const QString &asRead)
{
    std::optional<int> found;
    try {
        ScenarioFile file;
        file.open(chapters::filePath(storyFolder, chapter));
        while (!file.atEnd()) {
            const QString text = file.readLine();
            if (text != asRead || !ScenarioCommand::parse(text).stopsReading())
                continue;
            const int at = file.lineNumber();
            if (!found || std::abs(at - line) < std::abs(*found - line))
                found = at;
            // Any later match would be farther away than this one.
            if (at >= line)
                break;
        }
    } catch (const RuntimeError &) {
        return std::nullopt;
    }
    return found;
}
