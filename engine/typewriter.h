#pragma once

#include "engine/readerfrontend.h"
#include "engine/services.h"
#include "settings/programstate.h"
#include "story/scenariocommand.h"

#include <functional>
#include <optional>
#include <QStringList>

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

    // Empties the speaker's name and the text surface.
    void clear();
    void hideBalloon();

    // Types the message over what the area shows; returns the speaker and the
    // visible part of each line. Faults (16-bit overflow of a cell's place)
    // propagate after the characters before them were typed.
    QStringList type(const ScenarioCommand::Message &message);

    const std::optional<int> &balloonSlot() const { return m_balloonSlot; }
    const QString &speaker() const { return m_speaker; }
    const QStringList &shownLines() const { return m_shownLines; }
    const QStringList &writtenLines() const { return m_writtenLines; }

private:
    MessageScreen &m_messages;
    const Services &m_services;
    const ReaderSettings &m_settings;
    std::function<bool()> m_hurried;
    std::function<void()> m_yield;
    std::optional<int> m_balloonSlot;
    QString m_speaker;
    QStringList m_shownLines;
    QStringList m_writtenLines;
};
