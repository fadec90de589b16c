#include "screens/livestory.h"

#include "engine/readingengine.h"
#include "engine/stopmatching.h"
#include "engine/warppoint.h"
#include "os/livechannel.h"
#include "program/program.h"
#include "screens/readingcomforts.h"
#include "screens/readingwindow.h"
#include "screens/storyfaultwindow.h"
#include "settings/storystore.h"
#include "story/chapters.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <utility>

namespace {

StopText textOf(const ReadingStop &stop)
{
    return { stop.chapter, QString::fromLatin1(stopKindName(stop.kind)), stop.speaker, stop.lines };
}

bool isChapterFileOrFolder(const QString &path)
{
    const QFileInfo info(path);
    const QString folder = info.isDir() ? info.fileName() : info.dir().dirName();
    return folder.compare(QLatin1String("dat"), Qt::CaseInsensitive) == 0;
}

bool isInChapter(const ReadingStop &stop)
{
    return stop.kind == ReadingStop::Kind::Message || stop.kind == ReadingStop::Kind::Pause;
}

} // namespace

LiveStory::LiveStory(Program &program, ChapterDryRuns &dryRuns)
    : m_program(program)
    , m_dryRuns(dryRuns)
    , m_faultWindow(std::make_unique<StoryFaultWindow>(program.windowedZoom))
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    connect(&m_settle, &QTimer::timeout, this, [this] { reload(); });
    const auto changed = [this](const QString &path) {
        // A file renamed over another is a new file: it is watched anew.
        watchFiles();
        // The checkpoints of a replay hold the pictures drawn before them;
        // whether they still hold after a chapter file's change, they tell
        // from its bytes.
        if (!isChapterFileOrFolder(path)) {
            m_dryRuns.forget();
            if (m_window)
                m_window->comforts().goingBack().forgetCheckpoints();
        }
        m_settle.start();
    };
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, changed);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, changed);
    watchFiles();
}

LiveStory::~LiveStory()
{
    if (m_window)
        detach(*m_window);
}

void LiveStory::attach(ReadingWindow &window)
{
    if (m_window)
        detach(*m_window);
    m_window = &window;
    window.engine().addObserver(*this);
}

void LiveStory::detach(ReadingWindow &window)
{
    if (m_window != &window)
        return;
    window.engine().removeObserver(*this);
    m_window = nullptr;
    m_stop.reset();
    m_chapter = -1;
    m_faulted = false;
    m_reloadOwed = false;
    m_warpOwed.reset();
}

bool LiveStory::keyDown(int &keyCode)
{
    if (keyCode != kReloadKey)
        return false;
    keyCode = 0;
    reload();
    return true;
}

bool LiveStory::listen()
{
    const QString name = liveChannelNameFor(m_program.services.storyFolder);
    m_channel = std::make_unique<QLocalServer>();
    // Only the same user may ask the reading to move.
    m_channel->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket left behind by a reading that crashed would refuse the name.
    if (!m_channel->listen(name)) {
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(200))
            return false; // another live reading of the story has it
        QLocalServer::removeServer(name);
        if (!m_channel->listen(name))
            return false;
    }
    connect(m_channel.get(), &QLocalServer::newConnection, this, &LiveStory::readRequests);
    return true;
}

void LiveStory::readRequests()
{
    while (QLocalSocket *socket = m_channel->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            while (socket->canReadLine()) {
                const std::optional<QString> place = livechannel::warpPlaceOf(socket->readLine());
                if (!place)
                    continue;
                QString refusal;
                warpTo(*place, &refusal);
                socket->write(livechannel::answer(refusal));
            }
        });
    }
}

void LiveStory::watchFiles()
{
    const QDir story(m_program.services.storyFolder);
    QStringList paths { story.path() };
    if (QFileInfo(story.filePath(QStringLiteral("profile.txt"))).isFile())
        paths << story.filePath(QStringLiteral("profile.txt"));
    // The folders in any letter case, as the reader finds them.
    for (const QFileInfo &folder : story.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString name = folder.fileName().toLower();
        if (name != QLatin1String("dat") && name != QLatin1String("img") && name != QLatin1String("snd"))
            continue;
        paths << folder.filePath();
        for (const QFileInfo &file : QDir(folder.filePath()).entryInfoList(QDir::Files))
            paths << file.filePath();
    }
    const QStringList watched = m_watcher.files() + m_watcher.directories();
    QStringList added;
    for (const QString &path : paths) {
        if (!watched.contains(path))
            added << path;
    }
    if (!added.isEmpty())
        m_watcher.addPaths(added);
}

void LiveStory::chapterOpened(int chapter, const QString &)
{
    learnChapter(chapter);
}

void LiveStory::stopped(const ReadingStop &stop)
{
    m_stop = stop;
    // A chapter reached by a warp opened silently, unseen by chapterOpened.
    if (isInChapter(stop) && stop.chapter != m_chapter)
        learnChapter(stop.chapter);
    // What was asked while the reading was held up is done from the
    // event loop, once the engine has finished stopping here.
    if (m_warpOwed) {
        QTimer::singleShot(0, this, [this] {
            if (const std::optional<QString> place = std::exchange(m_warpOwed, std::nullopt))
                warpTo(*place);
        });
    } else if (m_reloadOwed) {
        m_settle.start();
    }
}

void LiveStory::learnChapter(int chapter)
{
    m_chapter = chapter;
    ChapterDryRun run
        = m_dryRuns.run(m_program.services.storyFolder, chapter, m_program.programState.settings.heroName);
    m_stops = std::move(run.stops);
}

