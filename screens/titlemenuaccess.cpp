#include "screens/titlemenuaccess.h"

#include "forms/accessibility.h"
#include "forms/clickablelabel.h"
#include "forms/formwindow.h"
#include "screens/hoverbutton.h"

#include <QAccessible>
#include <QKeyEvent>

TitleMenuAccess::TitleMenuAccess(QWidget &menu, std::vector<Entry> entries)
    : QObject(&menu)
    , m_menu(menu)
    , m_entries(std::move(entries))
{
    m_menu.installEventFilter(this);
    for (const Entry &entry : m_entries) {
        // The normal image is the button for the keyboard and the screen
        // reader; the hover image over it only shows which one is lit.
        ClickableLabel &normal = entry.button->element(0);
        ClickableLabel &hover = entry.button->element(1);
        normal.setFocusPolicy(Qt::StrongFocus);
        hover.setFocusPolicy(Qt::NoFocus);
        accessibility::presentAsButton(normal, entry.name);
        accessibility::hideFromReaders(hover);
        normal.installEventFilter(this);
        HoverButton *button = entry.button;
        connect(button, &HoverButton::mouseMoved, this, [this, button] { m_lastLit = button; });
    }
}

int TitleMenuAccess::indexOf(const HoverButton *button) const
{
    for (std::size_t index = 0; index < m_entries.size(); ++index) {
        if (m_entries[index].button == button)
            return static_cast<int>(index);
    }
    return -1;
}

HoverButton *TitleMenuAccess::litButton() const
{
    if (m_lastLit && m_lastLit->isHoverShown() && m_lastLit->isNormalShown())
        return m_lastLit;
    return nullptr;
}

HoverButton *TitleMenuAccess::focusedButton() const
{
    // The buttons' own window: the menu, or at a zoom the content that the
    // zoom host shows enlarged, whose focus the menu's own is not.
    const QWidget *focus = m_entries.empty() ? nullptr : m_entries.front().button->element(0).window()->focusWidget();
    for (const Entry &entry : m_entries) {
        if (focus == &entry.button->element(0) && entry.button->isNormalShown())
            return entry.button;
    }
    return nullptr;
}

HoverButton *TitleMenuAccess::current() const
{
    HoverButton *lit = litButton();
    return lit ? lit : focusedButton();
}

bool TitleMenuAccess::eventFilter(QObject *watched, QEvent *event)
{
    // Back from a window that a key opened (the version box, the chapter
    // select), the button that opened it is lit again: its mark shows where
    // the focus is, and Enter presses it at once.
    if (event->type() == QEvent::WindowActivate && watched == &m_menu && m_lastLit && !litButton()) {
        if (HoverButton *focused = focusedButton(); focused && focused->isNormalShown())
            light(*focused);
    }
    // Tab is taken here, before the focused label's own handling would
    // move the focus without lighting anything.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        if (keyPressed(*keyEvent)) {
            keyEvent->accept();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

bool TitleMenuAccess::keyPressed(const QKeyEvent &key)
{
    const Qt::KeyboardModifiers modifiers = key.modifiers();
    switch (key.key()) {
    case Qt::Key_Tab:
        move(modifiers & Qt::ShiftModifier ? Direction::Previous : Direction::Next);
        return true;
    case Qt::Key_Backtab:
    case Qt::Key_Up:
    case Qt::Key_Left:
        move(Direction::Previous);
        return true;
    case Qt::Key_Down:
    case Qt::Key_Right:
        move(Direction::Next);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!isButtonEnter(key))
            return false;
        [[fallthrough]];
    case Qt::Key_Space:
        press();
        return true;
    default:
        return false;
    }
}

void TitleMenuAccess::press()
{
    int lit = 0;
    for (const Entry &entry : m_entries)
        lit += entry.button->isHoverShown() && entry.button->isNormalShown() ? 1 : 0;
    // Before anything was lit, the button with the focus (New) is pressed.
    // Once something was, a key presses only what is shown lit: with none
    // (the pointer put it out over the bare background) or two (the pointer
    // went straight from one onto another), the key shows the one it would
    // press, lit, and presses nothing, so that End is never pressed unseen.
    if (lit == 1 || (lit == 0 && !m_lastLit)) {
        if (HoverButton *button = current())
            button->click();
        return;
    }
    HoverButton *shown = lit == 0 ? focusedButton() : litButton();
    if (!shown)
        return;
    for (const Entry &entry : m_entries)
        entry.button->hideHover();
    light(*shown);
}

HoverButton *TitleMenuAccess::neighbour(const HoverButton *from, Direction direction) const
{
    const int count = static_cast<int>(m_entries.size());
    const int step = direction == Direction::Next ? 1 : count - 1;
    // From no button at all, the next is the first and the previous the last.
    int index = from ? indexOf(from) : (direction == Direction::Next ? count - 1 : 0);
    for (int tried = 0; tried < count; ++tried) {
        index = (index + step) % count;
        HoverButton *button = m_entries[static_cast<std::size_t>(index)].button;
        if (button->isNormalShown())
            return button;
    }
    return nullptr;
}

void TitleMenuAccess::move(Direction direction)
{
    // While nothing is lit, the keys count from the button that has the
    // focus, the one a screen reader named when the menu opened: the first
    // Tab moves on from it, as every later one does.
    HoverButton *lit = litButton();
    HoverButton *target = neighbour(lit ? lit : focusedButton(), direction);
    if (!target)
        return;
    for (const Entry &entry : m_entries)
        entry.button->hideHover();
    light(*target, direction == Direction::Next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

void TitleMenuAccess::light(HoverButton &target, Qt::FocusReason reason)
{
    target.showHover();
    m_lastLit = &target;
    ClickableLabel &normal = target.element(0);
    if (m_menu.focusWidget() == &normal) {
        // The focus stays where it was, so Qt tells the screen reader
        // nothing; it is told again which button is lit.
        QAccessibleEvent event(&normal, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    } else {
        normal.setFocus(reason);
    }
}
