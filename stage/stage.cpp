#include "stage/stage.h"

#include "stage/picturebatch.h"
#include "stage/picturefiles.h"
#include "stage/picturelookahead.h"
#include "stage/transparentdrawing.h"
#include "story/int16.h"
#include "story/runtimeerror.h"
#include "story/scenariocommand.h"
#include "story/storypath.h"

#include <algorithm>
#include <QStringList>

namespace {

const QRect kWholeFrame(0, 0, Stage::kWidth, Stage::kHeight);

} // namespace

Stage::Stage(ProgramState &programState, const TransparentDrawing &transparentDrawing, QString storyFolder,
    SurfaceDisplay &main, Drawing drawing, PictureLoader loader)
    : m_programState(programState)
    , m_transparentDrawing(transparentDrawing)
    , m_storyFolder(std::move(storyFolder))
    , m_main(main)
    , m_drawing(drawing)
    , m_loadPicture(std::move(loader))
    , m_back(QSize(kWidth, kHeight), Qt::black)
    , m_view(QSize(kWidth, kHeight), Qt::white)
    , m_work(QSize(kWidth, kHeight), Qt::black)
{
    // The character buffers start out alike, white, and share that one
    // image until a character table loads a picture into each: most stories
    // fill a few of the 23, and a white image of its own for each of the
    // others was about 6 MiB of every reading's peak.
    m_characterBuffers.front() = std::make_unique<Surface>(QSize(kColumnWidth, kHeight), Qt::white);
    for (auto buffer = m_characterBuffers.begin() + 1; buffer != m_characterBuffers.end(); ++buffer)
        *buffer = std::make_unique<Surface>(*m_characterBuffers.front());
    if (!m_loadPicture) {
        m_lookahead = std::make_unique<PictureLookahead>();
        m_loadPicture = [lookahead = m_lookahead.get()](const QString &path) { return lookahead->load(path); };
    }
}

Stage::~Stage() = default;

void Stage::prepareFor(const std::deque<ScenarioCommand> &comingLines)
{
    if (!m_lookahead || !m_decodingAhead)
        return;
    QStringList paths;
    for (const ScenarioCommand &command : comingLines) {
        for (const PictureFile &file : pictureFilesOf(command))
            paths << storyFile(file);
    }
    m_lookahead->prepare(paths);
}

Surface &Stage::main()
{
    return m_main.surface();
}

void Stage::carryOut(const ScenarioCommand &command)
{
    using Kind = ScenarioCommand::Kind;
    switch (command.kind()) {
    case Kind::ClearScreen:
        clearToBlack();
        return;
    case Kind::Background:
        background(command);
        return;
    case Kind::EventPicture:
        eventPicture(command);
        return;
    case Kind::Character:
        character(command);
        return;
    case Kind::CharacterTable:
        characterTable(command);
        return;
    default:
        return;
    }
}

void Stage::clearToBlack()
{
    dropPendingColumns();
    if (m_drawing == Drawing::LoadOnly)
        return;
    main().setBackColor(Qt::black);
    main().clear();
    m_main.refresh();
}

void Stage::background(const ScenarioCommand &command)
{
    const ScenarioCommand::Background &background = command.background();
    dropPendingColumns();
    if (background.fill != ScenarioCommand::Background::Fill::Picture) {
        if (m_drawing == Drawing::LoadOnly)
            return;
        // Blanking works on the stage only: back keeps the last background,
        // which a later 4 line of 0 or a character's column brings back.
        main().setBackColor(
            background.fill == ScenarioCommand::Background::Fill::Black ? QColor(Qt::black) : QColor(Qt::white));
        main().clear();
        m_main.refresh();
        return;
    }
    m_back.loadPicture(loadPicture(onlyPictureOf(command)));
    if (m_drawing == Drawing::LoadOnly)
        return;
    copyRect(m_back, main(), kWholeFrame);
    m_main.refresh();
}

