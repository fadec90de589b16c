#include "story/scenariocommand.h"

#include <deque>
#include <optional>
#include <QtTest>

Q_DECLARE_METATYPE(ScenarioCommand::Kind)

// A line parsed into its command: the kind and the payload that each key
// gives, and the fault of a line that cannot be carried out, which parsing
// keeps and reading the payload raises.
class TestScenarioCommand : public QObject {
    Q_OBJECT

private slots:
    void payloads_data();
    void payloads();
    void keys_data();
    void keys();
    void stopsReading_data();
    void stopsReading();
    void copiesKeepTheirText();
};

namespace {

QString faultText(const RuntimeError &error)
{
    return QStringLiteral("fault ") + errorKindText(error.kind()) + QStringLiteral(": ") + error.detail();
}

// The payload as one line of text, read part by part in the order the reader
// reads it, up to the first part that faults.
QString describe(const ScenarioCommand &command)
{
    using Kind = ScenarioCommand::Kind;
    QStringList parts;
    try {
        switch (command.kind()) {
        case Kind::Pause: {
            const ScenarioCommand::Pause &pause = command.pause();
            parts << QStringLiteral("pause %1 s %2 ms").arg(pause.seconds).arg(pause.milliseconds);
            break;
        }
        case Kind::SoundAndWait:
        case Kind::Sound: {
            const ScenarioCommand::Sound &sound = command.sound();
            parts << QStringLiteral("sound [%1]").arg(sound.file) << (sound.waits ? "waits" : "plays on");
            break;
        }
        case Kind::Background: {
            const ScenarioCommand::Background &background = command.background();
            using Fill = ScenarioCommand::Background::Fill;
            parts << QStringLiteral("background")
                  << (background.fill == Fill::Black          ? QStringLiteral("black")
                             : background.fill == Fill::White ? QStringLiteral("white")
                                                              : QString::number(background.number));
            break;
        }
        case Kind::EventPicture: {
            const ScenarioCommand::EventPicture &picture = command.eventPicture();
            parts << QStringLiteral("event %1").arg(picture.number);
            if (picture.keyed)
                parts << QStringLiteral("keyed");
            break;
        }
        case Kind::Character: {
            const ScenarioCommand::Character &character = command.character();
            parts << QStringLiteral("column %1 id %2").arg(character.column).arg(character.id);
            if (character.mirrored)
                parts << QStringLiteral("mirrored");
            break;
        }
        case Kind::WaitingMessage:
        case Kind::Message: {
            const ScenarioCommand::Message &message = command.message();
            parts << QStringLiteral("message [%1]").arg(message.body());
            parts << QStringLiteral("slot %1").arg(message.slot());
            parts << QStringLiteral("speaker [%1]").arg(message.speaker());
            QStringList lines;
            for (const QStringView line : message.lines())
                lines << line.toString();
            parts << QStringLiteral("%1 lines [%2]").arg(lines.size()).arg(lines.join(u'|'));
            break;
        }
        case Kind::CharacterTable: {
            const ScenarioCommand::CharacterTable &table = command.characterTable();
            parts << QStringLiteral("table last %1").arg(table.lastSlot);
            for (int slot = 0; slot <= table.lastSlot; ++slot)
                parts << QString::number(table.idAt(size_t(slot)));
            break;
        }
        case Kind::Nothing:
            parts << QStringLiteral("nothing");
            break;
        case Kind::ClearScreen:
        case Kind::AskHeroName:
        case Kind::ChapterCaption:
        case Kind::HideChapterCaption:
            parts << (command.fault() ? QStringLiteral("fault") : QStringLiteral("no argument"));
            break;
        }
    } catch (const RuntimeError &error) {
        parts << faultText(error);
    }
    return parts.join(u' ');
}

} // namespace

