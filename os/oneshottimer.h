#pragma once

#include <QObject>
#include <QTimer>

// A window timer with the forms runtime's semantics: an enabled flag and an
// interval in milliseconds; enabling starts a full interval; an interval of 0
// never fires (QTimer would fire at once). The timer disables itself before it
// calls its routine, so each firing is a one-shot until it is enabled again.
class OneShotTimer : public QObject {
    Q_OBJECT
public:
    explicit OneShotTimer(QObject *parent = nullptr, int interval = 0);

    int interval() const { return m_interval; }
    // Changing the interval of an enabled timer starts the new interval afresh.
    void setInterval(int milliseconds);

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    // Fires the timer now, as if its interval had run out: the tools and
    // the tests go on at once instead of waiting for the interval.
    void fire();

signals:
    void timeout();

private:
    void restart();

    QTimer m_timer;
    int m_interval { 0 };
    bool m_enabled { false };
};
