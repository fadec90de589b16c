#include "engine/typewriter.h"

#include "story/int16.h"
#include "story/messagetext.h"
#include "story/runtimeerror.h"

#include <algorithm>

namespace {

// A message's lines kept as written for the tools: far more than any screen
// holds, and few enough that a line of a million commas costs nothing.
constexpr qsizetype kWrittenLinesKept = 100;

// A message whose text, the hero's name put in, is shorter than this can
// place neither a cell nor a line past the 16-bit range: it has fewer
// lines, and fewer characters in a line, than would reach there.
constexpr qsizetype kShortestOverflowing = std::min(INT16_MAX / message::kCellWidth, INT16_MAX / message::kLineHeight);

// Owed messages typed over one another without a clear between them are
// typed once this many wait, so that a long run of them holds little.
constexpr size_t kMostOwed = 64;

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
    // Of the messages still owed, a clear leaves only the balloon, where
    // the last of them put it.
    if (!m_owed.empty()) {
        showBalloon(m_owed.back().slot());
        m_owed.clear();
    }
    m_messages.clearText();
    m_speaker.clear();
    m_shownLines.clear();
    m_writtenLines.clear();
}

void Typewriter::hideBalloon()
{
    typeOwed();
    m_messages.hideBalloon();
    m_balloonSlot.reset();
}

QStringList Typewriter::type(const ScenarioCommand::Message &text)
{
    typeOwed();
    return typeAtPace(text, Pace::Reader);
}

void Typewriter::typeWhenNeeded(const ScenarioCommand::Message &text)
{
    if (!typesWithoutFault(text)) {
        type(text);
        return;
    }
    m_owed.push_back(text);
    if (m_owed.size() >= kMostOwed)
        typeOwed();
}

void Typewriter::typeOwed()
{
    std::vector<ScenarioCommand::Message> owed;
    owed.swap(m_owed);
    for (const ScenarioCommand::Message &text : owed)
        typeAtPace(text, Pace::Owed);
}

bool Typewriter::typesWithoutFault(const ScenarioCommand::Message &text) const
{
    // An empty body has no speaker to read.
    return text.hasSlot() && !text.body().isEmpty()
        && text.body().size() * std::max<qsizetype>(1, m_settings.heroName.size()) < kShortestOverflowing;
}

void Typewriter::showBalloon(int16_t slot)
{
    m_messages.showBalloon(message::balloonLeft(slot));
    m_balloonSlot = slot;
}

const std::optional<int> &Typewriter::balloonSlot()
{
    typeOwed();
    return m_balloonSlot;
}

const QString &Typewriter::speaker()
{
    typeOwed();
    return m_speaker;
}

const QStringList &Typewriter::shownLines()
{
    typeOwed();
    return m_shownLines;
}

const QStringList &Typewriter::writtenLines()
{
    typeOwed();
    return m_writtenLines;
}

QStringList Typewriter::typeAtPace(const ScenarioCommand::Message &text, Pace pace)
{
    showBalloon(text.slot());
    // The speaker first, as message::typeOver expects, then the visible part
    // of each line.
    const QStringList visible = message::shownElements(text, m_settings.heroName);
    m_speaker = visible.front();
    m_messages.showSpeaker(m_speaker);
    if (pace == Pace::Reader)
        m_yield();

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
        // A character outside the BMP is one character: one cell, one pause.
        message::forEachCell(line, [&](char32_t character) {
            m_messages.typeCharacter(character, QPoint(x, y));
            x = int16::add(x, message::kCellWidth);
            // The speed is read anew at every character: the reader may
            // change it in the settings dialog while a message types.
            const int speed = m_settings.typingSpeed;
            if (pace == Pace::Reader && !message::typesWholeLines(speed) && !m_hurried()) {
                m_services.sleep(message::typingPauseMs(speed));
                m_yield();
            }
        });
        if (pace == Pace::Reader && message::typesWholeLines(m_settings.typingSpeed) && !m_hurried())
            m_yield();
        if (i <= kWrittenLinesKept)
            m_writtenLines << quotedPiece(line);
    }
    if (i > kWrittenLinesKept)
        m_writtenLines << QStringLiteral("… [cut: %1 of %2 lines shown]").arg(kWrittenLinesKept).arg(i);
    message::typeOver(m_shownLines, visible);
    return visible;
}
