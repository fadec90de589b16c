#pragma once

#include <QLabel>

// A label that owns its clicks: a press and a release on it make a Click, and
// neither reaches the parent (a QLabel would let them through to it).
//
// A label that comes and goes often can stay a shown widget and be put out
// of sight with setShown instead: it then draws nothing and lets the mouse
// through to what lies under it, as a hidden widget would. Showing a widget
// makes Qt ask the window system where the pointer is, a round trip to the
// X server, which a label shown once a message should not cost.
class ClickableLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

    // Whether the label is in sight; it is unless setShown(false) put it out
    // of sight (a hidden widget is out of sight in any case).
    bool isShown() const { return m_shown && !isHidden(); }
    void setShown(bool shown);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_pressed { false };
    bool m_shown { true };
};
