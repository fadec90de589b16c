#include "tools/storyboard/storyboard.h"

#include "harness/answeringdialogs.h"
#include "harness/headlessprogram.h"
#include "harness/storydriver.h"
#include "os/regularfile.h"
#include "screens/readingcomforts.h"
#include "screens/readingwindow.h"
#include "settings/settingsroutines.h"
#include "stage/stage.h"
#include "story/chapters.h"
#include "story/scenariocommand.h"
#include "tools/storyboard/contactsheet.h"
#include "tools/storyboard/pngwriter.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryFile>

namespace {

// Whether a file name is one the storyboard gives a stop's picture:
// stop-0001.png, and past 9999 stops stop-10000.png.
bool isStopPictureName(const QString &name)
{
    static const QRegularExpression form(QStringLiteral("^stop-[0-9]{4,}\\.png$"));
    return form.match(name).hasMatch();
}

// Removes the pictures of the storyboard written into the folder before, as
// its transcript names them, and nothing else: a file of the user's beside
// them stays, whatever its name. A line that does not parse, the end of a
// run that was killed, names nothing.
void removeEarlierStopPictures(QDir &out)
{
    QByteArray transcript;
    if (readRegularFile(out.filePath(QStringLiteral("transcript.jsonl")), kLargestTextFileBytes, transcript)
        != FileOpening::Opened)
        return;
    for (const QByteArray &line : transcript.split('\n')) {
        const QString image = QJsonDocument::fromJson(line).object().value(QStringLiteral("image")).toString();
        if (isStopPictureName(image))
            out.remove(image);
    }
}

// index.html from its head, the figures written so far and its end. The
// figures are copied a piece at a time: a long story's sheet is never held
// in memory whole.
bool writeSheet(const QString &path, const QByteArray &head, QIODevice &figures, const QByteArray &end)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(head) != head.size() || !figures.seek(0))
        return false;
    while (!figures.atEnd()) {
        const QByteArray piece = figures.read(64 * 1024);
        if (piece.isEmpty() || file.write(piece) != piece.size())
            return false;
    }
    return file.write(end) == end.size() && file.commit();
}

// One run: the reading window with its engine, driven from stop to stop the
// way a reader drives it, and what the engine tells of each line.
class Run : public ReadingObserver {
public:
    Run(const StoryboardOptions &options, std::function<void(const StoryStop &, ReadingWindow &)> onStop)
        : m_options(options)
        , m_onStop(std::move(onStop))
        , m_tool(options.storyFolder, HeadlessProgram::Events::Processed)
        , m_dialogs(m_tool.program, options.heroName)
        , m_pngs(options.encodingThreads, options.pngQuality)
    {
        m_tool.useStageMaskColor();
        ReaderSettings &settings = m_tool.settings();
        resetSettings(settings);
        if (options.chapter) {
            // A chapter on its own is a replay from the chapter select, but
            // the prologue only opens as a new game does.
            settings.currentChapter = int16_t(*options.chapter);
            settings.replaying = *options.chapter > 0 ? 1 : 0;
        }
        // The reading window, but with its dialogs answered at once: the
        // name question with the name asked for, the reader settings closed
        // unchanged.
        m_window = std::make_unique<ReadingWindow>(m_tool.program, nullptr, &m_dialogs);
        // The run goes on from every stop at once, and the encoders keep
        // the cores busy: decoding ahead would only compete with them.
        m_window->stage().setDecodingAhead(false);
        m_window->engine().addObserver(*this);
        // Nothing reads the history back; kept, it would grow with the story.
        m_window->comforts().keepNoHistory();
    }

    StoryboardResult play();

    void lineCarriedOut(const CarriedOutLine &line) override
    {
        if (line.command.drawsOnStage())
            m_pictures.push_back({ line.line, line.command.line() });
        if (line.command.kind() == ScenarioCommand::Kind::ChapterCaption)
            m_captions.push_back({ line.line, chapters::caption(m_tool.settings().currentChapter) });
        else if (line.command.kind() == ScenarioCommand::Kind::HideChapterCaption)
            m_captions.push_back({ line.line, QString() });
    }
    void soundPlayed(const QString &path, SoundMode mode) override
    {
        m_sounds.push_back({ m_tool.relativePath(path), mode });
    }

private:
    // Records the stop the window is at; false when the run cannot go on.
    bool stop(const ReadingStop &place);

