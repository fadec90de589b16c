/*
 * Turns one line of a chapter into a command whose argument is already converted, so that running
 * it later needs no parsing. The first character picks the kind, the kind picks how the argument
 * is read, and the result is stored as a variant beside the line. Conversion errors are caught and
 * stored, then thrown by the accessor that needs the failed part. Speakers and message lines are
 * cut out on request as views into the message's own text, so the message must outlive them.
 */
#include "story/scenariocommand.h"

#include "story/int16.h"

#include <algorithm>

namespace {

// The argument: the line from its third character on. A line of a single
// character has no room for the skipped one, which is an invalid call.
QStringView argumentOf(const QString &line)
{
    if (line.size() < 2)
        throw RuntimeError(ErrorKind::InvalidCall, QStringLiteral("the line is too short for its command"));
    // A line of exactly two characters passes the check and gives an empty argument.
    return QStringView(line).mid(2);
}

} // namespace

ScenarioCommand::Kind ScenarioCommand::kindOfKey(QChar key)
{
    switch (key.unicode()) {
    case u'0':
        return Kind::Pause;
    case u'1':
        return Kind::SoundAndWait;
    case u'2':
        return Kind::Sound;
    case u'3':
        return Kind::Background;
    case u'4':
        return Kind::EventPicture;
    case u'5':
    case u'6':
    case u'7':
        return Kind::Character;
    case u'8':
        return Kind::WaitingMessage;
    case u'9':
        return Kind::Message;
    case u'A':
        return Kind::ClearScreen;
    case u'B':
        return Kind::CharacterTable;
    case u'C':
        return Kind::AskHeroName;
    case u'D':
        return Kind::ChapterCaption;
    case u'E':
        return Kind::HideChapterCaption;
    default:
        return Kind::Nothing;
    }
}

ScenarioCommand::ScenarioCommand(Kind kind, QString line)
    : m_kind(kind)
    , m_line(std::move(line))
{
}

ScenarioCommand ScenarioCommand::parse(QString line)
{
    // The key is read before the line is moved from on the next statement.
    const Kind kind = line.isEmpty() ? Kind::Nothing : kindOfKey(line.front());
    ScenarioCommand command(kind, std::move(line));
    try {
        // If this throws, the payload stays empty; the accessors test the fault first, so they
        // never reach the variant in that state.
        command.m_payload = command.parsePayload();
    } catch (const RuntimeError &fault) {
        command.m_fault = std::make_shared<const RuntimeError>(fault);
    }
    return command;
}

ScenarioCommand::Payload ScenarioCommand::parsePayload() const
{
    // Each conversion comes in the order the command reads its argument when
    // it is carried out, so that the fault kept is the one raised first.
    switch (m_kind) {
    case Kind::Pause: {
        const int16_t seconds = int16::fromText(argumentOf(m_line));
        // 32 seconds gives 32000, which still fits below the 16-bit limit of 32767.
        return Pause { seconds, int16::multiply(seconds, 1000) };
    }
    case Kind::SoundAndWait:
    case Kind::Sound:
        return Sound { argumentOf(m_line).toString(), m_kind == Kind::SoundAndWait };
    case Kind::Background: {
        const int16_t n = int16::fromText(argumentOf(m_line));
        using Fill = Background::Fill;
        return Background { n == -1 ? Fill::Black : n == 0 ? Fill::White : Fill::Picture, n };
    }
    case Kind::EventPicture: {
        const int16_t n = int16::fromText(argumentOf(m_line));
        return EventPicture { n < 0 ? int16::absolute(n) : n, n < 0 };
    }
    case Kind::Character: {
        const int16_t id = int16::fromText(argumentOf(m_line));
        // The column is the key's distance from '5': "6,-12" gives column 1, id 12, mirrored.
        return Character { m_line.front().unicode() - u'5', id < 0 ? int16::absolute(id) : id, id < 0 };
    }
    case Kind::WaitingMessage:
    case Kind::Message: {
        const QStringView argument = argumentOf(m_line);
        Message message;
        message.m_line = m_line;
        try {
            // A bad slot is kept apart from the command's own fault, so the speaker and lines stay
            // readable.
            message.m_slot = int16::fromText(argument.left(1));
        } catch (const RuntimeError &fault) {
            message.m_slotFault = std::make_shared<const RuntimeError>(fault);
        }
        // For "9,1,Ann,Hi" the argument is "1,Ann,Hi", the body starts at 4 and the speaker's
        // length is 3. The minimum keeps the start within a short line: "9,1" gives 3, an empty
        // body. Offsets, unlike views, stay valid when the message is copied.
        message.m_bodyStart = 2 + std::min<qsizetype>(2, argument.size());
        const QStringView body = message.body();
        const qsizetype comma = body.indexOf(u',');
        message.m_speakerLength = comma < 0 ? body.size() : comma;
        return message;
    }
    case Kind::CharacterTable: {
        const QStringView list = argumentOf(m_line);
        // An empty argument is an empty list; else every "," starts a new
        // item, empty ones included.
        const qsizetype items = list.isEmpty() ? 0 : list.count(u',') + 1;
        CharacterTable table;
        // The cap keeps the count within int, yet 32769 less one is still past the 16-bit range,
        // just as a longer list would be. 32768 items give 32767, the last slot that fits.
        table.lastSlot = int16::add(int(std::min<qsizetype>(items, INT16_MAX + 2)), -1);
        if (items == 0)
            return table;
        table.ids.reserve(size_t(std::min<qsizetype>(items, 64)));
        for (const QStringView item : list.tokenize(u',')) {
            try {
                table.ids.push_back(int16::absolute(int16::fromText(item)));
            } catch (const RuntimeError &fault) {
                table.idFault = std::make_shared<const RuntimeError>(fault);
                // Stopping here makes the size of ids the index of the bad item, which idAt()
                // relies on. "B,3,-4,x,5" leaves ids 3 and 4, with lastSlot still 3.
                break;
            }
        }
        return table;
    }
    case Kind::Nothing:
    case Kind::ClearScreen:
    case Kind::AskHeroName:
    case Kind::ChapterCaption:
    case Kind::HideChapterCaption:
        return {};
    }
    return {};
}

