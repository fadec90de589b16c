#include "tools/storyboard/storyboard.h"

#include "platform/clickablelabel.h"
#include "platform/surfaceview.h"
#include "screens/readingwindow.h"
#include "settings/settingsroutines.h"
#include "stage/messagewindow.h"
#include "tools/common/toolprogram.h"
#include "tools/storyboard/chaptertrace.h"
#include "tools/storyboard/contactsheet.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPixmap>
#include <QSaveFile>

namespace {

constexpr int kEnterKey = 13;

// The balloon's slot from where the window shows it: its left is
// (slot - 1) * 200 + 10 inside the stage's frame.
std::optional<int> balloonSlot(ReadingWindow &form)
{
    QWidget &huki = form.messageWindow().huki();
    if (huki.isHidden())
        return std::nullopt;
    const int left = huki.x() - form.mainView().contentOffset().x();
    return (left - 10) / 200 + 1;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// One run: the reading window with its own runner, driven from stop to
// stop the way a reader drives it, and the trace that names each stop's line.
class Run {
public:
    Run(const StoryboardOptions &options, std::function<void(const StoryStop &, ReadingWindow &)> onStop)
        : m_options(options)
        , m_onStop(std::move(onStop))
        , m_tool(options.storyFolder, ToolProgram::Events::Processed)
    {
        m_tool.modal.heroName = options.heroName;
        ReaderSettings &settings = m_tool.settings();
        ResetSettings(settings);
        if (options.chapter) {
            // A chapter on its own is a replay from the chapter select, but
            // the prologue only opens as a new game does.
            settings.CurrentChapter = int16_t(*options.chapter);
            settings.ReplayMode = *options.chapter > 0 ? 1 : 0;
        }
        m_form = std::make_unique<ReadingWindow>(m_tool.program);
        m_pauseProbe = std::make_unique<ReadingWindow>(m_tool.program);
        m_trace = std::make_unique<ChapterTrace>(*m_pauseProbe, settings.HeroName, options.heroName);
    }

    StoryboardResult play();

private:
    // Records the stop the window is at; false when the run cannot go on.
    bool stop(StoryStop::Kind kind);
    bool failed() const { return !m_result.failure.isEmpty() || m_result.error; }

    const StoryboardOptions &m_options;
    std::function<void(const StoryStop &, ReadingWindow &)> m_onStop;
    ToolProgram m_tool;
    std::unique_ptr<ReadingWindow> m_form;
    std::unique_ptr<ReadingWindow> m_pauseProbe;
    std::unique_ptr<ChapterTrace> m_trace;
    std::unique_ptr<QFile> m_transcript;
    size_t m_soundsSeen { 0 };
    StoryboardResult m_result;
};

StoryboardResult Run::play()
{
    QDir out(m_options.outFolder);
    if (!out.mkpath(QStringLiteral("."))) {
        m_result.failure = QStringLiteral("cannot make the folder %1").arg(m_options.outFolder);
        return m_result;
    }
    // Pictures of an earlier, longer run would otherwise pass for stops of this one.
    for (const QString &old : out.entryList({ QStringLiteral("stop-*.png") }, QDir::Files))
        out.remove(old);
    m_transcript = std::make_unique<QFile>(out.filePath(QStringLiteral("transcript.jsonl")));
    if (!m_transcript->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_result.failure = QStringLiteral("cannot write %1").arg(m_transcript->fileName());
        return m_result;
    }

    ReadingWindow &form = *m_form;
    const QString storyFolder = m_tool.program.services.programFolder;
    form.load();
    form.show();
    m_trace->open(storyFolder, m_tool.settings().CurrentChapter);
    form.tm_Start().fire();

    bool goingOn = true;
    while (goingOn && !failed()) {
        if (!m_tool.errors.errors.empty()) {
            m_result.error = m_tool.errors.errors.front();
            break;
        }
        switch (form.state()) {
        case ReadingWindow::State::WaitingForReader: {
            goingOn = stop(StoryStop::Kind::Message);
            // The reader's Enter, through the window's own key routine.
            int key = kEnterKey;
            if (goingOn)
                form.keyDown(key, Qt::NoModifier);
            break;
        }
        case ReadingWindow::State::TimedWait:
            goingOn = stop(StoryStop::Kind::Pause);
            if (goingOn)
                form.tm_Wait().fire();
            break;
        case ReadingWindow::State::BetweenChapters:
            goingOn = stop(StoryStop::Kind::ChapterEnd) && !m_options.chapter;
            if (goingOn) {
                m_trace->open(storyFolder, m_tool.settings().CurrentChapter);
                form.tm_Next().fire();
            }
            break;
        case ReadingWindow::State::Finished:
            stop(StoryStop::Kind::ClosingPanel);
            goingOn = false;
            break;
        default:
            // Closed (a replay that ends below the progress, which a fresh
            // store never holds) or still running: nothing more to show.
            goingOn = false;
            break;
        }
    }

    form.unload();
    if (m_result.error) {
        // The transcript ends where the reader ended, with its report.
        const ScenarioLocation &where = m_result.error->location();
        const QJsonObject record {
            { QStringLiteral("kind"), QStringLiteral("error") },
            { QStringLiteral("file"), where.file },
            { QStringLiteral("line"), where.lineNumber },
            { QStringLiteral("text"), where.lineText },
            { QStringLiteral("report"), m_result.error->report() },
        };
        m_transcript->write(QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n');
    }
    m_transcript->close();
    const QByteArray sheet = contactSheet(m_result.stops, m_result.error, storyFolder);
    if (!writeFile(out.filePath(QStringLiteral("index.html")), sheet) && m_result.failure.isEmpty())
        m_result.failure = QStringLiteral("cannot write %1").arg(out.filePath(QStringLiteral("index.html")));
    return m_result;
}

bool Run::stop(StoryStop::Kind kind)
{
    ReadingWindow &form = *m_form;
    if (!m_trace->readAdvance(kind)) {
        m_result.failure
            = QStringLiteral("lost the place in %1 after line %2").arg(m_trace->file()).arg(m_trace->line());
        return false;
    }

    StoryStop entry;
    entry.number = int(m_result.stops.size()) + 1;
    entry.image = QStringLiteral("stop-%1.png").arg(entry.number, 4, 10, QLatin1Char('0'));
    entry.chapter = m_trace->chapter();
    entry.file = m_trace->file();
    entry.line = m_trace->line();
    entry.lineText = m_trace->lineText();
    entry.kind = kind;
    if (kind == StoryStop::Kind::Pause)
        entry.pauseMilliseconds = form.tm_Wait().interval();
    entry.balloon = balloonSlot(form);
    entry.speaker = form.messageWindow().msg0().text();
    entry.lines = m_trace->shownLines();
    const auto &played = m_tool.sound.played;
    for (; m_soundsSeen < played.size(); ++m_soundsSeen)
        entry.sounds.push_back({ m_tool.relativePath(played[m_soundsSeen].path), played[m_soundsSeen].mode });
    entry.pictures = m_trace->takePictures();

    const QString imagePath = QDir(m_options.outFolder).filePath(entry.image);
    if (!form.grab().save(imagePath, "PNG")) {
        m_result.failure = QStringLiteral("cannot write %1").arg(imagePath);
        return false;
    }
    const QByteArray record = QJsonDocument(transcriptRecord(entry)).toJson(QJsonDocument::Compact) + '\n';
    if (m_transcript->write(record) != record.size() || !m_transcript->flush()) {
        m_result.failure = QStringLiteral("cannot write %1").arg(m_transcript->fileName());
        return false;
    }
    m_result.stops.push_back(entry);
    if (m_onStop)
        m_onStop(m_result.stops.back(), form);
    return true;
}

} // namespace

Storyboard::Storyboard(StoryboardOptions options)
    : m_options(std::move(options))
{
}

StoryboardResult Storyboard::run()
{
    Run run(m_options, onStop);
    return run.play();
}

const char *stopKindName(StoryStop::Kind kind)
{
    switch (kind) {
    case StoryStop::Kind::Message:
        return "message";
    case StoryStop::Kind::Pause:
        return "pause";
    case StoryStop::Kind::ChapterEnd:
        return "chapter-end";
    case StoryStop::Kind::ClosingPanel:
        return "closing-panel";
    }
    return "stop";
}
