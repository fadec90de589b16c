#include "tools/storyboard/chaptertrace.h"

#include "platform/int16.h"
#include "platform/storypath.h"
#include "screens/heronamedialog.h"
#include "screens/readingwindow.h"

#include <QDir>

namespace {

const QChar kHeroMark(0xFF20); // "＠"

bool isStageCommand(QChar key)
{
    return key == u'A' || key == u'B' || (key >= u'3' && key <= u'7');
}

} // namespace

ChapterTrace::ChapterTrace(ReadingWindow &pauseProbe, QString heroName, QString answer)
    : m_pauseProbe(pauseProbe)
    , m_heroName(std::move(heroName))
    , m_answer(std::move(answer))
    , m_scenario(std::make_unique<ScenarioFile>())
{
}

ChapterTrace::~ChapterTrace() = default;

void ChapterTrace::open(const QString &storyFolder, int chapter)
{
    m_chapter = chapter;
    const QString path = resolveStoryPath(storyFolder, QStringLiteral("dat/r") + int16::twoDigits(chapter));
    m_file = QDir(storyFolder).relativeFilePath(path);
    m_line = 0;
    m_lineText.clear();
    m_scenario->close();
    try {
        m_scenario->open(path);
    } catch (const RuntimeError &) {
        // The reading window reports the missing file itself.
    }
}

bool ChapterTrace::readAdvance(StoryStop::Kind kind)
{
    // Every advance begins with an empty text surface.
    m_shown.clear();
    const bool toEnd = kind == StoryStop::Kind::ChapterEnd || kind == StoryStop::Kind::ClosingPanel;
    while (m_scenario->isOpen() && !m_scenario->atEnd()) {
        const QString line = m_scenario->readLine();
        m_line = m_scenario->lineNumber();
        m_lineText = line;
        follow(line);
        if (line.isEmpty())
            continue;
        const QChar key = line.front();
        bool stops = key == u'8';
        if (key == u'0') {
            // The reading window ran this line without fault before it
            // stopped, so a fault here means the trace is out of step.
            try {
                stops = m_pauseProbe.ExecuteLine(line);
            } catch (const RuntimeError &) {
                return false;
            }
            m_pauseProbe.tm_Wait().setEnabled(false);
        }
        if (stops)
            return !toEnd && (key == u'8') == (kind == StoryStop::Kind::Message);
    }
    return toEnd;
}

// Keeps what the line changed that the stop's record tells: the stage
// commands, the text surface and the hero's name.
void ChapterTrace::follow(const QString &line)
{
    if (line.isEmpty())
        return;
    const QChar key = line.front();
    if (isStageCommand(key))
        m_pictures.push_back({ m_line, line });
    if (key == u'A') {
        m_shown.clear();
    } else if (key == u'C') {
        m_heroName = HeroNameDialog::nameFor(m_answer);
    } else if (key == u'8' || key == u'9') {
        // A message is drawn over what the surface holds, from the top-left,
        // cell by cell: a shorter line leaves the end of a longer one.
        QStringList elements = line.mid(4).split(u',');
        for (QString &element : elements)
            element.replace(kHeroMark, m_heroName);
        for (qsizetype i = 1; i < elements.size(); ++i) {
            while (m_shown.size() < i)
                m_shown.append(QString());
            QString &shown = m_shown[i - 1];
            shown = elements[i] + shown.mid(elements[i].size());
        }
    }
}
