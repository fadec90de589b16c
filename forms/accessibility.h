#pragma once

#include <QString>

class QAbstractButton;
class QGraphicsView;
class QWidget;

// How the program's hand-made controls present themselves to a screen
// reader. Qt describes its own widgets well, but a picture that is pressed
// like a button is a label to Qt, and a surface that holds the story's text
// is only a picture. Each call must come before a screen reader first asks
// about the widget (before it is shown), since Qt keeps the answer it gave.
namespace accessibility {

// A label that owns its clicks, drawn as a picture: a push button with the
// given name whose press action clicks it.
void presentAsButton(QWidget &widget, const QString &name);
// A button that is one of several exclusive choices though it is not
// exclusive on its own (its group makes it so): a radio button, whatever
// Qt would make of it.
void presentAsOption(QAbstractButton &button);
// A container of options: a group with the given name.
void presentAsGroup(QWidget &widget, const QString &name);
// A surface that text reaches over time (the story's messages): read-only
// text with the given name whose text interface holds what
// replaceLiveText gave it last, so that a screen reader speaks each text as
// it comes and can read it again by character, word and line.
void presentAsLiveText(QWidget &widget, const QString &name);
// A top-level window: a dialog, or the program's main frame.
void presentAsDialog(QWidget &window);
void presentAsFrame(QWidget &window);
// A window's content shown enlarged, embedded in the view's scene: the
// content is the view's child and its controls are where the view shows
// them, as they are the window's at the plain size. Called each time the
// content is embedded, before it is shown.
void presentAsEnlarged(QGraphicsView &view, QWidget &content);
// A picture that doubles another control (a hover image over its normal
// one) or only decorates: left out, so nothing is read twice.
void hideFromReaders(QWidget &widget);

// Lets Enter press the button while it has the focus, as Space does. Qt's
// push buttons take Enter only inside a dialog, and the program's windows
// are not Qt dialogs.
void pressOnEnter(QAbstractButton &button);

// Replaces the text of a widget presented as live text and tells the
// screen reader of it, also when the text is the one it had.
void replaceLiveText(QWidget &widget, const QString &text);
QString liveText(const QWidget &widget);
// Tells the screen reader a short note (what a key did) by putting it on a
// line of its own before the text, which stays to be read again; a note
// told before goes. The caret stands after the note.
void tellBeforeLiveText(QWidget &widget, const QString &note);
// The same once the widget has the focus (at once when it has): a screen
// reader speaks a text that comes to the focused widget.
void replaceLiveTextOnceFocused(QWidget &widget, const QString &text);

// Tells the screen reader that the widget has the keyboard focus, when it
// has, though Qt's focus did not move.
void tellFocus(QWidget &widget);

// Puts the keyboard focus back on the widget, in its activated window, once
// a window over it has closed, and has the screen reader told even when
// Qt's focus never left it.
void giveFocusBack(QWidget &widget);

} // namespace accessibility