void Stage::eventPicture(const ScenarioCommand &command)
{
    const ScenarioCommand::EventPicture &picture = command.eventPicture();
    dropPendingColumns();
    if (picture.number == 0) {
        if (m_drawing == Drawing::LoadOnly)
            return;
        copyRect(m_back, main(), kWholeFrame);
        m_main.refresh();
        return;
    }
    m_view.loadPicture(loadPicture(onlyPictureOf(command)));
    if (m_drawing == Drawing::LoadOnly)
        return;
    if (picture.keyed) {
        // The event picture is laid over the background, not over what the
        // stage shows, so the characters on the stage are gone either way.
        copyRect(m_back, m_work, kWholeFrame);
        m_transparentDrawing.drawTransparent(m_work, 0, 0, kWidth, kHeight, m_view.picture());
        copyRect(m_work, main(), kWholeFrame);
    } else {
        copyRect(m_view, main(), kWholeFrame);
    }
    m_main.refresh();
}

void Stage::character(const ScenarioCommand &command)
{
    const ScenarioCommand::Character &character = command.character();
    const int16_t id = character.id;
    const int column = character.column;
    const bool mirrored = character.mirrored;

    // The character's buffer is looked up first: a lookup that fails ends
    // the program, and the stage must then still hold what it showed.
    const Picture *picture = id > 0 ? &characterBufferSlot(characterSlotOf(m_programState, id)).picture() : nullptr;
    if (m_drawing == Drawing::LoadOnly)
        return;
    if (m_compositionDeferred) {
        m_pendingColumns[size_t(column)]
            = PendingColumn { picture ? *picture : Picture(), picture != nullptr, mirrored };
        return;
    }
    composeColumn(column, picture, mirrored);
}

void Stage::composeColumn(int column, const Picture *picture, bool mirrored)
{
    const int x = column * kColumnWidth;
    // The new frame is what the stage shows with the column taken back to
    // the background and the character drawn into it, so that the other two
    // columns keep the characters placed there before. It is composed on the
    // stage's own image rather than in work and copied back whole: the frame
    // would be the same, but work and the stage would then share one image,
    // and the next character would have to copy the whole frame before it
    // could draw. This way the stage takes its own copy at most once, when it
    // still shares the background's pixels, and the characters after that
    // cost only their column. work is left as it is; only a transparent
    // event picture composes there.
    copyRect(m_back, main(), QRect(x, 0, kColumnWidth, kHeight));
    if (picture)
        m_transparentDrawing.drawTransparent(main(), x, 0, mirrored ? -kColumnWidth : kColumnWidth, kHeight, *picture);
    // Only the column can differ from what was last shown; repainting just
    // the column shows the same frame for a third of the work.
    m_main.refresh(QRect(x, 0, kColumnWidth, kHeight));
}

void Stage::setCompositionDeferred(bool deferred)
{
    m_compositionDeferred = deferred;
    m_replayPaths.clear();
    m_replayPictures.clear();
    m_replayTables.clear();
    if (deferred)
        return;
    for (size_t column = 0; column < m_pendingColumns.size(); ++column) {
        if (const std::optional<PendingColumn> &pending = m_pendingColumns[column])
            composeColumn(int(column), pending->drawn ? &pending->picture : nullptr, pending->mirrored);
    }
    dropPendingColumns();
}

void Stage::dropPendingColumns()
{
    for (std::optional<PendingColumn> &pending : m_pendingColumns)
        pending.reset();
}

