#include "stage/picturefiles.h"

#include "settings/programstate.h"
#include "story/int16.h"
#include "story/scenariocommand.h"

#include <algorithm>

namespace {

QString imageFile(const QString &name)
{
    return QStringLiteral("img/") + name;
}

} // namespace

std::vector<PictureFile> pictureFilesOf(const ScenarioCommand &command)
{
    using Kind = ScenarioCommand::Kind;
    if (command.fault())
        return {};
    switch (command.kind()) {
    case Kind::Background: {
        const ScenarioCommand::Background &background = command.background();
        if (background.fill != ScenarioCommand::Background::Fill::Picture)
            return {};
        return { { backgroundFile(background.number), PictureFile::Use::Background, false } };
    }
    case Kind::EventPicture: {
        const ScenarioCommand::EventPicture &picture = command.eventPicture();
        if (picture.number == 0)
            return {};
        return { { eventPictureFile(picture.number), PictureFile::Use::EventPicture, picture.keyed } };
    }
    case Kind::CharacterTable: {
        const std::vector<int16_t> &ids = command.characterTable().ids;
        const size_t count = std::min(ids.size(), std::tuple_size_v<decltype(ProgramState::characterIds)>);
        std::vector<PictureFile> files;
        files.reserve(count);
        for (size_t i = 0; i < count; ++i)
            files.push_back({ characterFile(ids[i]), PictureFile::Use::Character, true });
        return files;
    }
    default:
        return {};
    }
}

QString backgroundFile(int n)
{
    return imageFile(QStringLiteral("back") + int16::twoDigits(n));
}

QString eventPictureFile(int n)
{
    return imageFile(QStringLiteral("ribent") + int16::twoDigits(n));
}

QString characterFile(int16_t id)
{
    return imageFile(characterImageName(id));
}

QString characterImageName(int16_t id)
{
    if (id < 40)
        return QStringLiteral("ed") + int16::twoDigits(id);
    if (id < 100)
        return QStringLiteral("oa") + int16::twoDigits(id - 40);
    if (id < 300)
        return QStringLiteral("lu") + int16::twoDigits(id - 100);
    return QStringLiteral("oh") + int16::twoDigits(id - 300);
}
