#include "program/qtservices.h"

#include "forms/errorbox.h"
#include "forms/formwindow.h"
#include "forms/pendingpaints.h"
#include "forms/zoomhost.h"
#include "story/runtimeerror.h"

#include <cstdio>
#include <cstdlib>
#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

void QtModalRunner::showModal(FormWindow &window)
{
    window.runModalLoop();
}

void ExitingErrorReporter::report(const RuntimeError &error)
{
    // A fault at a line of the story is named first as compilers name one;
    // the others (the store, the settings dialog) have no line to jump to.
    if (error.location().isSet())
        std::fprintf(stderr, "%s\n", error.compilerLine(m_storyFolder).toUtf8().constData());
    std::fprintf(stderr, "veldrana: %s\n", error.report().toUtf8().constData());
    std::fflush(stderr);
    static bool reporting = false;
    if (!reporting && qApp && !QGuiApplication::platformName().isEmpty()) {
        reporting = true;
        ErrorBox box(error.report());
        if (const QWidget *active = QApplication::activeWindow())
            ZoomHost::enlargeBox(box, ZoomHost::factorOf(*active));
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
        // code that asked for it, a chapter end say, carries on. It has no
        // parent because the window that was active may close before it.
        auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Veldrana"), text, QMessageBox::Ok);
        box->button(QMessageBox::Ok)->setIcon(QIcon());
        box->setAttribute(Qt::WA_DeleteOnClose);
        // As large as the window it is shown over.
        if (const QWidget *active = QApplication::activeWindow())
            ZoomHost::enlargeBox(*box, ZoomHost::factorOf(*active));
        box->setWindowModality(Qt::ApplicationModal);
        box->show();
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
            ZoomHost::enlargeBox(box, ZoomHost::factorOf(*parent->window()));
        box.exec();
    };
    static QtModalRunner modal;
    dialogs.modal = &modal;
    return dialogs;
}
