#pragma once

#include <QObject>
#include <QString>
#include <vector>

class HoverButton;
class QKeyEvent;
class QWidget;

// The title menu without a mouse: Tab and the arrow keys light the next or
// the previous button, Enter and Space press the lit one. A button is lit as
// the pointer lights it, by showing its hover image, and the keys light one
// button at a time, as the pointer does when it crosses the bare window
// between two buttons. While nothing is lit, the keys count from the
// button that has the focus: the first Tab lights the one after it. A button whose normal image is hidden cannot be
// lit, by keys no more than by the pointer. The keyboard focus goes with the lit button, so that a screen reader names
// the button that Enter presses, and a button lit by a key is lit again when the menu comes back from the window
// it opened; each button is presented to the screen reader as a push button with the word on its
// picture.
class TitleMenuAccess : public QObject {
    Q_OBJECT
public:
    struct Entry {
        HoverButton *button { nullptr };
        QString name; // what the screen reader calls the button
    };

    // The entries in the order that Tab goes through them.
    TitleMenuAccess(QWidget &menu, std::vector<Entry> entries);

    // The button that Enter presses: the one lit last, by a key or the
    // pointer, while it is lit; otherwise the one with the focus.
    HoverButton *current() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Direction { Next, Previous };

    bool keyPressed(const QKeyEvent &key);
    void move(Direction direction);
    // Enter or Space: the lit button pressed, or shown lit first when what
    // Enter would press is not plain to see.
    void press();
    // Lights the button alone and gives it the focus.
    void light(HoverButton &target, Qt::FocusReason reason = Qt::OtherFocusReason);
    HoverButton *neighbour(const HoverButton *from, Direction direction) const;
    HoverButton *litButton() const;
    HoverButton *focusedButton() const;
    int indexOf(const HoverButton *button) const;

    QWidget &m_menu;
    std::vector<Entry> m_entries;
    HoverButton *m_lastLit { nullptr };
};
