#include "program/qtservices.h"

#include "forms/enlargedmessagebox.h"
#include "forms/errorbox.h"
#include "forms/formwindow.h"
#include "forms/pendingpaints.h"
#include "forms/zoomhost.h"
#include "os/reporttext.h"
#include "story/runtimeerror.h"

#include <cstdio>
#include <cstdlib>
#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QWindow>

namespace {

// The window that a box opened now would block: the topmost modal one, else
// the active one, else any window shown (without a window manager nothing
// may be active yet).
QWidget *windowShownOnTop()
{
    if (QWidget *modal = QApplication::activeModalWidget(); modal && modal->isVisible())
        return modal;
    if (QWidget *active = QApplication::activeWindow())
        return active;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = widget->windowType();
        if (widget->isVisible() && (type == Qt::Window || type == Qt::Dialog))
            return widget;
    }
    return nullptr;
}

// Ties the box to the window it blocks, so that a window manager keeps it
// above that window rather than above the program's hidden group leader. It
// is no child of the window, which may close before the box does.
void keepAbove(QMessageBox &box, QWidget *window)
{
    if (!window || !window->windowHandle())
        return;
    box.winId();
    box.windowHandle()->setTransientParent(window->windowHandle());
    // As large as the window it is shown over.
    enlargeMessageBox(box, ZoomHost::factorOf(*window));
}

// Shows a notice over the window it blocks, on top and with the keyboard
// focus, with or without a window manager.
void showNotice(QMessageBox &box, QWidget *window)
{
    keepAbove(box, window);
    box.show();
    box.raise();
    box.activateWindow();
}

} // namespace

void QtModalRunner::showModal(FormWindow &window)
{
    window.runModalLoop();
}

void ExitingErrorReporter::report(const RuntimeError &error)
{
    // A fault at a line of the story, or in opening a chapter, is named
    // first as compilers name one; the others (the store, the settings
    // dialog) have no file to jump to.
    if (!error.location().file.isEmpty())
        printReport(stderr, error.compilerLine(m_storyFolder) + QLatin1Char('\n'));
    printReport(stderr, QStringLiteral("veldrana: ") + error.report() + QLatin1Char('\n'));
    std::fflush(stderr);
    static bool reporting = false;
    if (!reporting && qApp && !QGuiApplication::platformName().isEmpty()) {
        reporting = true;
        ErrorBox box(error.report());
        keepAbove(box, windowShownOnTop());
        box.exec();
    }
    // Nothing may run on after a run-time error; every store write has
    // already reached the disk, so ending here loses nothing.
    std::_Exit(1);
}

Services makeProgramServices(const QString &storyFolder, SoundPlayer *sound, SettingsStore *store)
{
    Services services;
    services.storyFolder = storyFolder;
    services.sleep = [](int milliseconds) {
        if (milliseconds <= 0)
            return;
        // What was drawn before the pause is seen during it, as a typed
        // character is while the typewriter waits for the next.
        showPendingPaints();
        QThread::msleep(static_cast<unsigned long>(milliseconds));
    };
    services.doEvents = [] { QCoreApplication::processEvents(QEventLoop::AllEvents); };
    services.notice = [](const QString &text) {
        // Modal to the whole program, so that it takes input above whichever
        // window is showing modally, but shown without a loop of its own: the
        // code that asked for it, a chapter end say, carries on.
        auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Veldrana"), text, QMessageBox::Ok);
        box->button(QMessageBox::Ok)->setIcon(QIcon());
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::ApplicationModal);
        if (QWidget *window = windowShownOnTop()) {
            showNotice(*box, window);
            return;
        }
        // Asked for at start-up, before any window shows: it waits for the
        // first, which it then blocks, so that it opens over it.
        QTimer::singleShot(0, box, [box] { showNotice(*box, windowShownOnTop()); });
    };
    services.endProgram = [] {
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(0);
    };
    services.sound = sound;
    services.store = store;
    static ExitingErrorReporter errors;
    errors.setStoryFolder(storyFolder);
    services.errors = &errors;
    return services;
}

DialogServices makeProgramDialogs()
{
    DialogServices dialogs;
    dialogs.messageBox = [](QWidget *parent, const QString &title, const QString &text) {
        QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent);
        // Only the word OK on the button: the style would add an icon.
        box.button(QMessageBox::Ok)->setIcon(QIcon());
        if (parent)
            enlargeMessageBox(box, ZoomHost::factorOf(*parent->window()));
        box.exec();
    };
    static QtModalRunner modal;
    dialogs.modal = &modal;
    return dialogs;
}
