#include "engine/texthistory.h"

#include "story/chapters.h"

void TextHistory::chapterOpened(int chapter, const QString &)
{
    ++m_chapterOpenings;
    Entry caption;
    caption.kind = Entry::Kind::ChapterCaption;
    caption.chapter = chapter;
    caption.chapterOpening = m_chapterOpenings;
    // Named as the history's other labels are, in Japanese.
    caption.speaker = chapters::name(int16_t(chapter), chapters::Language::Japanese);
    m_entries.push_back(std::move(caption));
    m_firstWithoutStop = m_entries.size();
}

TextHistory::Entry &TextHistory::addMessage(int chapter, int line, bool waits)
{
    Entry entry;
    entry.chapter = chapter;
    entry.chapterOpening = m_chapterOpenings;
    entry.line = line;
    entry.waits = waits;
    m_entries.push_back(std::move(entry));
    return m_entries.back();
}

void TextHistory::messageShown(const ShownMessage &message)
{
    Entry &entry = addMessage(message.chapter, message.line, message.waits);
    entry.speaker = message.speaker;
    entry.lines = message.lines;
}

void TextHistory::messagePassed(const PassedMessage &message)
{
    addMessage(message.chapter, message.line, message.waits);
    m_unwritten.push_back({ m_entries.size() - 1, message });
}

void TextHistory::writeOut() const
{
    for (const Unwritten &unwritten : m_unwritten) {
        ShownMessage shown = unwritten.message.shown();
        Entry &entry = m_entries[unwritten.index];
        entry.speaker = std::move(shown.speaker);
        entry.lines = std::move(shown.lines);
    }
    m_unwritten.clear();
}

const std::vector<TextHistory::Entry> &TextHistory::entries() const
{
    writeOut();
    return m_entries;
}

void TextHistory::stopped(const ReadingStop &stop)
{
    const bool inChapter = stop.kind == ReadingStop::Kind::Message || stop.kind == ReadingStop::Kind::Pause;
    for (size_t i = m_firstWithoutStop; i < m_entries.size(); ++i) {
        if (inChapter && m_entries[i].kind == Entry::Kind::Message) {
            m_entries[i].stopLine = stop.line;
            m_entries[i].stopLineText = stop.lineText;
        }
    }
    m_firstWithoutStop = m_entries.size();
}

bool TextHistory::canGoBackTo(size_t index) const
{
    if (index >= m_entries.size())
        return false;
    const Entry &entry = m_entries[index];
    return entry.kind == Entry::Kind::Message && entry.chapterOpening == m_chapterOpenings && entry.stopLine > 0;
}

void TextHistory::goBackTo(size_t index, int lineNow)
{
    writeOut();
    if (!canGoBackTo(index))
        return;
    // Every message of the same advance was on the screen at that stop.
    const int stopLine = m_entries[index].stopLine;
    size_t keep = index + 1;
    while (keep < m_entries.size() && m_entries[keep].chapterOpening == m_chapterOpenings
        && m_entries[keep].stopLine == stopLine)
        ++keep;
    m_entries.erase(m_entries.begin() + std::ptrdiff_t(keep), m_entries.end());
    if (lineNow > 0) {
        for (size_t i = index + 1; i-- > 0 && m_entries[i].chapterOpening == m_chapterOpenings;) {
            if (m_entries[i].stopLine == stopLine)
                m_entries[i].stopLine = lineNow;
        }
    }
    ++m_rewinds;
    m_firstWithoutStop = m_entries.size();
}

void TextHistory::rewindToChapterStart()
{
    writeOut();
    size_t keep = m_entries.size();
    while (keep > 0 && m_entries[keep - 1].kind == Entry::Kind::Message
        && m_entries[keep - 1].chapterOpening == m_chapterOpenings)
        --keep;
    m_entries.erase(m_entries.begin() + std::ptrdiff_t(keep), m_entries.end());
    ++m_rewinds;
    m_firstWithoutStop = m_entries.size();
}

QString TextHistory::plainText(const QString &speaker, const QStringList &lines)
{
    QStringList text;
    if (!speaker.isEmpty())
        text << speaker;
    text << lines;
    return text.join(QLatin1Char('\n'));
}

size_t TextHistory::textBytes() const
{
    writeOut();
    size_t bytes = m_entries.capacity() * sizeof(Entry);
    for (const Entry &entry : m_entries) {
        bytes += size_t(entry.speaker.capacity()) * sizeof(QChar);
        for (const QString &line : entry.lines)
            bytes += sizeof(QString) + size_t(line.capacity()) * sizeof(QChar);
    }
    return bytes;
}

QString TextHistory::lastMessageText() const
{
    writeOut();
    for (auto entry = m_entries.rbegin(); entry != m_entries.rend(); ++entry) {
        if (entry->kind == Entry::Kind::Message)
            return plainText(entry->speaker, entry->lines);
    }
    return {};
}
