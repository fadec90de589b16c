#include "screens/texthistoryview.h"

#include "engine/texthistory.h"
#include "forms/accessibility.h"
#include "forms/fonts.h"
#include "forms/formwindow.h"
#include "story/messagetext.h"

#include <algorithm>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace {

// The colours of the message area: white panel, black names, dark grey
// text, and the blue of "▼" for what the reader can act on.
const QColor kPanel(Qt::white);
const QColor kName(Qt::black);
const QColor kText(64, 64, 64);
const QColor kMark(33, 94, 218);
const QColor kSelected(234, 240, 252);
const QColor kSelectedEarlier(242, 242, 242);
const QColor kRule(224, 224, 224);
const QColor kEarlierMark(160, 160, 160);

constexpr int kLeft = 20; // the entries' text starts here
constexpr int kRight = 22; // room for the scroll mark on the right
constexpr int kPadding = 6; // above and below a message
constexpr int kTextIndent = 12; // a message's lines stand in from its speaker
// Rows stand as far apart as the lines of the text surface.
constexpr int kLineHeight = message::kLineHeight;
constexpr int kSpeakerHeight = 22;
constexpr int kCaptionHeight = 44;
constexpr int kWheelStep = 3 * kLineHeight;

const QString kTitle = QStringLiteral("履歴");
const QString kKeysHint = QStringLiteral("↑↓ 選ぶ　Enter ここから読み直す　Esc 閉じる");
const QString kCannotGoBack = QStringLiteral("この文からは読み直せません");

using namespace formskeys;

// A line cut into rows that fit the width, each a line height apart;
// an empty line keeps its row.
QStringList wrapped(const QFontMetrics &metrics, const QString &line, int width)
{
    // Nearly every line of a story fits, and fits at once.
    if (metrics.horizontalAdvance(line) <= width)
        return { line };
    QStringList rows;
    qsizetype start = 0;
    do {
        qsizetype end = start;
        while (end < line.size() && metrics.horizontalAdvance(line.mid(start, end - start + 1)) <= width)
            ++end;
        if (end == start && end < line.size())
            ++end;
        rows << line.mid(start, end - start);
        start = end;
    } while (start < line.size());
    return rows;
}

// Draws a row as the text surface would: a dash that the surface's font
// leaves broken comes from the font that joins it, so that "――" reads as
// one line here as well.
void drawRow(QPainter &painter, const QFont &font, const QString &row, QPoint topLeft)
{
    int x = topLeft.x();
    qsizetype start = 0;
    while (start < row.size()) {
        const QFont runFont = fonts::forCharacter(font, row.at(start));
        qsizetype end = start + 1;
        while (end < row.size() && fonts::forCharacter(font, row.at(end)) == runFont)
            ++end;
        const QString run = row.mid(start, end - start);
        painter.setFont(runFont);
        painter.drawText(QRect(x, topLeft.y(), 10000, kLineHeight), Qt::AlignLeft | Qt::AlignVCenter, run);
        x += QFontMetrics(runFont).horizontalAdvance(run);
        start = end;
    }
    painter.setFont(font);
}

bool isMessage(const TextHistory::Entry &entry)
{
    return entry.kind == TextHistory::Entry::Kind::Message;
}

} // namespace

TextHistoryView::TextHistoryView(const TextHistory &history, QWidget &parent)
    : QWidget(&parent)
    , m_history(history)
    , m_speakerFont(fonts::named(fonts::kProportionalGothic, 12, true))
    , m_textFont(fonts::named(fonts::kGothic, 12))
    , m_captionFont(fonts::named(fonts::kProportionalGothic, 14.25, true))
    , m_headerFont(fonts::named(fonts::kProportionalGothic, 14.25, true))
    , m_hintFont(fonts::named(fonts::kProportionalGothic, 9))
{
    setObjectName(QStringLiteral("textHistory"));
    accessibility::presentAsLiveText(*this, kTitle);
    // The history keeps the focus while it is open (see focusNextPrevChild).
    setFocusPolicy(Qt::StrongFocus);
    setGeometry(parent.rect());
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setCursor(Qt::ArrowCursor);
    hide();
}

