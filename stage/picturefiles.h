#pragma once

#include <cstdint>
#include <QString>
#include <vector>

class ScenarioCommand;

// A picture file that a stage command reads, named inside the story folder
// as the story's lines name it ("img/back07").
struct PictureFile {
    enum class Use {
        Background, // 600 x 400, drawn whole
        EventPicture, // 600 x 400, drawn whole or keyed over the background
        Character, // 200 x 400, keyed into a column
    };
    QString path;
    Use use { Use::Background };
    // Drawn with its key colour transparent.
    bool keyed { false };

    bool operator==(const PictureFile &) const = default;
};

// The picture files that carrying the command out reads, in the order it
// reads them: a background's or an event picture's file, or the pictures of
// a character table's ids up to the first that faults or falls past the
// table. None for a command that reads no picture file (a character takes
// its picture from the table) or that faults before it reads one. The stage
// loads exactly these, its look-ahead decodes them early, and the checker
// looks at them.
std::vector<PictureFile> pictureFilesOf(const ScenarioCommand &command);

// The files of background n, event picture n and character id's picture,
// named inside the story folder: "img/back07", "img/ribent05", "img/oa05".
QString backgroundFile(int n);
QString eventPictureFile(int n);
QString characterFile(int16_t id);

// The file name of a character's picture: "ed", "oa", "lu" or "oh" by the
// id's range, then its offset into the range with at least two digits.
QString characterImageName(int16_t id);
