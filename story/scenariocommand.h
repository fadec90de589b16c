#pragma once

#include "story/runtimeerror.h"

#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <QString>
#include <QStringView>
#include <variant>
#include <vector>

// One line of a chapter, parsed once into its command: its kind and what
// its argument says, converted. A line is a command key, one skipped
// character (a comma by convention) and the argument.
//
// A line that cannot be carried out keeps its fault instead of raising it:
// the fault is raised when the command is carried out and reads the part
// that is wrong, so that it comes at the same point as the line's other
// effects. A line read ahead of time, or one whose key does nothing, never
// fails.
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

    // A fault kept for later; shared, since commands are copied into the
    // lines read ahead and the places kept for going back.
    using Fault = std::shared_ptr<const RuntimeError>;

    // The kind a line starting with the key has; Nothing for a character
    // that is no command key.
    static Kind kindOfKey(QChar key);

    struct Pause {
        int16_t seconds { 0 };
        // A 16-bit number like the seconds: a pause of 33 seconds overflows.
        int16_t milliseconds { 0 };
    };
    struct Sound {
        QString file; // as written, inside the story's sound folder
        bool waits { false }; // reading goes on once the sound has played
    };
    struct Background {
        enum class Fill { Black, White, Picture };
        Fill fill { Fill::Picture }; // -1 black, 0 white, else a picture
        int16_t number { 0 }; // as written
    };
    struct EventPicture {
        int16_t number { 0 }; // 0 shows the background again
        // Written negative: laid over the background with its key colour
        // transparent.
        bool keyed { false };
    };
    struct Character {
        int column { 0 }; // 0 left, 1 middle, 2 right
        int16_t id { 0 }; // 0 clears the column
        bool mirrored { false }; // written negative
    };

    // A message's lines, one at a time rather than split up front: a line of
    // the story may be hundreds of megabytes long, and a list of all its
    // pieces would hold a second copy of it while only a few characters
    // ever reach the screen. Every "," starts a new line, empty ones
    // included.
    class MessageLines {
    public:
        class Iterator {
        public:
            using value_type = QStringView;
            using difference_type = std::ptrdiff_t;
            QStringView operator*() const { return m_line; }
            Iterator &operator++();
            void operator++(int) { ++*this; }
            bool operator==(std::default_sentinel_t) const { return m_done; }

        private:
            friend class MessageLines;
            explicit Iterator(std::optional<QStringView> rest);
            QStringView m_rest;
            QStringView m_line;
            bool m_last { false };
            bool m_done { false };
        };
        Iterator begin() const { return Iterator(m_rest); }
        std::default_sentinel_t end() const { return {}; }

    private:
        friend class ScenarioCommand;
        explicit MessageLines(std::optional<QStringView> rest)
            : m_rest(rest)
        {
        }
        std::optional<QStringView> m_rest; // none: the message has no lines
    };

    // A message's argument: the balloon's slot digit, one skipped character,
    // the speaker and the lines, all separated by ",". Its parts fault in
    // the order the reader reads them.
    class Message {
    public:
        // The balloon's slot: the argument's first character read as a
        // number (a type mismatch when it is no digit).
        int16_t slot() const;
        // Whether slot() gives a number rather than its fault.
        bool hasSlot() const { return !m_slotFault; }
        // The speaker and the lines as written, joined by ","; empty when
        // the argument holds nothing after the slot.
        QStringView body() const { return QStringView(m_line).mid(m_bodyStart); }
        // The speaker as written; a message whose body is empty has none,
        // and reading it faults.
        QStringView speaker() const;
        MessageLines lines() const;

    private:
        friend class ScenarioCommand;
        QString m_line; // shares the command's line
        qsizetype m_bodyStart { 0 };
        qsizetype m_speakerLength { 0 };
        std::optional<int16_t> m_slot;
        Fault m_slotFault;
    };

    struct CharacterTable {
        // The last slot the list fills: the number of ids less one, -1 for
        // an empty list.
        int16_t lastSlot { -1 };
        // The ids in order, without their sign, up to the first that is no
        // 16-bit number.
        std::vector<int16_t> ids;
        // That first item's fault, raised when the table reads it.
        Fault idFault;
        // The id of a slot from 0 to lastSlot: the item's fault for the
        // first that is no id.
        int16_t idAt(size_t slot) const;
    };

    static ScenarioCommand parse(QString line);

    Kind kind() const { return m_kind; }
    const QString &line() const { return m_line; }
    // A command that changes the stage's picture (A, B, 3 to 7).
    bool drawsOnStage() const;

    // The payload of each kind. Asking for it raises the fault of a line
    // that cannot be carried out at all (too short for its command, a number
    // that does not convert), exactly as carrying it out would; asking a
    // command of another kind is a programming error.
    const Pause &pause() const { return payload<Pause>(); }
    const Sound &sound() const { return payload<Sound>(); }
    const Background &background() const { return payload<Background>(); }
    const EventPicture &eventPicture() const { return payload<EventPicture>(); }
    const Character &character() const { return payload<Character>(); }
    const Message &message() const { return payload<Message>(); }
    const CharacterTable &characterTable() const { return payload<CharacterTable>(); }

    // The fault the line raises as soon as it is carried out, if any (not
    // the faults of a message's parts or of a list's items, which come later).
    const RuntimeError *fault() const { return m_fault.get(); }

    // Whether carrying the command out stops reading until the reader or a
    // timer goes on: a waiting message, or a pause of some length. A pause
    // of no time at all would never end (a timer of 0 never fires), so
    // reading goes straight on instead. A pause that cannot be carried out
    // raises its fault here.
    bool stopsReading() const;

private:
    using Payload
        = std::variant<std::monostate, Pause, Sound, Background, EventPicture, Character, Message, CharacterTable>;

    ScenarioCommand(Kind kind, QString line);
    Payload parsePayload() const;

    template <typename T> const T &payload() const
    {
        if (m_fault)
            throw *m_fault;
        return std::get<T>(m_payload);
    }

    Kind m_kind { Kind::Nothing };
    QString m_line;
    Payload m_payload;
    Fault m_fault;
};