QRect TextHistoryView::contentArea() const
{
    return QRect(0, kHeaderHeight, width(), height() - kHeaderHeight).adjusted(1, 4, -1, -5);
}

int TextHistoryView::entryHeight(size_t index) const
{
    const TextHistory::Entry &entry = m_history.entries()[index];
    if (!isMessage(entry))
        return kCaptionHeight;
    const int textWidth = width() - kLeft - kRight - kTextIndent;
    const QFontMetrics metrics(m_textFont);
    int height = 2 * kPadding + (entry.speaker.isEmpty() ? 0 : kSpeakerHeight);
    for (const QString &line : entry.lines)
        height += int(wrapped(metrics, line, textWidth).size()) * kLineHeight;
    return height;
}

void TextHistoryView::layOut()
{
    // The entries laid out before stay as they were unless the reading went
    // back since, so only the new ones are measured.
    if (m_tops.empty() || m_laidOutRewinds != m_history.rewinds() || m_tops.size() > m_history.entries().size() + 1) {
        m_tops.assign(1, 0);
        m_laidOutRewinds = m_history.rewinds();
    }
    for (size_t i = m_tops.size() - 1; i < m_history.entries().size(); ++i)
        m_tops.push_back(m_tops.back() + entryHeight(i));
}

int TextHistoryView::maximumScroll() const
{
    const int total = m_tops.empty() ? 0 : m_tops.back();
    return std::max(0, total - contentArea().height());
}

QRect TextHistoryView::entryRect(size_t index) const
{
    if (index + 1 >= m_tops.size())
        return QRect();
    const QRect area = contentArea();
    return QRect(area.left(), area.top() + m_tops[index] - m_scroll, area.width(), m_tops[index + 1] - m_tops[index]);
}

void TextHistoryView::open()
{
    showNote(QString());
    layOut();
    m_selected = m_history.entries().size();
    for (size_t i = m_history.entries().size(); i-- > 0;) {
        if (isMessage(m_history.entries()[i])) {
            m_selected = i;
            break;
        }
    }
    m_scroll = maximumScroll();
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
    // After the focus: the screen reader speaks text told of the focused
    // object, and reads the events in turn. Orca says nothing of a terminal
    // that takes the focus, so the history names itself and its keys, as
    // its header shows them, before the entry chosen.
    tellSelected(QStringList { kTitle, kKeysHint });
    update();
}

bool TextHistoryView::focusNextPrevChild(bool)
{
    // Tab and Shift+Tab would take the focus to the message area under the
    // history, where the screen reader hears nothing of the history's keys.
    return true;
}

void TextHistoryView::showNote(const QString &text)
{
    m_note = text;
    setAccessibleDescription(text);
    if (!text.isEmpty())
        accessibility::tellBeforeLiveText(*this, text);
    update();
}

void TextHistoryView::tellSelected(QStringList parts)
{
    const auto &entries = m_history.entries();
    if (m_selected >= entries.size()) {
        if (!parts.isEmpty())
            accessibility::replaceLiveText(*this, parts.join(u'\n'));
        return;
    }
    // The caption before the first message of a chapter goes with it, so
    // that the reader hears where a chapter begins.
    if (m_selected > 0 && !isMessage(entries[m_selected - 1]))
        parts << entries[m_selected - 1].speaker;
    const TextHistory::Entry &entry = entries[m_selected];
    if (!entry.speaker.isEmpty())
        parts << entry.speaker;
    for (const QString &line : entry.lines) {
        if (!line.isEmpty())
            parts << line;
    }
    // A message that Enter cannot go back to is drawn with a grey mark; the
    // screen reader hears it in words.
    if (!m_history.canGoBackTo(m_selected))
        parts << kCannotGoBack;
    accessibility::replaceLiveText(*this, parts.join(u'\n'));
}

void TextHistoryView::refuseEntry()
{
    showNote(kCannotGoBack);
}

void TextHistoryView::select(size_t index)
{
    if (index >= m_history.entries().size() || !isMessage(m_history.entries()[index]))
        return;
    if (index != m_selected)
        showNote(QString());
    m_selected = index;
    keepSelectedInView();
    tellSelected();
    update();
}

