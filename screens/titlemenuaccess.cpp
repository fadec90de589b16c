#include "screens/titlemenuaccess.h"

#include "platform/accessibility.h"
#include "platform/clickablelabel.h"
#include "screens/hoverbutton.h"

#include <QApplication>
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

HoverButton *TitleMenuAccess::current() const
{
    if (m_lastLit && m_lastLit->isHoverShown() && m_lastLit->isNormalShown())
        return m_lastLit;
    const QWidget *focus = QApplication::focusWidget();
    for (const Entry &entry : m_entries) {
        if (focus == &entry.button->element(0) && entry.button->isNormalShown())
            return entry.button;
    }
    return nullptr;
}

bool TitleMenuAccess::eventFilter(QObject *watched, QEvent *event)
{
    // Tab is taken here, before the focused label's own handling would
    // move the focus without lighting anything.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        if (keyPressed(keyEvent->key(), keyEvent->modifiers())) {
            keyEvent->accept();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

bool TitleMenuAccess::keyPressed(int key, Qt::KeyboardModifiers modifiers)
{
    switch (key) {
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
    case Qt::Key_Space:
        if (HoverButton *button = current())
            button->click();
        return true;
    default:
        return false;
    }
}

void TitleMenuAccess::move(Direction direction)
{
    const int count = static_cast<int>(m_entries.size());
    const int step = direction == Direction::Next ? 1 : count - 1;
    const int from = indexOf(current());
    // With nothing lit and no focus on a button, the first key lights the
    // first button (or the last, going backwards).
    int index = from >= 0 ? from : (direction == Direction::Next ? count - 1 : 0);
    for (int tried = 0; tried < count; ++tried) {
        index = (index + step) % count;
        HoverButton *button = m_entries[static_cast<std::size_t>(index)].button;
        if (!button->isNormalShown())
            continue;
        for (const Entry &entry : m_entries)
            entry.button->hideHover();
        button->showHover();
        m_lastLit = button;
        button->element(0).setFocus(direction == Direction::Next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return;
    }
}
