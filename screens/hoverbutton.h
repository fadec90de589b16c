#pragma once

#include <array>
#include <QObject>
#include <QRect>
#include <QString>

class ClickableLabel;
class QWidget;

// One of the title menu's picture buttons: an array of two borderless picture
// boxes at the same place, element 0 with the normal image and, in front of
// it, element 1 with the hover image, hidden at start. Whichever element is
// under the pointer raises the button's own mouseMoved and clicked. A hidden
// element gets no mouse events at all, so a button whose normal image is
// hidden can neither light up nor be clicked.
//
// Each element decodes its picture the first time it is shown, not when the
// button is made: the hover images and the locked entries are not on the
// screen when the title menu first appears, and decoding them then would only
// delay that first paint.
class HoverButton : public QObject {
    Q_OBJECT
public:
    // The elements are named "<name>Normal" and "<name>Hover". A picture that cannot
    // be loaded leaves its element blank; the button still works.
    HoverButton(QWidget &parent, const QString &name, const QRect &geometry, const QString &normalPicture,
        const QString &hoverPicture);

    ClickableLabel &element(int index) { return *m_elements.at(static_cast<std::size_t>(index)); }
    const ClickableLabel &element(int index) const { return *m_elements.at(static_cast<std::size_t>(index)); }

    void showNormal();
    void showHover();
    void hideHover();
    bool isNormalShown() const;
    bool isHoverShown() const;
    // Presses the button as a click on either element does.
    void click() { emit clicked(); }

signals:
    void mouseMoved();
    void clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::array<ClickableLabel *, 2> m_elements {};
    // The picture of each element until it has been loaded; an empty path
    // once it has (whether or not the file could be read).
    std::array<QString, 2> m_pendingPictures;
};