void TextHistoryView::scrollTo(int offset)
{
    const int clamped = std::clamp(offset, 0, maximumScroll());
    if (clamped == m_scroll)
        return;
    m_scroll = clamped;
    update();
}

void TextHistoryView::scrollBy(int delta)
{
    scrollTo(m_scroll + delta);
}

void TextHistoryView::keepSelectedInView()
{
    if (m_selected + 1 >= m_tops.size())
        return;
    const int top = m_tops[m_selected];
    const int bottom = m_tops[m_selected + 1];
    const int visible = contentArea().height();
    if (top < m_scroll)
        scrollTo(top);
    else if (bottom > m_scroll + visible)
        scrollTo(bottom - visible);
}

void TextHistoryView::selectNearest(int step)
{
    const auto &entries = m_history.entries();
    for (size_t i = m_selected;;) {
        if ((step < 0 && i == 0) || (step > 0 && i + 1 >= entries.size()))
            return;
        i = step < 0 ? i - 1 : i + 1;
        if (isMessage(entries[i])) {
            select(i);
            return;
        }
    }
}

void TextHistoryView::handleKey(int keyCode)
{
    switch (keyCode) {
    case kEscape:
        emit closeRequested();
        return;
    case kEnter:
        emit entryChosen(m_selected);
        return;
    case kUp:
        selectNearest(-1);
        return;
    case kDown:
        selectNearest(1);
        return;
    case kPageUp:
    case kPageDown:
        turnPage(keyCode == kPageUp ? -1 : 1);
        return;
    default:
        return;
    }
}

void TextHistoryView::turnPage(int direction)
{
    scrollBy(direction * (contentArea().height() - kLineHeight * 2));
    // The choice follows to the first (Page Up) or last (Page Down) message
    // in view, so that Enter acts on a message the reader sees, and it is
    // told again at either end, so that the key is never silent.
    const size_t index = messageInView(direction < 0);
    if (index < m_history.entries().size() && index != m_selected) {
        showNote(QString());
        m_selected = index;
    }
    tellSelected();
    update();
}

size_t TextHistoryView::messageInView(bool first) const
{
    const auto &entries = m_history.entries();
    const int top = m_scroll;
    const int bottom = m_scroll + contentArea().height();
    // Wholly in view where one is, else the nearest that is partly.
    size_t partly = entries.size();
    for (size_t k = 0; k < entries.size() && k + 1 < m_tops.size(); ++k) {
        const size_t i = first ? k : entries.size() - 1 - k;
        if (!isMessage(entries[i]) || m_tops[i + 1] <= top || m_tops[i] >= bottom)
            continue;
        if (m_tops[i] >= top && m_tops[i + 1] <= bottom)
            return i;
        if (partly == entries.size())
            partly = i;
    }
    return partly;
}

size_t TextHistoryView::entryAt(QPoint point) const
{
    const QRect area = contentArea();
    if (!area.contains(point) || m_tops.size() < 2)
        return m_history.entries().size();
    const int y = point.y() - area.top() + m_scroll;
    const auto after = std::upper_bound(m_tops.begin(), m_tops.end(), y);
    if (after == m_tops.begin() || after == m_tops.end())
        return m_history.entries().size();
    return size_t(after - m_tops.begin() - 1);
}

void TextHistoryView::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() == Qt::RightButton) {
        emit closeRequested();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // A message of an earlier chapter is only selected: a click that would
    // close the history there would take the reader by surprise.
    const size_t index = entryAt(event->position().toPoint());
    if (index < m_history.entries().size() && isMessage(m_history.entries()[index])) {
        select(index);
        if (m_history.canGoBackTo(index))
            emit entryChosen(index);
    }
}

void TextHistoryView::wheelEvent(QWheelEvent *event)
{
    event->accept();
    const int delta = event->angleDelta().y();
    if (delta > 0) {
        scrollBy(-kWheelStep);
    } else if (delta < 0) {
        // Turned down past the newest message, the wheel takes the reader
        // back to the story.
        if (m_scroll >= maximumScroll())
            emit closeRequested();
        else
            scrollBy(kWheelStep);
    }
}

