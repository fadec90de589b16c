/*
 * Answers where an embedded widget is on the screen and where it stands in the screen reader's
 * tree. viewShowing is the test the rest builds on: the geometry helpers map through the view it
 * finds, and the content's interface picks its parent, name and state by it. The view lists the
 * contents of its scene as children while the program's list leaves them out, so the two must
 * agree on what counts as embedded. Nothing is cached, so the answers change as soon as a content
 * is embedded or released.
 */
#include "forms/enlargedaccessible.h"

#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>

namespace enlargedaccessible {

namespace {

bool isEmbedded(const QWidget &window)
{
    return viewShowing(window) != nullptr;
}

} // namespace

QGraphicsView *viewShowing(const QWidget &window)
{
    // Only a top-level widget is looked up, so a caller that holds a control must pass its
    // window().
    const QGraphicsProxyWidget *proxy = window.isWindow() ? window.graphicsProxyWidget() : nullptr;
    const QGraphicsScene *scene = proxy ? proxy->scene() : nullptr;
    if (!scene || scene->views().isEmpty())
        return nullptr;
    // When several views show the scene, the first one counts for position, parent and window
    // alike.
    return scene->views().constFirst();
}

QRect shownRect(const QWidget &widget)
{
    if (!widget.isVisible())
        return QRect();
    const QWidget *top = widget.window();
    const QGraphicsView *view = viewShowing(*top);
    if (!view)
        return QRect(widget.mapToGlobal(QPoint(0, 0)), widget.size());
    // Qt places a widget of an embedded content by the content's own window,
    // which is never shown, and at its logical size.
    const QRectF inContent(widget.mapTo(top, QPoint(0, 0)), widget.size());
    const QTransform toViewport = top->graphicsProxyWidget()->sceneTransform() * view->viewportTransform();
    // With the content at the scene's origin and an unscrolled view scaled by 2, a control at (10,
    // 20) of size 30x15 becomes (20, 40) of size 60x30. Fractions are rounded outwards, so the
    // whole control stays covered.
    const QRect inViewport = toViewport.mapRect(inContent).toAlignedRect();
    return inViewport.translated(view->viewport()->mapToGlobal(QPoint(0, 0)));
}

QWidget &shownWindow(QWidget &widget)
{
    QGraphicsView *view = viewShowing(*widget.window());
    return view ? *view->window() : *widget.window();
}

ViewAccessible::ViewAccessible(QWidget *view)
    : QAccessibleWidget(view, QAccessible::Client)
{
}

QList<QWidget *> ViewAccessible::contents() const
{
    QList<QWidget *> found;
    const QGraphicsScene *scene = static_cast<const QGraphicsView *>(widget())->scene();
    if (!scene)
        return found;
    for (QGraphicsItem *item : scene->items(Qt::AscendingOrder)) {
        if (auto *proxy = qgraphicsitem_cast<QGraphicsProxyWidget *>(item); proxy && proxy->widget())
            found.append(proxy->widget());
    }
    return found;
}

QAccessible::State ViewAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    // A view without embedded contents keeps its own focus state.
    if (!contents().isEmpty()) {
        state.focusable = false;
        state.focused = false;
    }
    return state;
}

int ViewAccessible::childCount() const
{
    return int(contents().size());
}

QAccessibleInterface *ViewAccessible::child(int index) const
{
    const QList<QWidget *> all = contents();
    if (index < 0 || index >= all.size())
        return nullptr;
    return QAccessible::queryAccessibleInterface(all.at(index));
}

int ViewAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    if (!child)
        return -1;
    // An object that is no widget casts to null, which contents() never holds, so the result is
    // -1.
    return int(contents().indexOf(qobject_cast<QWidget *>(child->object())));
}

ContentAccessible::ContentAccessible(QWidget *content)
    : QAccessibleWidget(content, QAccessible::Client)
{
}

QAccessibleInterface *ContentAccessible::parent() const
{
    if (QGraphicsView *view = viewShowing(*widget()))
        return QAccessible::queryAccessibleInterface(view);
    return QAccessibleWidget::parent();
}

QString ContentAccessible::text(QAccessible::Text kind) const
{
    // Qt names a window by its title, which the embedded content bears only
    // for window lists.
    if (kind == QAccessible::Name && isEmbedded(*widget()))
        return widget()->accessibleName();
    return QAccessibleWidget::text(kind);
}

QAccessible::State ContentAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    if (isEmbedded(*widget())) {
        state.active = false;
        state.movable = false;
        state.sizeable = false;
    }
    return state;
}

QRect ContentAccessible::rect() const
{
    return shownRect(*widget());
}

QList<QAccessibleInterface *> ProgramAccessible::windows() const
{
    QList<QAccessibleInterface *> shown;
    // The base class is named explicitly: a plain childCount() or child() would reach the
    // overrides below, which call windows() again without end.
    for (int i = 0; i < QAccessibleApplication::childCount(); ++i) {
        QAccessibleInterface *window = QAccessibleApplication::child(i);
        const QObject *object = window ? window->object() : nullptr;
        if (object && object->isWidgetType() && isEmbedded(*static_cast<const QWidget *>(object)))
            continue;
        shown.append(window);
    }
    return shown;
}

int ProgramAccessible::childCount() const
{
    return int(windows().size());
}

QAccessibleInterface *ProgramAccessible::child(int index) const
{
    // The index counts the filtered list: with windows A, B and C of which B is embedded, index 1
    // gives C.
    const QList<QAccessibleInterface *> all = windows();
    return index >= 0 && index < all.size() ? all.at(index) : nullptr;
}

int ProgramAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    return int(windows().indexOf(const_cast<QAccessibleInterface *>(child)));
}

} // namespace enlargedaccessible
