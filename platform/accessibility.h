#pragma once

#include <QString>

class QAbstractButton;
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
// A surface whose text is its accessible name: a static text whose text
// interface holds that name, so that a screen reader can read it by
// character, word and line.
void presentAsText(QWidget &widget);
// A picture that doubles another control (a hover image over its normal
// one) or only decorates: left out, so nothing is read twice.
void hideFromReaders(QWidget &widget);

// Lets Enter press the button while it has the focus, as Space does. Qt's
// push buttons take Enter only inside a dialog, and the program's windows
// are not Qt dialogs.
void pressOnEnter(QAbstractButton &button);

// Gives the widget a new accessible name and tells the screen reader of it
// even when the name is the one it had, so that a message repeated word for
// word is still read out.
void renameAndAnnounce(QWidget &widget, const QString &name);

} // namespace accessibility
