#include "forms/accessibility.h"

#include "forms/enlargedaccessible.h"
#include "forms/formwindow.h"

#include <algorithm>
#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QApplication>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QWidget>

namespace {

// The dynamic property that marks a widget for the factory below; its value
// is one of the presentations.
constexpr char kPresentation[] = "veldranaAccessiblePresentation";
// The dynamic property that holds the text of a widget presented as text
// that arrives over time.
constexpr char kLiveText[] = "veldranaAccessibleLiveText";
// How many characters at the start of that text are a note told before it,
// and where the caret stands when it is not after the whole text.
constexpr char kNoteLength[] = "veldranaAccessibleNoteLength";
constexpr char kCaret[] = "veldranaAccessibleCaret";

enum class Presentation { Button, Option, Group, LiveText, Hidden, Dialog, Frame, EnlargingView, EnlargedContent };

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

    QRect rect() const override { return enlargedaccessible::shownRect(*widget()); }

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

// Read-only text that arrives over time, presented the way a terminal
// presents its output: each new text is inserted with the caret after it,
// which is what screen readers speak as it comes. Orca, for one, drops
// name changes of labels and speaks insertions into a focused terminal
// whose caret ends the insertion.
class PresentedText : public PresentedWidget, public QAccessibleTextInterface {
public:
    explicit PresentedText(QWidget *widget)
        : PresentedWidget(widget, QAccessible::Terminal, Presentation::LiveText)
    {
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return PresentedWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = PresentedWidget::state();
        state.readOnly = true;
        state.multiLine = true;
        return state;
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
    // Each text (a message with its speaker, a caption) is one line to the
    // screen reader. Orca speaks an insertion of one line as it was sent,
    // but rebuilds one of several lines from the text it finds when it gets
    // to the event; by then the next message may have replaced it. The
    // caret stands on an empty line after it, as a terminal's prompt does:
    // a screen reader reads that line when the focus comes, and reading
    // the text there as well would say it twice, or out of turn when it
    // gets to the focus late.
    QString textAtOffset(
        int offset, QAccessible::TextBoundaryType boundary, int *startOffset, int *endOffset) const override
    {
        if (boundary != QAccessible::LineBoundary && boundary != QAccessible::ParagraphBoundary)
            return QAccessibleTextInterface::textAtOffset(offset, boundary, startOffset, endOffset);
        const QString whole = content();
        if (offset == whole.size()) {
            *startOffset = *endOffset = int(whole.size());
            return QString();
        }
        *startOffset = 0;
        *endOffset = int(whole.size());
        return whole;
    }
    void selection(int, int *startOffset, int *endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override { }
    void removeSelection(int) override { }
    void setSelection(int, int, int) override { }
    // The caret stands after the newest text, as in a terminal: after the
    // whole of it, or after a note told before the text that stays.
    int cursorPosition() const override
    {
        const QVariant caret = widget()->property(kCaret);
        return caret.isValid() ? std::min(caret.toInt(), characterCount()) : characterCount();
    }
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
    QString content() const { return widget()->property(kLiveText).toString(); }
};

// Replaces a live text once the widget has the focus again: a window that
// a dialog gave back the focus to is activated by the window system later,
// and the screen reader hears of the focus only then. The text follows the
// focus event, so that the screen reader, which reads the events in turn,
// speaks it from the focused widget.
class TextOnFocus : public QObject {
public:
    TextOnFocus(QWidget &widget, const QString &text)
        : QObject(&widget)
        , m_widget(widget)
        , m_text(text)
    {
        widget.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn) {
            watched->removeEventFilter(this);
            QMetaObject::invokeMethod(
                this,
                [this] {
                    accessibility::replaceLiveText(m_widget, m_text);
                    deleteLater();
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget &m_widget;
    QString m_text;
};

class EnterPresses : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (isButtonEnter(*key) && !key->isAutoRepeat()) {
                static_cast<QAbstractButton *>(watched)->click();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

QAccessibleInterface *presentedInterface(const QString &, QObject *object)
{
    if (object && object == qApp)
        return new enlargedaccessible::ProgramAccessible;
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
    case Presentation::LiveText:
        return new PresentedText(widget);
    case Presentation::Hidden:
        return new PresentedWidget(widget, QAccessible::Graphic, Presentation::Hidden);
    case Presentation::Dialog:
        return new PresentedWidget(widget, QAccessible::Dialog, Presentation::Dialog);
    case Presentation::Frame:
        return new PresentedWidget(widget, QAccessible::Window, Presentation::Frame);
    case Presentation::EnlargingView:
        return new enlargedaccessible::ViewAccessible(widget);
    case Presentation::EnlargedContent:
        return new enlargedaccessible::ContentAccessible(widget);
    }
    return nullptr;
}

// A widget that told of a change while it was being made (a label given
// its text) has been described already, and Qt keeps that description; it
// is dropped so that the next question reaches the factory.
void dropDescription(QWidget &widget)
{
    if (!QAccessible::isActive())
        return;
    if (QAccessibleInterface *described = QAccessible::queryAccessibleInterface(&widget))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(described));
}

void mark(QWidget &widget, Presentation presentation)
{
    // Qt asks every factory for every object; one factory serves all the
    // marked widgets, installed the first time a widget is marked.
    static const bool installed = [] {
        QAccessible::installFactory(presentedInterface);
        // The program's own description may be Qt's, made before the factory
        // was there; the next question makes it the factory's.
        if (QAccessibleInterface *described = QAccessible::queryAccessibleInterface(qApp);
            described && !dynamic_cast<enlargedaccessible::ProgramAccessible *>(described))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(described));
        return true;
    }();
    Q_UNUSED(installed);
    widget.setProperty(kPresentation, static_cast<int>(presentation));
    dropDescription(widget);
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

void presentAsLiveText(QWidget &widget, const QString &name)
{
    mark(widget, Presentation::LiveText);
    widget.setAccessibleName(name);
}

void presentAsDialog(QWidget &window)
{
    mark(window, Presentation::Dialog);
}

void presentAsFrame(QWidget &window)
{
    mark(window, Presentation::Frame);
}

void presentAsEnlarged(QGraphicsView &view, QWidget &content)
{
    // Marked once: a screen reader keeps its references to the view and
    // the content from one zoom to the next.
    if (!view.property(kPresentation).isValid())
        mark(view, Presentation::EnlargingView);
    if (!content.property(kPresentation).isValid())
        mark(content, Presentation::EnlargedContent);
}

void hideFromReaders(QWidget &widget)
{
    mark(widget, Presentation::Hidden);
}

void pressOnEnter(QAbstractButton &button)
{
    button.installEventFilter(new EnterPresses(&button));
}

QString liveText(const QWidget &widget)
{
    return widget.property(kLiveText).toString();
}

void replaceLiveText(QWidget &widget, const QString &text)
{
    const QString old = liveText(widget);
    widget.setProperty(kLiveText, text);
    widget.setProperty(kNoteLength, QVariant());
    widget.setProperty(kCaret, QVariant());
    if (!QAccessible::isActive())
        return;
    // The old text goes and the new one comes at the start, the caret after
    // it; a text the same as the one before is still told of, so that a
    // message repeated word for word is read out again.
    if (!old.isEmpty()) {
        QAccessibleTextRemoveEvent removed(&widget, 0, old);
        QAccessible::updateAccessibility(&removed);
    }
    if (!text.isEmpty()) {
        QAccessibleTextInsertEvent inserted(&widget, 0, text);
        QAccessible::updateAccessibility(&inserted);
    }
    QAccessibleTextCursorEvent caret(&widget, int(text.size()));
    QAccessible::updateAccessibility(&caret);
}

void tellBeforeLiveText(QWidget &widget, const QString &note)
{
    const QString old = liveText(widget);
    const int oldNote = int(std::min<qsizetype>(widget.property(kNoteLength).toInt(), old.size()));
    const QString kept = old.mid(oldNote);
    const QString inserted = kept.isEmpty() ? note : note + u'\n';
    widget.setProperty(kLiveText, inserted + kept);
    widget.setProperty(kNoteLength, int(inserted.size()));
    widget.setProperty(kCaret, int(inserted.size()));
    if (!QAccessible::isActive())
        return;
    // Only the note goes and comes, so that the screen reader speaks it
    // alone; the caret ends it, as Orca wants of an insertion it speaks
    // after a key that types nothing.
    if (oldNote > 0) {
        QAccessibleTextRemoveEvent removed(&widget, 0, old.left(oldNote));
        QAccessible::updateAccessibility(&removed);
    }
    if (!inserted.isEmpty()) {
        QAccessibleTextInsertEvent insertedEvent(&widget, 0, inserted);
        QAccessible::updateAccessibility(&insertedEvent);
    }
    QAccessibleTextCursorEvent caret(&widget, int(inserted.size()));
    QAccessible::updateAccessibility(&caret);
}

void replaceLiveTextOnceFocused(QWidget &widget, const QString &text)
{
    if (widget.hasFocus())
        replaceLiveText(widget, text);
    else
        new TextOnFocus(widget, text);
}

void giveFocusBack(QWidget &widget)
{
    const bool hadIt = widget.hasFocus();
    // A control of a zoomed window lies in a content that is never shown
    // itself; the window that shows it is the one to activate.
    enlargedaccessible::shownWindow(widget).activateWindow();
    widget.setFocus(Qt::OtherFocusReason);
    // Qt tells of a focus that moves; a screen reader whose focus was in a
    // window that has closed must hear that it is back where it was.
    if (hadIt)
        tellFocus(widget);
}

void tellFocus(QWidget &widget)
{
    if (!widget.hasFocus() || !QAccessible::isActive())
        return;
    QAccessibleEvent focus(&widget, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}

} // namespace accessibility
