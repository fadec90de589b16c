#pragma once

#include <QPointer>
#include <QWidget>

// A ring round whichever button, option or scroll bar of a window has the
// keyboard focus, for
// windows whose controls are drawn so that their own focus shows hardly at
// all (radio buttons on a painted ground, picture buttons). The ring is
// black outside and white inside, 2 pixels each, so that one of the two
// stands out from any ground by far more than 3:1. It lies round the control, takes no
// clicks and follows the focus within the window it lies in: the window, or
// the content that a zoom host shows enlarged, where the ring is enlarged
// with the controls.
class FocusMark : public QWidget {
    Q_OBJECT
public:
    explicit FocusMark(QWidget &window);
    ~FocusMark() override;

    // The control the ring is round, or none.
    QWidget *marked() const { return m_marked; }

    static constexpr int kOuterWidth = 2;
    static constexpr int kInnerWidth = 2;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow(QWidget *focused);
    void place();

    QPointer<QWidget> m_marked;
};