void TestScenarioCommand::payloads_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("payload");

    const auto row = [](const char *name, const QString &line, const char *payload) {
        QTest::newRow(name) << line << QString::fromUtf8(payload);
    };
    row("pause", QStringLiteral("0,3"), "pause 3 s 3000 ms");
    row("pause with blanks and sign", QStringLiteral("0, +2 "), "pause 2 s 2000 ms");
    row("negative pause", QStringLiteral("0,-1"), "pause -1 s -1000 ms");
    row("pause of 33 s overflows in milliseconds", QStringLiteral("0,33"),
        "fault Overflow: 33000 does not fit in 16 bits");
    row("pause past 16 bits", QStringLiteral("0,40000"), "fault Overflow: \"40000\" does not fit in 16 bits");
    row("pause of text", QStringLiteral("0,1.5"), "fault Type mismatch: \"1.5\" is not a number");
    row("pause key alone", QStringLiteral("0"),
        "fault Invalid procedure call or argument: the line is too short for its command");
    row("sound that waits", QStringLiteral("1,se\\door.wav"), "sound [se\\door.wav] waits");
    row("sound that plays on", QStringLiteral("2,rain.wav"), "sound [rain.wav] plays on");
    row("sound without a file", QStringLiteral("2,"), "sound [] plays on");
    row("sound key alone", QStringLiteral("1"),
        "fault Invalid procedure call or argument: the line is too short for its command");
    row("background picture", QStringLiteral("3,7"), "background 7");
    row("background black", QStringLiteral("3,-1"), "background black");
    row("background white", QStringLiteral("3,0"), "background white");
    row("negative background picture", QStringLiteral("3,-2"), "background -2");
    row("the skipped character need not be a comma", QStringLiteral("3 12"), "background 12");
    row("background without a number", QStringLiteral("3,"), "fault Type mismatch: \"\" is not a number");
    row("event picture", QStringLiteral("4,5"), "event 5");
    row("keyed event picture", QStringLiteral("4,-5"), "event 5 keyed");
    row("event picture -32768 loses its sign", QStringLiteral("4,-32768"),
        "fault Overflow: 32768 does not fit in 16 bits");
    row("left character", QStringLiteral("5,12"), "column 0 id 12");
    row("middle character mirrored", QStringLiteral("6,-3"), "column 1 id 3 mirrored");
    row("right column cleared", QStringLiteral("7,0"), "column 2 id 0");
    row("character -32768", QStringLiteral("5,-32768"), "fault Overflow: 32768 does not fit in 16 bits");
    row("message", QStringLiteral("8,1,name,first,second"),
        "message [name,first,second] slot 1 speaker [name] 2 lines [first|second]");
    row("narration with empty lines", QStringLiteral("9,0,,a,,b,"),
        "message [,a,,b,] slot 0 speaker [] 4 lines [a||b|]");
    row("message of a speaker only", QStringLiteral("9,2,name"), "message [name] slot 2 speaker [name] 0 lines []");
    row("message of a speaker and one empty line", QStringLiteral("9,2,name,"),
        "message [name,] slot 2 speaker [name] 1 lines []");
    row("the slot is one digit and the next character is skipped", QStringLiteral("8,12,name"),
        "message [,name] slot 1 speaker [] 1 lines [name]");
    row("message with no digit", QStringLiteral("8,x,name,line"),
        "message [name,line] fault Type mismatch: \"x\" is not a number");
    row("message with no digit and no speaker", QStringLiteral("8,x"),
        "message [] fault Type mismatch: \"x\" is not a number");
    row("message without a speaker", QStringLiteral("9,1,"),
        "message [] slot 1 fault Subscript out of range: the message has no speaker");
    row("message of the slot alone", QStringLiteral("9,1"),
        "message [] slot 1 fault Subscript out of range: the message has no speaker");
    row("message of nothing", QStringLiteral("9,"), "message [] fault Type mismatch: \"\" is not a number");
    row("message key alone", QStringLiteral("8"),
        "fault Invalid procedure call or argument: the line is too short for its command");
    row("character table", QStringLiteral("B,12,-3,45"), "table last 2 12 3 45");
    row("empty character table", QStringLiteral("B,"), "table last -1");
    row("table with an empty item", QStringLiteral("B,1,,2"),
        "table last 2 1 fault Type mismatch: \"\" is not a number");
    row("table id past 16 bits", QStringLiteral("B,1,40000,x"),
        "table last 2 1 fault Overflow: \"40000\" does not fit in 16 bits");
    row("table key alone", QStringLiteral("B"),
        "fault Invalid procedure call or argument: the line is too short for its command");
    row("table of more slots than 16 bits count", QStringLiteral("B,") + QString(32768, u','),
        "fault Overflow: 32768 does not fit in 16 bits");
    row("table of the most slots", QStringLiteral("B,") + QString(32767, u','),
        "table last 32767 fault Type mismatch: \"\" is not a number");
    row("clear", QStringLiteral("A"), "no argument");
    row("caption with text after it", QStringLiteral("D and more"), "no argument");
    row("empty line", QString(), "nothing");
    row("lower-case key", QStringLiteral("b,1"), "nothing");
    row("full-width key", QStringLiteral("３,1"), "nothing");
    row("blank before the key", QStringLiteral(" 8,1,a,b"), "nothing");
}