bool ScenarioCommand::drawsOnStage() const
{
    switch (m_kind) {
    case Kind::ClearScreen:
    case Kind::CharacterTable:
    case Kind::Background:
    case Kind::EventPicture:
    case Kind::Character:
        return true;
    default:
        return false;
    }
}

bool ScenarioCommand::stopsReading() const
{
    switch (m_kind) {
    case Kind::WaitingMessage:
        return true;
    case Kind::Pause:
        // A negative pause does not stop reading either.
        return pause().milliseconds > 0;
    default:
        return false;
    }
}

int16_t ScenarioCommand::Message::slot() const
{
    if (m_slotFault)
        throw *m_slotFault;
    return *m_slot;
}

QStringView ScenarioCommand::Message::speaker() const
{
    // An empty body splits into no pieces at all, so the speaker is read
    // past the end: the text was too short to hold a message.
    if (body().isEmpty())
        throw RuntimeError(ErrorKind::SubscriptOutOfRange, QStringLiteral("the message has no speaker"));
    return body().left(m_speakerLength);
}

ScenarioCommand::MessageLines ScenarioCommand::Message::lines() const
{
    const QStringView text = body();
    // No comma after the speaker means no lines at all, whereas "Ann," has one empty line.
    if (m_speakerLength >= text.size())
        return MessageLines(std::nullopt);
    return MessageLines(text.mid(m_speakerLength + 1));
}

ScenarioCommand::MessageLines::Iterator::Iterator(std::optional<QStringView> rest)
    : m_rest(rest.value_or(QStringView()))
    , m_done(!rest)
{
    // The first line is fetched at once, so that begin() can be dereferenced.
    if (!m_done)
        ++*this;
}

ScenarioCommand::MessageLines::Iterator &ScenarioCommand::MessageLines::Iterator::operator++()
{
    // The last piece has no comma after it, so it is handed out first and the end is reported one
    // step later: "Hi,,Bye" gives "Hi", "", "Bye", then done.
    if (m_last) {
        m_done = true;
        return *this;
    }
    const qsizetype comma = m_rest.indexOf(u',');
    if (comma < 0) {
        m_line = m_rest;
        m_last = true;
    } else {
        m_line = m_rest.left(comma);
        m_rest = m_rest.mid(comma + 1);
    }
    return *this;
}

int16_t ScenarioCommand::CharacterTable::idAt(size_t slot) const
{
    // Ids before the bad item stay readable; its slot and those after it raise the same fault.
    if (slot >= ids.size() && idFault)
        throw *idFault;
    return ids.at(slot);
}
