#pragma once

#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QRect>

class QGraphicsView;
class QWidget;

// What a screen reader is told of a window whose content a zoom shows
// enlarged. The content then lives in a graphics scene, a window of its own
// to Qt that is never shown; Qt would present it beside the window that is
// shown, with its controls at their logical places. The screen reader is
// told instead what it is told at the plain size: the content is a child of
// the view that shows it, inside the window that is shown, and each control
// is where it is shown, at its enlarged size.
namespace enlargedaccessible {

// Where the widget is on the screen, as its screen reader presentation
// gives it: through the view that shows it when it lies in a content
// embedded in one, else where Qt places it. Empty for a hidden widget.
QRect shownRect(const QWidget &widget);

// The window that is shown for the widget: the window of the view that
// shows its content when it lies in one, else its own window.
QWidget &shownWindow(QWidget &widget);

// The view that shows the widget's window embedded in its scene, or null.
QGraphicsView *viewShowing(const QWidget &window);

// The view: its children are the contents embedded in its scene, and the
// keyboard focus, which Qt gives the view while its content is embedded, is
// the content's to tell of.
class ViewAccessible : public QAccessibleWidget {
public:
    explicit ViewAccessible(QWidget *view);

    QAccessible::State state() const override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;

private:
    QList<QWidget *> contents() const;
};

// The content: a child of the view while it is embedded, and then, as at
// the plain size, a nameless part of the window rather than a window.
class ContentAccessible : public QAccessibleWidget {
public:
    explicit ContentAccessible(QWidget *content);

    QAccessibleInterface *parent() const override;
    QString text(QAccessible::Text kind) const override;
    QAccessible::State state() const override;
    QRect rect() const override;
};

// The program: its windows without the contents that views show, which are
// children of those views instead.
class ProgramAccessible : public QAccessibleApplication {
public:
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;

private:
    QList<QAccessibleInterface *> windows() const;
};

} // namespace enlargedaccessible