    const StoryboardOptions &m_options;
    std::function<void(const StoryStop &, ReadingWindow &)> m_onStop;
    HeadlessProgram m_tool;
    AnsweringDialogs m_dialogs;
    std::unique_ptr<ReadingWindow> m_window;
    std::unique_ptr<QFile> m_transcript;
    // The contact sheet's figures as the stops come; index.html is made of
    // them at the end, when the number of stops for its head is known.
    std::unique_ptr<QTemporaryFile> m_figures;
    PngWriter m_pngs;
    std::vector<StoryStop::Sound> m_sounds;
    std::vector<StoryStop::PictureCommand> m_pictures;
    std::vector<StoryStop::Caption> m_captions;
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
    removeEarlierStopPictures(out);
    m_transcript = std::make_unique<QFile>(out.filePath(QStringLiteral("transcript.jsonl")));
    if (!m_transcript->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_result.failure = QStringLiteral("cannot write %1").arg(m_transcript->fileName());
        return m_result;
    }
    m_figures = std::make_unique<QTemporaryFile>(out.filePath(QStringLiteral("index-XXXXXX.part")));
    if (!m_figures->open()) {
        m_result.failure = QStringLiteral("cannot write into %1").arg(m_options.outFolder);
        return m_result;
    }

    ReadingWindow &window = *m_window;
    window.load();
    window.show();
    const StoryDriver::Scope scope
        = m_options.chapter ? StoryDriver::Scope::OneChapter : StoryDriver::Scope::WholeStory;
    StoryDriver(window.engine(), m_tool.timers, scope).run([this](const ReadingStop &place) { return stop(place); });
    if (!m_tool.errors.errors.empty())
        m_result.error = m_tool.errors.errors.front();
    if (!m_pngs.finish() && m_result.failure.isEmpty())
        m_result.failure = QStringLiteral("cannot write %1").arg(m_pngs.failure());

    window.unload();
    if (m_result.error) {
        // The transcript ends where the reader ended, with its report.
        const ScenarioLocation &where = m_result.error->location();
        const QJsonObject record {
            { QStringLiteral("kind"), QStringLiteral("error") },
            { QStringLiteral("file"), where.file },
            { QStringLiteral("line"), where.lineNumber },
            { QStringLiteral("text"), quotedPiece(where.lineText) },
            { QStringLiteral("report"), m_result.error->report() },
        };
        m_transcript->write(QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n');
    }
    m_transcript->close();
    const QString storyFolder = m_tool.program.services.storyFolder;
    if (!writeSheet(out.filePath(QStringLiteral("index.html")), contactSheetHead(m_result.stopCount, storyFolder),
            *m_figures, contactSheetEnd(m_result.error))
        && m_result.failure.isEmpty())
        m_result.failure = QStringLiteral("cannot write %1").arg(out.filePath(QStringLiteral("index.html")));
    return m_result;
}

bool Run::stop(const ReadingStop &place)
{
    StoryStop entry;
    static_cast<ReadingStop &>(entry) = place;
    entry.number = m_result.stopCount + 1;
    entry.image = QStringLiteral("stop-%1.png").arg(entry.number, 4, 10, QLatin1Char('0'));
    entry.sounds = std::exchange(m_sounds, {});
    entry.pictures = std::exchange(m_pictures, {});
    entry.captions = std::exchange(m_captions, {});
    // The sounds are told to the observer above; the recording player's own
    // list would otherwise grow by one entry per sound line.
    m_tool.sound.played.clear();

    // The picture is encoded and written on another core while the reading
    // goes on; a file that could not be written ends the run at the next stop.
    if (!m_pngs.failure().isEmpty()) {
        m_result.failure = QStringLiteral("cannot write %1").arg(m_pngs.failure());
        return false;
    }
    m_pngs.write(m_window->grab().toImage(), QDir(m_options.outFolder).filePath(entry.image));
    const QByteArray record = QJsonDocument(transcriptRecord(entry)).toJson(QJsonDocument::Compact) + '\n';
    if (m_transcript->write(record) != record.size() || !m_transcript->flush()) {
        m_result.failure = QStringLiteral("cannot write %1").arg(m_transcript->fileName());
        return false;
    }
    const QByteArray figure = contactSheetFigure(entry);
    if (m_figures->write(figure) != figure.size()) {
        m_result.failure = QStringLiteral("cannot write %1").arg(m_figures->fileName());
        return false;
    }
    ++m_result.stopCount;
    if (m_onStop)
        m_onStop(entry, *m_window);
    if (m_options.keepStops)
        m_result.stops.push_back(std::move(entry));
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