// Parsing never raises; the fault comes when the payload is read.
void TestScenarioCommand::payloads()
{
    QFETCH(QString, line);
    QFETCH(QString, payload);
    const ScenarioCommand command = ScenarioCommand::parse(line);
    QCOMPARE(command.line(), line);
    QCOMPARE(describe(command), payload);
}

void TestScenarioCommand::keys_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<ScenarioCommand::Kind>("kind");
    QTest::addColumn<bool>("drawsOnStage");

    using Kind = ScenarioCommand::Kind;
    QTest::newRow("0") << "0,1" << Kind::Pause << false;
    QTest::newRow("1") << "1,a.wav" << Kind::SoundAndWait << false;
    QTest::newRow("2") << "2,a.wav" << Kind::Sound << false;
    QTest::newRow("3") << "3,1" << Kind::Background << true;
    QTest::newRow("4") << "4,1" << Kind::EventPicture << true;
    QTest::newRow("5") << "5,1" << Kind::Character << true;
    QTest::newRow("7") << "7,1" << Kind::Character << true;
    QTest::newRow("8") << "8,1,a" << Kind::WaitingMessage << false;
    QTest::newRow("9") << "9,1,a" << Kind::Message << false;
    QTest::newRow("A") << "A" << Kind::ClearScreen << true;
    QTest::newRow("B") << "B,1" << Kind::CharacterTable << true;
    QTest::newRow("C") << "C" << Kind::AskHeroName << false;
    QTest::newRow("D") << "D" << Kind::ChapterCaption << false;
    QTest::newRow("E") << "E" << Kind::HideChapterCaption << false;
    QTest::newRow("F") << "F,1" << Kind::Nothing << false;
    QTest::newRow("comment") << "' a note" << Kind::Nothing << false;
}

void TestScenarioCommand::keys()
{
    QFETCH(QString, line);
    QFETCH(ScenarioCommand::Kind, kind);
    QFETCH(bool, drawsOnStage);
    const ScenarioCommand command = ScenarioCommand::parse(line);
    QCOMPARE(command.kind(), kind);
    QCOMPARE(ScenarioCommand::kindOfKey(line.front()), kind);
    QCOMPARE(command.drawsOnStage(), drawsOnStage);
}

void TestScenarioCommand::stopsReading_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("stops");

    QTest::newRow("pause") << "0,1"
                           << "yes";
    QTest::newRow("pause of no time") << "0,0"
                                      << "no";
    QTest::newRow("negative pause") << "0,-2"
                                    << "no";
    QTest::newRow("pause past 16 bits") << "0,33"
                                        << "fault Overflow: 33000 does not fit in 16 bits";
    QTest::newRow("waiting message") << "8,1,a,b"
                                     << "yes";
    // Its fault comes when it is carried out; it stops reading either way.
    QTest::newRow("waiting message with no digit") << "8,x"
                                                   << "yes";
    QTest::newRow("message") << "9,1,a,b"
                             << "no";
    QTest::newRow("sound that waits") << "1,a.wav"
                                      << "no";
    QTest::newRow("question") << "C"
                              << "no";
}

void TestScenarioCommand::stopsReading()
{
    QFETCH(QString, line);
    QFETCH(QString, stops);
    const ScenarioCommand command = ScenarioCommand::parse(line);
    QString outcome;
    try {
        outcome = command.stopsReading() ? QStringLiteral("yes") : QStringLiteral("no");
    } catch (const RuntimeError &error) {
        outcome = faultText(error);
    }
    QCOMPARE(outcome, stops);
}

// Commands are copied into the lines read ahead and the places kept for going
// back; a copy outlives the command it was made from, text and all.
void TestScenarioCommand::copiesKeepTheirText()
{
    std::optional<ScenarioCommand> original
        = ScenarioCommand::parse(QStringLiteral("8,1,") + QStringLiteral("name,first,second"));
    const ScenarioCommand copy = *original;
    std::deque<ScenarioCommand> moved;
    moved.push_back(std::move(*original));
    original.reset();
    QCOMPARE(copy.message().speaker(), QStringLiteral("name"));
    QCOMPARE(describe(moved.front()), describe(copy));
    QCOMPARE(
        describe(copy), QStringLiteral("message [name,first,second] slot 1 speaker [name] 2 lines [first|second]"));
}

QTEST_MAIN(TestScenarioCommand)
#include "tst_scenariocommand.moc"
