#include "platform/accessibility.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QWidget>

namespace {

// The dynamic property that marks a widget for the factory below; its value
// is one of the presentations.
constexpr char kPresentation[] = "veldranaAccessiblePresentation";

enum class Presentation { Button, Option, Group, Text, Hidden };

class PresentedWidget : public QAccessibleWidget {
public:
    PresentedWidget(QWidget *widget, QAccessible::Role role, Presentation presentation)
        : QAccessibleWidget(widget, role)
        , m_presentation(presentation)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (m_presentation == Presentation::Hidden)
            state.invisible = true;
        if (m_presentation == Presentation::Option) {
            state.checkable = true;
            state.checked = static_cast<const QAbstractButton *>(object())->isChecked();
        }
        return state;
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name && m_presentation == Presentation::Option && widget()->accessibleName().isEmpty())
            return static_cast<const QAbstractButton *>(object())->text();
        return QAccessibleWidget::text(kind);
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (m_presentation == Presentation::Button || m_presentation == Presentation::Option)
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString &actionName) override
    {
        if (actionName != pressAction()) {
            QAccessibleWidget::doAction(actionName);
        } else if (m_presentation == Presentation::Option) {
            static_cast<QAbstractButton *>(object())->click();
        } else if (m_presentation == Presentation::Button) {
            // The label owns its clicks; raising its signal is what a click
            // on it does.
            QMetaObject::invokeMethod(widget(), "clicked");
        }
    }

private:
    Presentation m_presentation;
};

// Read-only text: the widget's accessible name, offered through the text
// interface as well so that a screen reader's review commands reach it.
class PresentedText : public PresentedWidget, public QAccessibleTextInterface {
public:
    explicit PresentedText(QWidget *widget)
        : PresentedWidget(widget, QAccessible::StaticText, Presentation::Text)
    {
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return PresentedWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Value ? QString() : PresentedWidget::text(kind);
    }

    QString text(int startOffset, int endOffset) const override
    {
        return content().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(content().size()); }
    void selection(int, int *startOffset, int *endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override { }
    void removeSelection(int) override { }
    void setSelection(int, int, int) override { }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override { }
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override { }
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return QString();
    }

private:
    QString content() const { return widget()->accessibleName(); }
};

class EnterPresses : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !key->isAutoRepeat()) {
                static_cast<QAbstractButton *>(watched)->click();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

QAccessibleInterface *presentedInterface(const QString &, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    const QVariant mark = object->property(kPresentation);
    if (!mark.isValid())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    switch (static_cast<Presentation>(mark.toInt())) {
    case Presentation::Button:
        return new PresentedWidget(widget, QAccessible::Button, Presentation::Button);
    case Presentation::Option:
        return new PresentedWidget(widget, QAccessible::RadioButton, Presentation::Option);
    case Presentation::Group:
        return new PresentedWidget(widget, QAccessible::Grouping, Presentation::Group);
    case Presentation::Text:
        return new PresentedText(widget);
    case Presentation::Hidden:
        return new PresentedWidget(widget, QAccessible::Graphic, Presentation::Hidden);
    }
    return nullptr;
}

void mark(QWidget &widget, Presentation presentation)
{
    // Qt asks every factory for every object; one factory serves all the
    // marked widgets, installed the first time a widget is marked.
    static const bool installed = [] {
        QAccessible::installFactory(presentedInterface);
        return true;
    }();
    Q_UNUSED(installed);
    widget.setProperty(kPresentation, static_cast<int>(presentation));
    // A widget that told of a change while it was being made (a label given
    // its text) has been described already, and Qt keeps that description;
    // it is dropped so that the next question reaches the factory.
    if (QAccessible::isActive()) {
        if (QAccessibleInterface *described = QAccessible::queryAccessibleInterface(&widget))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(described));
    }
}

} // namespace

namespace accessibility {

void presentAsButton(QWidget &widget, const QString &name)
{
    mark(widget, Presentation::Button);
    widget.setAccessibleName(name);
}

void presentAsOption(QAbstractButton &button)
{
    mark(button, Presentation::Option);
}

void presentAsGroup(QWidget &widget, const QString &name)
{
    mark(widget, Presentation::Group);
    widget.setAccessibleName(name);
}

void presentAsText(QWidget &widget)
{
    mark(widget, Presentation::Text);
}

void hideFromReaders(QWidget &widget)
{
    mark(widget, Presentation::Hidden);
}

void pressOnEnter(QAbstractButton &button)
{
    button.installEventFilter(new EnterPresses(&button));
}

void renameAndAnnounce(QWidget &widget, const QString &name)
{
    if (widget.accessibleName() != name) {
        // Qt tells the screen reader of a changed name itself.
        widget.setAccessibleName(name);
        return;
    }
    QAccessibleEvent event(&widget, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

} // namespace accessibility
