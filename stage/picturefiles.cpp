/*
 * Works out which picture files a scenario command needs, without opening them. pictureFilesOf
 * goes by the command's kind and pairs each name with its use and whether it is keyed. The names
 * are all built by numberedName, and both character functions take stem and number from
 * characterStem, so a character's file and image name differ only by the folder.
 */
#include "stage/picturefiles.h"

#include "settings/programstate.h"
#include "story/int16.h"
#include "story/scenariocommand.h"

#include <algorithm>
#include <cstring>

namespace {

// A picture's name as the story's lines give it: a stem and a number of at
// least two digits ("back07", "ed-05"). Built in one string, since a
// character table names up to 23 files at each of its lines and a silent
// replay passes thousands of them.
QString numberedName(const char *folder, const char *stem, int value)
{
    QString name;
    name.reserve(qsizetype(std::strlen(folder) + std::strlen(stem)) + 7);
    name += QLatin1StringView(folder);
    name += QLatin1StringView(stem);
    int16::appendTwoDigits(name, value);
    return name;
}

struct CharacterStem {
    const char *stem;
    int number;
};

// Each range of ids restarts its numbers under its own stem: 39 gives ed39, 40 gives oa00, 145
// gives lu45 and 300 gives oh00. The tests rely on their rising order; a negative id lands in the
// first.
CharacterStem characterStem(int16_t id)
{
    if (id < 40)
        return { "ed", id };
    if (id < 100)
        return { "oa", id - 40 };
    if (id < 300)
        return { "lu", id - 100 };
    return { "oh", id - 300 };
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
        // Number 0 names no file here, whereas a background numbered 0 still gives back00.
        if (picture.number == 0)
            return {};
        return { { eventPictureFile(picture.number), PictureFile::Use::EventPicture, picture.keyed } };
    }
    case Kind::CharacterTable: {
        const std::vector<int16_t> &ids = command.characterTable().ids;
        // Ids beyond the size of the program state's table are left out. The rest keep their
        // order, repeats included, so a file's index is its id's place in the table.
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
    return numberedName("img/", "back", n);
}

QString eventPictureFile(int n)
{
    return numberedName("img/", "ribent", n);
}

QString characterFile(int16_t id)
{
    const CharacterStem stem = characterStem(id);
    return numberedName("img/", stem.stem, stem.number);
}

QString characterImageName(int16_t id)
{
    const CharacterStem stem = characterStem(id);
    return numberedName("", stem.stem, stem.number);
}