void TextHistoryView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), kPanel);

    // The header in the blue of "▼", with the keys that work here.
    const QRect header(0, 0, width(), kHeaderHeight);
    painter.fillRect(header, kMark);
    painter.setPen(Qt::white);
    painter.setFont(m_headerFont);
    painter.drawText(header.adjusted(kLeft, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, kTitle);
    painter.setFont(m_hintFont);
    painter.drawText(
        header.adjusted(0, 0, -kLeft, 0), Qt::AlignRight | Qt::AlignVCenter, m_note.isEmpty() ? kKeysHint : m_note);

    const QRect area = contentArea();
    painter.save();
    painter.setClipRect(area);
    for (size_t i = 0; i + 1 < m_tops.size(); ++i) {
        const QRect box = entryRect(i);
        if (box.top() + box.height() < area.top())
            continue;
        if (box.top() > area.bottom())
            break;
        paintEntry(painter, i, box);
    }
    painter.restore();

    if (m_history.isEmpty()) {
        painter.setPen(kText);
        painter.setFont(m_textFont);
        painter.drawText(area, Qt::AlignCenter, QStringLiteral("まだ何も読んでいません"));
    }

    // A slim scroll mark, as long as the part of the history in view.
    const int total = m_tops.empty() ? 0 : m_tops.back();
    if (total > area.height()) {
        const QRect track(width() - 10, area.top() + 2, 4, area.height() - 4);
        painter.fillRect(track, kRule);
        const int length = std::max(16, track.height() * area.height() / total);
        const int top = track.top() + (track.height() - length) * m_scroll / std::max(1, maximumScroll());
        painter.fillRect(QRect(track.left(), top, track.width(), length), kMark);
    }

    // The frame of the message panel round the whole.
    painter.setPen(QColor(Qt::black));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TextHistoryView::paintEntry(QPainter &painter, size_t index, const QRect &box) const
{
    const TextHistory::Entry &entry = m_history.entries()[index];
    if (!isMessage(entry)) {
        // A chapter caption between two rules, as the stage showed it.
        painter.setFont(m_captionFont);
        painter.setPen(kMark);
        const QFontMetrics metrics(m_captionFont);
        const int textWidth = metrics.horizontalAdvance(entry.speaker);
        const int middle = box.center().y();
        const int gap = 14;
        const int left = box.left() + (box.width() - textWidth) / 2;
        painter.drawText(box, Qt::AlignHCenter | Qt::AlignVCenter, entry.speaker);
        painter.fillRect(QRect(box.left() + kLeft, middle, std::max(0, left - gap - box.left() - kLeft), 1), kMark);
        const int rightStart = left + textWidth + gap;
        painter.fillRect(QRect(rightStart, middle, std::max(0, box.right() - kRight - rightStart), 1), kMark);
        return;
    }

    const bool canGoBack = m_history.canGoBackTo(index);
    if (index == m_selected) {
        painter.fillRect(box.adjusted(0, 0, -kRight + 6, -1), canGoBack ? kSelected : kSelectedEarlier);
        painter.fillRect(QRect(box.left() + 4, box.top() + 4, 3, box.height() - 9), canGoBack ? kMark : kEarlierMark);
    }
    int y = box.top() + kPadding;
    if (!entry.speaker.isEmpty()) {
        painter.setFont(m_speakerFont);
        painter.setPen(kName);
        painter.drawText(QRect(box.left() + kLeft, y, box.width() - kLeft - kRight, kSpeakerHeight),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, entry.speaker);
        y += kSpeakerHeight;
    }
    painter.setFont(m_textFont);
    painter.setPen(kText);
    const int textLeft = box.left() + kLeft + kTextIndent;
    const int textWidth = box.width() - kLeft - kRight - kTextIndent;
    const QFontMetrics metrics(m_textFont);
    for (const QString &line : entry.lines) {
        for (const QString &row : wrapped(metrics, line, textWidth)) {
            drawRow(painter, m_textFont, row, QPoint(textLeft, y));
            y += kLineHeight;
        }
    }
    painter.fillRect(QRect(box.left() + kLeft, box.bottom(), box.width() - kLeft - kRight, 1), kRule);
}
