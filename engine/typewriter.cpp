#include "engine/typewriter.h"

#include "story/int16.h"
#include "story/messagetext.h"
#include "story/runtimeerror.h"

#include <algorithm>

namespace {

// A message's lines kept as written for the tools: far more than any screen
// holds, and few enough that a line of a million commas costs nothing.
constexpr qsizetype kWrittenLinesKept = 100;

} // namespace

Typewriter::Typewriter(MessageScreen &messages, const Services &services, const ReaderSettings &settings,
    std::function<bool()> hurried, std::function<void()> yield)
    : m_messages(messages)
    , m_services(services)
    , m_settings(settings)
    , m_hurried(std::move(hurried))
    , m_yield(std::move(yield))
{
}

void Typewriter::clear()
{
    m_messages.clearText();
    m_speaker.clear();
    m_shownLines.clear();
    m_writtenLines.clear();
}

void Typewriter::hideBalloon()
{
    m_messages.hideBalloon();
    m_balloonSlot.reset();
}

QStringList Typewriter::type(const ScenarioCommand::Message &text)
{
    const int16_t slot = text.slot();
    m_messages.showBalloon(message::balloonLeft(slot));
    m_balloonSlot = slot;
    m_speaker = message::withHeroName(text.speaker().toString(), m_settings.heroName);
    m_messages.showSpeaker(m_speaker);
    m_yield();

    // The speaker first, as message::typeOver expects, then the visible part
    // of each line.
    QStringList visible;
    visible.reserve(message::kVisibleLines + 1);
    visible << m_speaker;
    m_writtenLines.clear();
    qsizetype i = 0;
    for (const QStringView written : text.lines()) {
        ++i;
        const QString line = message::withHeroName(written.toString(), m_settings.heroName);
        // The line's top and the cell's left are 16-bit numbers like every
        // other in the program: a message of absurd length overflows.
        const int y
            = int16::multiply(message::kLineHeight, int16::add(static_cast<int>(std::min<qsizetype>(i, 40000)), -1));
        int16_t x = 0;
        for (const QChar character : line) {
            m_messages.typeCharacter(character, QPoint(x, y));
            x = int16::add(x, message::kCellWidth);
            // The speed is read anew at every character: the reader may
            // change it in the settings dialog while a message types.
            const int speed = m_settings.typingSpeed;
            if (!message::typesWholeLines(speed) && !m_hurried()) {
                m_services.sleep(message::typingPauseMs(speed));
                m_yield();
            }
        }
        if (message::typesWholeLines(m_settings.typingSpeed) && !m_hurried())
            m_yield();
        if (i <= message::kVisibleLines)
            visible << line.left(message::kVisibleCells);
        if (i <= kWrittenLinesKept)
            m_writtenLines << quotedPiece(line);
    }
    if (i > kWrittenLinesKept)
        m_writtenLines << QStringLiteral("… [cut: %1 of %2 lines shown]").arg(kWrittenLinesKept).arg(i);
    message::typeOver(m_shownLines, visible);
    return visible;
}
