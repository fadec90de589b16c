#pragma once

#include <cstdint>
#include <QString>
#include <QStringList>

// One line of a chapter, parsed once into its command. A line is a command
// key, one skipped character (a comma by convention) and the argument. The
// argument is converted only when the command is carried out, so that a bad
// number is raised at the same point as the line's other effects and a line
// whose key does nothing never fails.
class ScenarioCommand {
public:
    enum class Kind {
        Nothing, // an empty line, a comment or an unknown key
        Pause, // 0,seconds
        SoundAndWait, // 1,file
        Sound, // 2,file
        Background, // 3,n
        EventPicture, // 4,n
        Character, // 5,id 6,id 7,id: the left, middle or right column
        WaitingMessage, // 8,slot,speaker,line,...
        Message, // 9,slot,speaker,line,...
        ClearScreen, // A
        CharacterTable, // B,id,id,...
        AskHeroName, // C
        ChapterCaption, // D
        HideChapterCaption, // E
    };

    static ScenarioCommand parse(QString line);

    Kind kind() const { return m_kind; }
    const QString &line() const { return m_line; }
    // A command that changes the stage's picture (A, B, 3 to 7).
    bool drawsOnStage() const;

    // The argument: the line from its third character on, unchanged. A line
    // of a single character has no room for the skipped one, which is an
    // invalid call.
    QString argument() const;
    // The same without a copy, for as long as the command lives.
    QStringView argumentView() const;
    // The argument read as a 16-bit number (type mismatch or overflow otherwise).
    int16_t number() const;
    // The column of a character command: 0 left, 1 middle, 2 right.
    int column() const { return m_line.at(0).unicode() - u'5'; }
    // A pause's length in milliseconds, a 16-bit number like the seconds.
    int16_t pauseMilliseconds() const;
    // Whether carrying the command out stops reading until the reader or a
    // timer goes on: a waiting message, or a pause of some length. A pause
    // of no time at all would never end (a timer of 0 never fires), so
    // reading goes straight on instead. A pause's number is read here, and
    // faults as it would when the pause is carried out.
    bool stopsReading() const;
    // The items of a list argument: none for an empty argument, else every
    // "," starts a new item, empty ones included.
    QStringList items() const;

private:
    ScenarioCommand(Kind kind, QString line);

    Kind m_kind { Kind::Nothing };
    QString m_line;
};
