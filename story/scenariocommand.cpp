#include "story/scenariocommand.h"

#include "story/int16.h"
#include "story/runtimeerror.h"

namespace {

ScenarioCommand::Kind kindOf(const QString &line)
{
    using Kind = ScenarioCommand::Kind;
    if (line.isEmpty())
        return Kind::Nothing;
    switch (line.front().unicode()) {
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

} // namespace

ScenarioCommand::ScenarioCommand(Kind kind, QString line)
    : m_kind(kind)
    , m_line(std::move(line))
{
}

ScenarioCommand ScenarioCommand::parse(QString line)
{
    const Kind kind = kindOf(line);
    return ScenarioCommand(kind, std::move(line));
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

QString ScenarioCommand::argument() const
{
    return argumentView().toString();
}

QStringView ScenarioCommand::argumentView() const
{
    if (m_line.size() < 2)
        throw RuntimeError(ErrorKind::InvalidCall, QStringLiteral("the line is too short for its command"));
    return QStringView(m_line).mid(2);
}

int16_t ScenarioCommand::number() const
{
    return int16::fromText(argument());
}

int16_t ScenarioCommand::pauseMilliseconds() const
{
    return int16::multiply(number(), 1000);
}

bool ScenarioCommand::stopsReading() const
{
    switch (m_kind) {
    case Kind::WaitingMessage:
        return true;
    case Kind::Pause:
        return pauseMilliseconds() > 0;
    default:
        return false;
    }
}

QStringList ScenarioCommand::items() const
{
    const QString list = argument();
    return list.isEmpty() ? QStringList() : list.split(u',', Qt::KeepEmptyParts);
}
