#pragma once

#include <QScrollBar>

// A vertical scroll bar too short for a track: it shows only its two arrow
// buttons, one above the other, as the forms runtime draws a scroll bar whose
// height leaves no room for the thumb. The upper arrow steps towards the
// minimum, the lower one towards the maximum, and a held arrow repeats.
class ArrowScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit ArrowScrollBar(QWidget *parent = nullptr);

    // The rectangles of the two arrow buttons, for painting and hit tests.
    QRect upperArrowRect() const;
    QRect lowerArrowRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    enum class Part { None, Upper, Lower };

    Part partAt(const QPoint &position) const;
    void paintArrowButton(QPainter &painter, const QRect &area, bool pointsUp, bool sunken) const;

    // The arrow held down, and whether the pointer is still over it.
    Part m_pressed { Part::None };
    bool m_pressedUnderMouse { false };
};
