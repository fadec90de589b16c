#pragma once

#include <QLabel>

// A label that owns its clicks: a press and a release on it make a Click, and
// neither reaches the parent (a QLabel would let them through to it).
class ClickableLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_pressed { false };
};
