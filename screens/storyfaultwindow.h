#pragma once

#include <QWidget>

class QPlainTextEdit;

// Shows, during a live reading, the fault that the story's last save holds,
// in the checker's words, so that the author sees it without the reading
// ending. It stays until the next save; it takes no focus from the reading.
class StoryFaultWindow : public QWidget {
public:
    explicit StoryFaultWindow(QWidget *parent = nullptr);

    void showFault(const QString &report);
    QString text() const;

private:
    QPlainTextEdit *m_text { nullptr };
};
