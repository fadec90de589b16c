#pragma once

#include "engine/readerfrontend.h"
#include "engine/services.h"
#include "settings/programstate.h"
#include "story/scenariocommand.h"

#include <functional>
#include <optional>
#include <QStringList>
#include <vector>

// Types a message into the message area character by character at the
// reader's pace, and keeps what the area shows since it was last cleared:
// the balloon's slot, the speaker, the lines as shown (a message typed over a
// longer one leaves the end of the longer line) and the last message's lines
// as written.
class Typewriter {
public:
    // hurried tells, at every character, whether characters go without
    // their pause (a fast-forward, or a reader who skips); yield lets window
    // messages run between them.
    Typewriter(MessageScreen &messages, const Services &services, const ReaderSettings &settings,
        std::function<bool()> hurried, std::function<void()> yield);

    // Empties the speaker's name and the text surface; a message still owed
    // is forgotten with them.
    void clear();
    void hideBalloon();

    // Types the message over what the area shows; returns the speaker and the
    // visible part of each line. Faults (16-bit overflow of a cell's place)
    // propagate after the characters before them were typed.
    QStringList type(const ScenarioCommand::Message &message);

    // A message passed silently on the way to a line, where no window
    // messages run and nothing waits between characters. Most such messages
    // are cleared at the next stop before anyone could see them, so the
    // message is only owed: it is typed, in its turn and without pauses or
    // window messages, when something asks what the area shows or the debt
    // is settled (typeOwed). A message that cannot be typed without a fault
    // is typed at once, so that the fault comes at its own line. Whatever
    // is asked of the area gives what typing every message would have given.
    void typeWhenNeeded(const ScenarioCommand::Message &message);
    void typeOwed();

    // What the area shows, owed messages typed first.
    const std::optional<int> &balloonSlot();
    const QString &speaker();
    const QStringList &shownLines();
    const QStringList &writtenLines();

private:
    enum class Pace { Reader, Owed };
    QStringList typeAtPace(const ScenarioCommand::Message &message, Pace pace);
    void showBalloon(int16_t slot);
    bool typesWithoutFault(const ScenarioCommand::Message &message) const;

    MessageScreen &m_messages;
    const Services &m_services;
    const ReaderSettings &m_settings;
    std::function<bool()> m_hurried;
    std::function<void()> m_yield;
    std::optional<int> m_balloonSlot;
    QString m_speaker;
    QStringList m_shownLines;
    QStringList m_writtenLines;
    std::vector<ScenarioCommand::Message> m_owed; // in the order passed
};