void Stage::characterTable(const ScenarioCommand &command)
{
    const ScenarioCommand::CharacterTable &table = command.characterTable();
    m_programState.lastCharacterSlot = table.lastSlot;

    // The ids are read in order up to the first that fails, as the table is
    // filled; their pictures are then decoded together, and the table takes
    // them in order, so that the ids and pictures before a fault are in
    // place and the fault raised is the first in the list, as if each
    // picture had been loaded in its turn.
    std::vector<int16_t> ids;
    std::exception_ptr idFault;
    try {
        for (int i = 0; i <= m_programState.lastCharacterSlot; ++i) {
            if (i >= int(m_programState.characterIds.size()))
                throw RuntimeError(ErrorKind::SubscriptOutOfRange,
                    QStringLiteral("the character table holds %1 ids").arg(m_programState.characterIds.size()));
            ids.push_back(table.idAt(size_t(i)));
        }
    } catch (const RuntimeError &) {
        idFault = std::current_exception();
    }
    if (m_compositionDeferred && !idFault) {
        if (const auto held = m_replayTables.find(ids); held != m_replayTables.end()) {
            for (size_t i = 0; i < ids.size(); ++i) {
                m_programState.characterIds[i] = ids[i];
                m_characterBuffers[i]->loadPicture(Picture(held->second[i]));
            }
            return;
        }
    }
    QStringList paths;
    for (const PictureFile &file : pictureFilesOf(command))
        paths << storyFile(file);
    Q_ASSERT(paths.size() == qsizetype(ids.size()));
    // A caller's own loader may keep state; only the plain file loader is
    // known to be safe on several threads.
    std::vector<LoadedPicture> pictures;
    if (m_lookahead && !m_compositionDeferred) {
        pictures = loadPicturesTogether(paths, m_loadPicture);
    } else {
        for (const QString &path : paths) {
            try {
                pictures.push_back({ loadPicture(path), nullptr });
            } catch (const RuntimeError &) {
                pictures.push_back({ Picture(), std::current_exception() });
                break;
            }
        }
    }
    std::vector<Picture> loaded;
    for (size_t i = 0; i < pictures.size(); ++i) {
        m_programState.characterIds[i] = ids[i];
        if (pictures[i].fault)
            std::rethrow_exception(pictures[i].fault);
        if (m_compositionDeferred)
            loaded.push_back(pictures[i].picture);
        m_characterBuffers[i]->loadPicture(std::move(pictures[i].picture));
    }
    if (idFault)
        std::rethrow_exception(idFault);
    if (m_compositionDeferred)
        m_replayTables.emplace(std::move(ids), std::move(loaded));
}

Picture Stage::loadPicture(const QString &path)
{
    // A chapter carried out again out of sight loads the same few pictures
    // over and over; they are decoded once while their files stay the same.
    if (!m_compositionDeferred)
        return m_loadPicture(path);
    if (const auto held = m_replayPictures.constFind(path); held != m_replayPictures.cend())
        return *held;
    // Only a picture that loaded is kept: a file that fails fails again.
    Picture picture = m_rebuildPictures.load(path);
    m_replayPictures.insert(path, picture);
    return picture;
}

QString Stage::storyFile(const PictureFile &file) const
{
    if (!m_compositionDeferred)
        return resolveStoryPath(m_storyFolder, file.path);
    auto resolved = m_replayPaths.find(file.path);
    if (resolved == m_replayPaths.end())
        resolved = m_replayPaths.insert(file.path, resolveStoryPath(m_storyFolder, file.path));
    return *resolved;
}

QString Stage::onlyPictureOf(const ScenarioCommand &command) const
{
    const std::vector<PictureFile> files = pictureFilesOf(command);
    Q_ASSERT(files.size() == 1);
    return storyFile(files.front());
}

Surface &Stage::characterBufferSlot(int slot)
{
    if (slot < 0 || slot >= kCharacterBuffers)
        throw RuntimeError(ErrorKind::SubscriptOutOfRange, QStringLiteral("there is no character buffer %1").arg(slot));
    return *m_characterBuffers[size_t(slot)];
}

int16_t characterSlotOf(const ProgramState &programState, int16_t id)
{
    for (int i = 0; i <= programState.lastCharacterSlot; ++i) {
        // Only a failed table command can leave a count past the table, and
        // that ends the program; the bound keeps a lookup from reading on.
        if (i >= int(programState.characterIds.size()))
            throw RuntimeError(ErrorKind::SubscriptOutOfRange, QStringLiteral("character slot %1").arg(i));
        if (programState.characterIds[size_t(i)] == id)
            return int16_t(i);
    }
    return int16::add(programState.lastCharacterSlot, 1);
}
