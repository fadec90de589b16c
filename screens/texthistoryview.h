#pragma once

#include <QFont>
#include <QStringList>
#include <QWidget>
#include <vector>

class TextHistory;

// The text history over the reading window: the messages read so far with
// their speakers, the chapter captions between the chapters, the newest at
// the bottom. The reader scrolls with the wheel, the arrows and the page
// keys, and picks a message to go back to with a click or the arrows and
// Enter; the window gives it the keys, since it has the key preview.
class TextHistoryView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 34;

    // Covers the parent's whole client area.
    TextHistoryView(const TextHistory &history, QWidget &parent);

    // Lays out what the history gained since it was last open and shows it
    // with its newest message selected and in view.
    void open();
    // A key of the reading window while the history is open (the forms key
    // codes: 13 Enter, 27 Escape, 33 Page Up, 34 Page Down, 38 Up, 40 Down).
    void handleKey(int keyCode);

    // The entry selected, and how far the history is scrolled from its top.
    size_t selected() const { return m_selected; }
    int scrollOffset() const { return m_scroll; }
    int maximumScroll() const;
    // Where the entry lies in the widget as it is scrolled now.
    QRect entryRect(size_t index) const;
    void select(size_t index);

    // A word on the last choice, in the header in place of the keys' hint
    // and to the screen reader, until the reader chooses or moves again.
    void showNote(const QString &text);
    const QString &note() const { return m_note; }
    // Enter on a message that cannot be gone back to: says so and stays.
    void refuseEntry();

signals:
    // The reader asks to close the history.
    void closeRequested();
    // The reader picked an entry (Enter or a click).
    void entryChosen(size_t index);

protected:
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    QRect contentArea() const;
    int entryHeight(size_t index) const;
    void layOut();
    void scrollTo(int offset);
    void scrollBy(int delta);
    void keepSelectedInView();
    void selectNearest(int step);
    // Gives the screen reader the selected entry, which it reads out, after
    // the lines given.
    void tellSelected(QStringList before = {});
    // Page Up (-1) or Page Down (1): scrolls a page and chooses the first or
    // last message then in view.
    void turnPage(int direction);
    size_t messageInView(bool first) const;
    // The entry under a point of the widget, or the number of entries.
    size_t entryAt(QPoint point) const;
    void paintEntry(QPainter &painter, size_t index, const QRect &box) const;

    const TextHistory &m_history;
    QFont m_speakerFont;
    QFont m_textFont;
    QFont m_captionFont;
    QFont m_headerFont;
    QFont m_hintFont;
    std::vector<int> m_tops; // each entry's top in the laid-out history, then its total height
    int m_laidOutRewinds { 0 }; // the history's rewinds when it was laid out
    size_t m_selected { 0 };
    QString m_note;
    int m_scroll { 0 };
};
