#pragma once

#include <QAbstractButton>
#include <QPixmap>

// A command button with a picture face: the picture is centred on the button
// and clipped to it, the caption is drawn over it, and the button keeps the
// raised edge of an ordinary button, sunken while it is held down. Like a
// command button of the forms runtime, Enter clicks it while it has the focus.
class PictureButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit PictureButton(QWidget *parent = nullptr);
    explicit PictureButton(const QString &caption, QWidget *parent = nullptr);

    // The face. An empty one leaves the plain button colour.
    void setFace(const QPixmap &face);
    const QPixmap &face() const { return m_face; }

    // Loads the face from a file or a Qt resource. When it cannot be read,
    // the button keeps the plain button colour and false is returned, so
    // that a missing picture does not stop a window from opening.
    bool setFaceFrom(const QString &path);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPixmap m_face;
};
