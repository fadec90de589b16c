#pragma once

#include <QWidget>

class QPlainTextEdit;

// Shows, during a live reading, the fault that the story's last save holds,
// in the checker's words, so that the author sees it without the reading
// ending. It stays until the next save; it takes no focus from the reading.
// Under a zoom it shows as large as the program's other windows, its text
// drawn at the enlarged size.
class StoryFaultWindow : public QWidget {
public:
    explicit StoryFaultWindow(int zoom = 1, QWidget *parent = nullptr);

    void showFault(const QString &report);
    // The chapter being read was saved without a message or a pause left:
    // the reading has nowhere in it to go back to.
    void showNoStopLeft(const QString &chapterFile);
    QString text() const;

private:
    void showText(const QString &text);

    QPlainTextEdit *m_text { nullptr };
};