std::optional<ReadingStop> LiveStory::placeOfReading() const
{
    const ReadingEngine &engine = m_window->engine();
    switch (engine.state()) {
    case ReadingEngine::State::WaitingForReader:
    case ReadingEngine::State::TimedWait:
        if (m_stop && isInChapter(*m_stop))
            return m_stop;
        return std::nullopt;
    case ReadingEngine::State::Running:
        if (!m_faulted && engine.isBetweenSteps()) {
            // The message being typed is the stop the reading is at; any
            // other line is placed after the stop before it.
            const ReadingEngine::Place place = engine.place();
            ReadingStop here;
            here.chapter = place.chapter;
            here.file = place.file;
            here.line = place.lineNumber;
            return here;
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

bool LiveStory::isHeldUp() const
{
    // After a fault the advance that met it has ended.
    return m_window && !m_faulted && m_window->engine().state() == ReadingEngine::State::Running
        && !m_window->engine().isBetweenSteps();
}

int LiveStory::targetLine(const std::optional<ReadingStop> &from, const std::vector<ReadingStop> &newStops) const
{
    // Where the reading is among the stops of the text it was read from;
    // a stop the last reading did not know is placed by its line.
    if (!from)
        return newStops.front().line;
    size_t current = 0;
    bool known = false;
    for (size_t i = 0; i < m_stops.size(); ++i) {
        if (m_stops[i].line <= from->line) {
            current = i;
            known = true;
        }
    }
    if (!known)
        return newStops.front().line;
    std::vector<StopText> before;
    std::vector<StopText> after;
    for (const ReadingStop &stop : m_stops)
        before.push_back(textOf(stop));
    for (const ReadingStop &stop : newStops)
        after.push_back(textOf(stop));
    std::vector<std::optional<size_t>> pairedWith(m_stops.size());
    for (const StopPair &pair : pairStops(before, after)) {
        if (pair.kind == StopPair::Kind::Same || pair.kind == StopPair::Kind::Changed)
            pairedWith[pair.before] = pair.after;
    }
    // The stop itself, else the nearest earlier one that is still there.
    for (size_t i = current + 1; i-- > 0;) {
        if (pairedWith[i])
            return newStops[*pairedWith[i]].line;
    }
    return newStops.front().line;
}

void LiveStory::FaultReporter::report(const RuntimeError &error)
{
    m_live.m_faulted = true;
    m_live.m_faultWindow->showFault(StoryFault::of(error, m_live.m_program.services.storyFolder).report());
}

bool LiveStory::reload()
{
    m_settle.stop();
    m_faultWindow->hide();
    m_reloadOwed = false;
    if (isHeldUp()) {
        m_reloadOwed = true;
        emit reloadDone(false);
        return false;
    }
    bool moved = false;
    const std::optional<ReadingStop> at = m_window ? placeOfReading() : std::nullopt;
    // After a fault the reading is back at its stop, or, when the fault
    // came before the chapter's first stop, at the first stop of the fixed text.
    if (m_window && (at || (m_faulted && m_chapter >= 0))) {
        const int chapter = m_faulted ? m_chapter : at->chapter;
        const std::optional<ReadingStop> from = at && at->chapter == chapter ? at : std::nullopt;
        ChapterDryRun run
            = m_dryRuns.run(m_program.services.storyFolder, chapter, m_program.programState.settings.heroName);
        if (run.fault) {
            m_faultWindow->showFault(run.fault->report());
        } else if (run.stops.empty()) {
            m_faultWindow->showNoStopLeft(chapters::fileName(int16_t(chapter)));
        } else {
            const int line = targetLine(from, run.stops);
            m_chapter = chapter;
            m_stops = std::move(run.stops);
            moved = m_window->comforts().goingBack().replayChapterTo(int16_t(chapter), line);
            m_faulted = m_faulted && !moved;
        }
    }
    emit reloadDone(moved);
    return moved;
}

bool LiveStory::warpTo(const QString &place, QString *refusal)
{
    const auto refuse = [refusal](const QString &why) {
        if (refusal)
            *refusal = why;
        return false;
    };
    if (!m_window)
        return refuse(
            QStringLiteral("the reader is not reading the story: start a reading (New or Load) and ask again"));
    QString problem;
    const std::optional<WarpPoint> point = WarpPoint::parse(place, m_program.services.storyFolder, &problem);
    if (!point)
        return refuse(problem);
    if (isHeldUp()) {
        m_warpOwed = place;
        return false;
    }
    m_faultWindow->hide();
    const ChapterDryRun run
        = m_dryRuns.run(m_program.services.storyFolder, point->chapter, m_program.programState.settings.heroName);
    if (run.fault && run.fault->line <= point->line) {
        m_faultWindow->showFault(run.fault->report());
        return refuse(
            QStringLiteral("the chapter cannot be read to the line: %1").arg(run.fault->report().section(u'\n', 0, 0)));
    }
    // A line past the chapter's last stop would read on into its end,
    // which writes the progress.
    if (std::none_of(
            run.stops.begin(), run.stops.end(), [&point](const ReadingStop &stop) { return stop.line >= point->line; }))
        return refuse(QStringLiteral("%1 is past the chapter's last message or pause").arg(place));
    ReadingComforts &comforts = m_window->comforts();
    // At a chapter's end the reading has already moved on to the next.
    m_program.programState.settings.currentChapter = point->chapter;
    // The chapter last opened is the one whose start going back holds;
    // another starts from the window as it is now.
    if (m_chapter != point->chapter)
        comforts.chapterOpened(point->chapter, {});
    m_chapter = point->chapter;
    m_stops = run.stops;
    const bool moved = comforts.goingBack().replayChapterTo(point->chapter, point->line);
    m_faulted = m_faulted && !moved;
    return moved || refuse(QStringLiteral("the reading cannot go back in this chapter"));
}
