#pragma once

#include <QApplication>

class ErrorReporter;

// The reader's application object: named for the settings store, with the
// windows' key preview installed, and the last line of defence for a
// run-time error that escaped an event routine, which it reports once.
class ReaderApplication : public QApplication {
public:
    ReaderApplication(int &argc, char **argv);

    void setErrorReporter(ErrorReporter *errors) { m_errors = errors; }

    bool notify(QObject *receiver, QEvent *event) override;

private:
    ErrorReporter *m_errors { nullptr };
};
